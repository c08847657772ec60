// One fuzz target per container family (SONDREL_FUZZ_EXTENSIONS, the
// family's extensions). The first four bytes pick the target settings and
// the input's name: byte 0 the rate, byte 1 the bits, the channels and
// whether to convert in pieces too, byte 2 the extension, byte 3 the length
// of the name's stem, whose bytes follow (any bytes but NUL and '/'; none
// gives "in"); the rest is the input file. It is written under that name to
// a RAM-backed folder, its path taken as the program takes it (found in a
// dropped folder, or named on the console's command line; byte 1 says
// which), and converted next to itself under the name the worker gives its
// output.
// Besides the sanitizers' findings, a broken promise of convertToWav (a
// stray temporary file, an output left after a failure, a missing one after
// success) aborts the run. A FLAC or MP3 file is also converted in pieces on
// several threads, when byte 1 says so, and must come out as the same
// outcome and the same bytes; the FLAC target's mutations keep frames' CRCs
// right half the time.
#include "AudioFormats.h"
#include "ConversionOutcome.h"
#include "ConvertToWav.h"
#include "EntrySource.h"
#include "FlacFrameCrc.h"
#include "FlacFrameHeader.h"
#include "InputPaths.h"
#include "OutputName.h"
#include "ParameterList.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Settings
{
    int rate, bits, channels;
};

void fail (const char* what)
{
    std::fprintf (stderr, "convertToWav broke its promise: %s\n", what);
    std::abort();
}

int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    ::remove (path); // what cannot go stays: the run goes on
    return 0;
}

