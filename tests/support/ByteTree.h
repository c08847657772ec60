#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/** A fresh folder for names that are no text: made, listed and removed by
    their bytes, never through JUCE (whose folder iterator makes text of
    every name). Everything in it goes with the object. */
class ByteTree
{
public:
    ByteTree()
    {
        std::random_device device;
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString()
               + "/sondrel-bytes-" + std::to_string (device()) + std::to_string (device());
        ::mkdir (root.c_str(), 0755);
    }

    ~ByteTree()
    {
        ::nftw (
            root.c_str(), [] (const char* path, const struct stat*, int, struct FTW*)
            { return ::remove (path), 0; },
            16,
            FTW_DEPTH | FTW_PHYS);
    }

    /** The folder's path (text: its own name is ASCII). */
    const std::string& path() const noexcept { return root; }
    juce::File file() const { return juce::File (root); }

    /** `relative` under the folder. */
    std::string operator/ (const std::string& relative) const { return root + "/" + relative; }

    /** Writes `bytes` into the file at `relative`; false if it cannot. */
    bool write (const std::string& relative, const std::string& bytes) const
    {
        std::ofstream out (*this / relative, std::ios::binary);
        out << bytes;
        return out.good();
    }

    bool makeFolder (const std::string& relative) const { return ::mkdir ((*this / relative).c_str(), 0755) == 0; }

    /** The names in the folder at `relative` (the folder itself when
        empty), sorted. */
    std::vector<std::string> names (const std::string& relative = {}) const
    {
        std::vector<std::string> found;

        if (auto* listing = ::opendir ((relative.empty() ? root : *this / relative).c_str()))
        {
            while (const auto* entry = ::readdir (listing))
                if (std::string (entry->d_name) != "." && std::string (entry->d_name) != "..")
                    found.emplace_back (entry->d_name);

            ::closedir (listing);
        }

        std::sort (found.begin(), found.end());
        return found;
    }

    static std::string read (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

private:
    std::string root;
};
#endif
