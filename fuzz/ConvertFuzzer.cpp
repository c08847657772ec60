// One fuzz target per container family (SONDREL_FUZZ_EXTENSIONS, the
// family's extensions). The first byte picks the target settings, the second
// the extension; the rest is the input file, written to a RAM-backed folder
// and converted there. Besides the sanitizers' findings,
// a broken promise of convertToWav (a stray temporary file, an output left
// after a failure, a missing one after success) aborts the run. A FLAC or MP3
// file is also converted in pieces on several threads, when the first byte says
// so, and must come out as the same outcome and the same bytes.
#include "AudioFormats.h"
#include "ConvertToWav.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
struct Settings
{
    float rate;
    int bits, channels;
};

// Down- and upsampling, mono mixing and mono to stereo, every bit depth.
constexpr Settings settingsChoices[] = { { 22050.0f, 16, 1 }, { 48000.0f, 24, 2 }, { 8000.0f, 8, 2 } };

juce::File makeWorkFolder()
{
    const juce::File shm ("/dev/shm");
    const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto folder = base.getChildFile ("sondrel-fuzz-" + juce::String ((int) ::getpid()));
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

void fail (const char* what)
{
    std::fprintf (stderr, "convertToWav broke its promise: %s\n", what);
    std::abort();
}

class Workspace
{
public:
    Workspace()
        : folder (makeWorkFolder()),
          extensions (juce::StringArray::fromTokens (SONDREL_FUZZ_EXTENSIONS, ",", {})),
          output (folder.getChildFile ("in_out.wav"))
    {
        registerAudioFormats (formats);
    }

    ~Workspace() { folder.deleteRecursively(); }

    void run (const uint8_t* data, size_t size)
    {
        if (size < 2)
            return;

        const auto& settings = settingsChoices[data[0] % std::size (settingsChoices)];
        const bool alsoInPieces = (data[0] / std::size (settingsChoices)) % 2 == 1;
        const auto input = folder.getChildFile ("in." + extensions[data[1] % extensions.size()]);
        data += 1;
        size -= 1;

        // replaceWithData deletes the file when given nothing: an empty
        // input is created as such.
        if (! (size > 1 ? input.replaceWithData (data + 1, size - 1) : (input.deleteFile() && input.create().wasOk())))
            fail ("cannot write the input (is the RAM folder full?)");

        setDecodingInPieces (INT_MAX, 1 << 18);
        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), settings.rate, settings.bits, settings.channels);

        if (result.wasWritten() != output.existsAsFile())
            fail (result.wasWritten() ? "written, but no output" : "not written, but an output exists");

        if (result.wasWritten() && output.getSize() < 44)
            fail ("the output is shorter than a WAV header");

        // The input, the output if written, and nothing else (no ".part").
        if (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != (result.wasWritten() ? 2 : 1))
            fail ("a stray file was left in the output folder");

        if (input.hasFileExtension ("flac;mp3") && alsoInPieces)
            compareWithPieces (input, settings, result);

        output.deleteFile();
        input.deleteFile();
    }

    void compareWithPieces (const juce::File& input, const Settings& settings, const ConversionResult& whole)
    {
        juce::MemoryBlock wholeBytes;

        if (whole.wasWritten() && ! output.loadFileAsData (wholeBytes))
            fail ("cannot read the output back");

        output.deleteFile();

        // Pieces of a few frames each, so that even a short file has several.
        setDecodingInPieces (1, 1000);
        const auto pieces = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), settings.rate, settings.bits, settings.channels);
        setDecodingInPieces (INT_MAX, 1 << 18);

        if (pieces.outcome != whole.outcome)
            fail ("in pieces, another outcome");

        juce::MemoryBlock pieceBytes;

        if (pieces.wasWritten() && (! output.loadFileAsData (pieceBytes) || pieceBytes != wholeBytes))
            fail ("in pieces, other samples");
    }

private:
    juce::File folder;
    juce::StringArray extensions;
    juce::File output;
    juce::AudioFormatManager formats;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Workspace workspace;
    workspace.run (data, size);
    return 0;
}
