// The memory a paste of a large clipboard takes: another process owns an X
// selection holding SIZE MiB of paths (lines of LINE bytes, the break
// included) and serves it in 256 KiB pieces, as toolkits do; this one reads
// it the way the input list's paste does and then pastes it into an input
// list. It prints the process's peak resident memory before, after the read
// and after the paste, against the size of the text. Needs an X display
// (scripts/with-display.sh gives one).
//   ClipboardMemoryBench [SIZE=512] [LINE=64]
// LINE=0 makes the text one line without a break, which is refused (a
// line is a path, and no path is that long).
#include "FakeSelectionOwner.h"
#include "InputListEditor.h"
#include "X11SelectionReader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
double peakMiB()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0;
}

std::string makeText (size_t size, size_t lineBytes)
{
    std::string text;
    text.reserve (size);
    const std::string stem = "/home/someone/Music/Artist/\xe4\xb8\x93\xe8\xbe\x91 Album/track ";

    while (text.size() < size)
    {
        auto line = stem + std::to_string (text.size()) + ".flac";
        if (lineBytes > 0)
        {
            line.resize (lineBytes - 1, 'x');
            line += '\n';
        }
        text.append (line, 0, std::min (line.size(), size - text.size()));
    }

    // A line cut in the middle of a character would not be UTF-8.
    while (! text.empty() && ((unsigned char) text.back() & 0xc0) == 0x80)
        text.back() = 'x';
    if (! text.empty() && (unsigned char) text.back() >= 0x80)
        text.back() = 'x';
    return text;
}

/** The owner, in a process of its own so that its copy of the text is not
    counted: it tells the parent once it owns the selection and serves until
    the parent closes the pipe. */
[[noreturn]] void serve (const juce::String& selection, size_t size, size_t lineBytes, int ready, int done)
{
    FakeSelectionOwner owner (selection, { FakeSelectionOwner::Behaviour::pieces, makeText (size, lineBytes), (size_t) 256 << 10, 0 });
    const char answer = owner.isOwning() ? 1 : 0;
    (void) ::write (ready, &answer, 1);

    char byte = 0;
    while (::read (done, &byte, 1) > 0)
    {
    }
    std::_Exit (0);
}
} // namespace

int main (int argc, char** argv)
{
    const auto sizeMiB = argc > 1 ? std::atoi (argv[1]) : 512;
    const auto lineBytes = argc > 2 ? (size_t) std::atoi (argv[2]) : (size_t) 64;
    const auto size = (size_t) sizeMiB << 20;
    const auto selection = juce::String ("SONDREL_BENCH_") + juce::String ((int) ::getpid());

    // Forked before any thread starts.
    int ready[2], done[2];
    if (::pipe (ready) != 0 || ::pipe (done) != 0)
        return 1;

    const auto child = ::fork();
    if (child == 0)
    {
        ::close (ready[0]);
        ::close (done[1]);
        serve (selection, size, lineBytes, ready[1], done[0]);
    }

    ::close (ready[1]);
    ::close (done[0]);

    char owning = 0;
    if (::read (ready[0], &owning, 1) != 1 || owning != 1)
    {
        std::fprintf (stderr, "the owner could not take the selection (is there a display?)\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto before = peakMiB();

    X11SelectionReader::Options options;
    options.selections = { selection };
    options.maxBytes = std::max (options.maxBytes, size);
    options.overallTimeoutMs = 600000;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto result = X11SelectionReader::read (options);
    const auto readMs = juce::Time::getMillisecondCounterHiRes() - started;
    const auto afterRead = peakMiB();

    ::close (done[1]);
    int status = 0;
    ::waitpid (child, &status, 0);

    const auto text = (double) size / (1024.0 * 1024.0);

    // A line beyond the limit (LINE=0, or LINE above 128 KiB) is refused:
    // what counts then is how little that held.
    if (result.outcome != X11SelectionReader::Outcome::text || result.text.getNumBytes() != size)
    {
        std::printf ("clipboard text          %8.1f MiB, refused after %.1f s\n", text, readMs / 1000.0);
        std::printf ("peak before the read    %8.1f MiB\n", before);
        std::printf ("peak after the read     %8.1f MiB  (+%.1f MiB)\n", afterRead, afterRead - before);
        return 0;
    }

    const auto lineCount = result.text.getLines().size();

    InputListEditor editor;
    editor.setClipboardReader ([&result] (const std::atomic<bool>&)
                               { return InputListEditor::Pasted { InputListEditor::Pasted::Kind::text, std::move (result.text) }; },
                               false);
    editor.pasteWhole();
    const auto afterPaste = peakMiB();

    std::printf ("clipboard text          %8.1f MiB in %zu lines (read in %.1f s)\n", text, lineCount, readMs / 1000.0);
    std::printf ("peak before the read    %8.1f MiB\n", before);
    std::printf ("peak after the read     %8.1f MiB  (+%.1f MiB, %.2f x the text)\n", afterRead, afterRead - before, (afterRead - before) / text);
    std::printf ("peak after the paste    %8.1f MiB  (+%.1f MiB, %.2f x the text)\n", afterPaste, afterPaste - before, (afterPaste - before) / text);
    std::printf ("list                    %8d lines, %d characters\n", editor.getNumLines(), editor.getTotalNumChars());
    return 0;
}
