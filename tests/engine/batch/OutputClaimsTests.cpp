/*
 * Checks that OutputClaims gives an output path to the first input that claims it and names that
 * holder to later rivals. claim returns no value when the name is free or already held by the same
 * file, otherwise the holder's entry text. Both tests feed one object many claims in turn, so
 * results depend on the claims made earlier.
 */
#include "EntryPath.h"
#include "OutputClaims.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
TEST (OutputClaims, AnOutputNameIsTheFirstInputsForTheWholeRun)
{
    // A name that is no UTF-8 reaches the run as a file URI of its bytes.
    const auto latin1 = FilePath::fromBytes ("/in/caf\xe9.flac").toEntryText();
    const auto latin1Output = FilePath::fromBytes ("/out/caf\xe9_44100_16_1.wav");

    struct Claim
    {
        const char* what;
        FilePath output;
        juce::String entry;
        juce::String claimedBy; // empty: nobody else has the name
    };

    // The order matters, as the rows share one run: CD1 takes /out/a.wav in the first row, and the
    // later claims on that name are judged against it.
    const Claim claims[] = {
        { "a free name", FilePath::fromText ("/out/a.wav"), "/in/CD1/a.flac", {} },
        { "another input", FilePath::fromText ("/out/a.wav"), "/in/CD2/a.flac", "/in/CD1/a.flac" },
        { "the same file again", FilePath::fromText ("/out/a.wav"), "/in/CD1/a.flac", {} },
        { "the same file spelt otherwise", FilePath::fromText ("/out/a.wav"), "/in/CD1/./a.flac", {} },
        { "a refused input took nothing", FilePath::fromText ("/out/a.wav"), "/in/CD3/a.flac", "/in/CD1/a.flac" },
        { "another name, by case", FilePath::fromText ("/out/A.wav"), "/in/CD2/a.flac", {} },
        { "a name that is no text", latin1Output, latin1, {} },
        { "its bytes taken", latin1Output, "/in/other.flac", latin1 },
        { "its file again", latin1Output, latin1, {} },
    };

    OutputClaims run;

    for (const auto& c : claims)
    {
        const auto other = run.claim (c.output, EntryPath::toPath (c.entry), c.entry);
        EXPECT_EQ (other.value_or (juce::String()), c.claimedBy) << c.what;
    }

    // Nine claims leave three names: /out/a.wav, /out/A.wav and the Latin-1 one. Refusals and
    // repeats add nothing.
    EXPECT_EQ (run.size(), 3u);
}

TEST (OutputClaims, EveryClaimOfALongRunIsKept)
{
    // Enough names for the table to grow many times over.
    constexpr int count = 20000;
    OutputClaims run;
    const auto output = [] (int i)
    { return FilePath::fromText ("/out/" + juce::String (i) + "_44100_16_1.wav"); };
    const auto input = [] (int i, const char* folder)
    { return juce::String (folder) + juce::String (i) + ".flac"; };

    for (int i = 0; i < count; ++i)
        ASSERT_FALSE (run.claim (output (i), EntryPath::toPath (input (i, "/in/a/")), input (i, "/in/a/")).has_value()) << i;

    EXPECT_EQ (run.size(), (size_t) count);

    // The same outputs asked for from /in/b/ must be refused with the matching /in/a/ entry, which
    // shows that growth lost or mixed up none of them.
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (run.claim (output (i), EntryPath::toPath (input (i, "/in/b/")), input (i, "/in/b/")).value_or (juce::String()), input (i, "/in/a/")) << i;

    EXPECT_EQ (run.size(), (size_t) count);
}
#endif
