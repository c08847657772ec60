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

    /** File names of every byte but NUL and "/" (one each, before the
        extension), and whole names in Latin-1, CP1252 and Shift-JIS, with
        `extension` (".wav"). "d\xf0/" names one in a folder of that name. */
    static std::vector<std::string> everyKindOfName (const std::string& extension)
    {
        std::vector<std::string> names;

        for (int byte = 1; byte < 256; ++byte)
            if (byte != '/')
                names.push_back (std::string (1, (char) byte) + extension);

        for (const auto* name : { "Voil\xe0 - une chanson", // Latin-1
                                  "Voil\xe0 - une chanson\x85", // CP1252: the ellipsis
                                  "\x83\x65\x83\x58\x83\x67", // Shift-JIS
                                  "caf\xc3\xa9", // UTF-8, for contrast
                                  "d\xf0/x",
                                  "'quoted'" })
            names.push_back (name + extension);

        // As long as a name with our suffix may still be.
        names.push_back ("\x80" + std::string (230, 'a') + extension);
        return names;
    }

    /** Makes the folders the names hold and writes `contents` at each. */
    bool writeAll (const std::vector<std::string>& names, const std::string& contents) const
    {
        for (const auto& name : names)
        {
            for (auto slash = name.find ('/'); slash != std::string::npos; slash = name.find ('/', slash + 1))
                makeFolder (name.substr (0, slash));

            if (! write (name, contents))
                return false;
        }

        return true;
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