// Removed as bytes: JUCE's directory walk takes every name for UTF-8.
void removeTree (const std::string& folder)
{
    ::nftw (folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A worker killed for a timeout or its memory leaves its folder behind:
// those of processes that are gone are cleared, so that a long run does
// not fill the RAM.
void clearLeftFolders (const std::string& base)
{
    const std::string prefix = "sondrel-fuzz-";
    DIR* dir = ::opendir (base.c_str());

    if (dir == nullptr)
        return;

    std::vector<std::string> gone;

    while (const auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);

        if (name.compare (0, prefix.size(), prefix) != 0 || name.size() == prefix.size()
            || name.find_first_not_of ("0123456789", prefix.size()) != std::string::npos || name.size() > prefix.size() + 9)
            continue;

        if (::kill ((pid_t) std::stol (name.substr (prefix.size())), 0) != 0 && errno == ESRCH)
            gone.push_back (base + "/" + name);
    }

    ::closedir (dir);

    for (const auto& folder : gone)
        removeTree (folder);
}

// The work folder is handled as bytes: the names in it need not be text.
std::string makeWorkFolder()
{
    struct stat shm;
    const std::string base = ::stat ("/dev/shm", &shm) == 0 && S_ISDIR (shm.st_mode) ? "/dev/shm" : "/tmp";
    clearLeftFolders (base);
    auto folder = base + "/sondrel-fuzz-" + std::to_string (::getpid());
    removeTree (folder);

    if (::mkdir (folder.c_str(), 0700) != 0)
        fail ("cannot make the work folder");

    return folder;
}

class Workspace
{
public:
    Workspace()
        : folder (makeWorkFolder()),
          extensions (juce::StringArray::fromTokens (SONDREL_FUZZ_EXTENSIONS, ",", {})),
          inputPaths (parameters),
          rates (parameters.getValues ("samplerate")),
          bits (parameters.getValues ("bit")),
          channels (parameters.getValues ("channel"))
    {
        registerAudioFormats (formats);

        if (rates.isEmpty() || bits.isEmpty() || channels.isEmpty())
            fail ("the parameter list has an empty group");
    }

    ~Workspace()
    {
        writeCount();
        removeTree (folder);
    }

    void run (const uint8_t* data, size_t size)
    {
        constexpr size_t header = 4;

        if (size < header)
            return;

        const auto choice = data[1];
        const Settings settings { rates[data[0] % rates.size()],
                                  bits[choice % bits.size()],
                                  channels[(choice / bits.size()) % channels.size()] };
        const auto settingChoices = bits.size() * channels.size();
        const bool alsoInPieces = (choice / settingChoices) % 2 == 1;
        const bool namedOnCommandLine = (choice / settingChoices / 2) % 2 == 1;
        const auto extension = extensions[data[2] % extensions.size()].toStdString();
        const auto stemLength = std::min<size_t> (data[3], size - header);
        data += header;
        size -= header;

        // A name is at most 255 bytes here; its output's may come out longer.
        std::string name (reinterpret_cast<const char*> (data), std::min (stemLength, 254 - extension.size()));
        std::replace (name.begin(), name.end(), '\0', '_');
        std::replace (name.begin(), name.end(), '/', '_');
        name = (name.empty() ? "in" : name) + "." + extension;
        data += stemLength;
        size -= stemLength;

        writeInput (name, data, size);

        const auto found = namedOnCommandLine ? takeAsArgument (folder + "/" + name) : inputPaths.expandFolder (juce::File (folder));

        if (found.size() > 1)
            fail ("more inputs found than there are files");

        // A stem that ends like one of our outputs is left out of a folder,
        // as it should.
        if (found.size() == 1)
            convert (found[0], settings, alsoInPieces && (extension == "flac" || extension == "mp3"));

        clearFolder();
    }

private:
    juce::StringArray takeAsArgument (const std::string& path) const
    {
        EntrySource source ({ path }, inputPaths, -1, '\n');
        EntrySource::Entry entry;
        juce::StringArray paths;

        const auto never = []
        { return false; };

        while (source.next (entry, never, true) == EntrySource::Got::record)
            paths.add (entry.path);

        return paths;
    }

    void convert (const juce::String& input, const Settings& settings, bool alsoInPieces)
    {
        const auto output = OutputName::makePath (input, OutputName::makeSuffix (settings.rate, settings.bits, settings.channels));

        setDecodingInPieces (INT_MAX, 1 << 18);
        const auto result = convertToWav (formats, input, output, (float) settings.rate, settings.bits, settings.channels);

        // A worker may die at any input: what it counted is on the disk
        // every so often.
        if (++converted % 64 == 0)
            writeCount();
        const juce::File outputFile (output);

        // For triage: what a replayed input came to.
        if (verbose)
            std::fprintf (stderr, "%d Hz %d bits %d ch: %s\n", settings.rate, settings.bits, settings.channels, result.wasWritten() ? "written" : getOutcomeReasonKey (result.outcome).toRawUTF8());

        if (result.wasWritten() != outputFile.existsAsFile())
            fail (result.wasWritten() ? "written, but no output" : "not written, but an output exists");

        if (result.wasWritten() && outputFile.getSize() < 44)
            fail ("the output is shorter than a WAV header");

        // The input, the output if written, and nothing else (no ".part").
        if (countFolder() != (result.wasWritten() ? 2 : 1))
            fail ("a stray file was left in the output folder");

        if (alsoInPieces)
            compareWithPieces (input, outputFile, settings, result);
    }

    void compareWithPieces (const juce::String& input, const juce::File& output, const Settings& settings, const ConversionResult& whole)
    {
        juce::MemoryBlock wholeBytes;

        if (whole.wasWritten() && ! output.loadFileAsData (wholeBytes))
            fail ("cannot read the output back");

        output.deleteFile();

        // Pieces of a few frames each, so that even a short file has several.
        setDecodingInPieces (1, 1000);
        const auto pieces = convertToWav (formats, input, output.getFullPathName(), (float) settings.rate, settings.bits, settings.channels);
        setDecodingInPieces (INT_MAX, 1 << 18);

        if (verbose)
            std::fprintf (stderr, "in pieces: %s\n", pieces.wasWritten() ? "written" : getOutcomeReasonKey (pieces.outcome).toRawUTF8());

        if (pieces.outcome != whole.outcome)
            fail ("in pieces, another outcome");

        juce::MemoryBlock pieceBytes;

        if (pieces.wasWritten() && (! output.loadFileAsData (pieceBytes) || pieceBytes != wholeBytes))
            fail ("in pieces, other samples");
    }

    void writeInput (const std::string& name, const uint8_t* data, size_t size)
    {
        const auto path = folder + "/" + name;
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
            fail ("cannot make the input (is the RAM folder full?)");

        for (size_t done = 0; done < size;)
        {
            const auto written = ::write (fd, data + done, size - done);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                fail ("cannot write the input (is the RAM folder full?)");

            done += (size_t) written;
        }

        ::close (fd);
    }

    template <typename Visit>
    void forEachEntry (Visit&& visit) const
    {
        DIR* dir = ::opendir (folder.c_str());

        if (dir == nullptr)
            fail ("cannot read the work folder");

        while (const auto* entry = ::readdir (dir))
        {
            const std::string name (entry->d_name);

            if (name != "." && name != "..")
                visit (name);
        }

        ::closedir (dir);
    }

    int countFolder() const
    {
        int count = 0;
        forEachEntry ([&count] (const std::string&)
                      { ++count; });
        return count;
    }

    void clearFolder() const
    {
        std::vector<std::string> names;
        forEachEntry ([&names] (const std::string& name)
                      { names.push_back (name); });

        for (const auto& name : names)
            if (::unlink ((folder + "/" + name).c_str()) != 0)
                fail ("cannot clear the work folder");
    }

    // The inputs that reached convertToWav, for fuzz-scale.sh: written to
    // SONDREL_FUZZ_COUNTS/<pid> when that is set.
    void writeCount() const
    {
        const char* counts = std::getenv ("SONDREL_FUZZ_COUNTS");

        if (counts == nullptr || converted == 0)
            return;

        const auto path = std::string (counts) + "/" + std::to_string (::getpid());
        const auto text = std::to_string (converted) + "\n";
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, text.data(), text.size());
            ::close (fd);
        }
    }

    const bool verbose = std::getenv ("SONDREL_FUZZ_VERBOSE") != nullptr;
    unsigned long long converted = 0;
    std::string folder;
    juce::StringArray extensions;
    ParameterList parameters;
    InputPaths inputPaths;
    juce::Array<int> rates, bits, channels;
    juce::AudioFormatManager formats;
};
// Where a FLAC frame was changed, its CRC-16 made right again on every
// second mutation: a frame that is damaged yet vouched for by its CRC is a
// shape the fuzzer cannot make alone, and one that pieces and the whole
// stream must take alike. Frames are those whose next frame's header
// follows them; the last one is left as it is.
void restoreFrameCrcs (uint8_t* data, size_t size)
{
    if (size < 4)
        return;

    const size_t start = 4 + std::min<size_t> (data[3], size - 4);
    size_t frame = 0;
    FlacFrameHeader header;
    bool inFrame = false;

    for (size_t at = start; at + 2 <= size; ++at)
    {
        FlacFrameHeader next;

        if (data[at] != 0xff || (data[at + 1] & 0xfe) != 0xf8 || ! FlacFrameHeader::parse (data + at, size - at, next))
            continue;

        if (inFrame && header.isFollowedBy (next) && at - frame > header.length + 2)
        {
            const auto crc = FlacFrameCrc::compute (data + frame, at - frame - 2);
            data[at - 2] = (uint8_t) (crc >> 8);
            data[at - 1] = (uint8_t) crc;
        }

        frame = at;
        header = next;
        inFrame = true;
    }
}
} // namespace

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    static const bool flac = juce::StringArray::fromTokens (SONDREL_FUZZ_EXTENSIONS, ",", {}).contains ("flac");
    size = LLVMFuzzerMutate (data, size, maxSize);

    if (flac && seed % 2 == 1)
        restoreFrameCrcs (data, size);

    return size;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Workspace workspace;
    workspace.run (data, size);
    return 0;
}
