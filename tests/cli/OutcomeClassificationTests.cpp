/*
 * Checks that the log line, the batch tally and the console tell each outcome alike, and that its
 * reason code is unique, stable and documented. The first test walks the outcomes, finds the row
 * for each one's kind and holds the three against it, with countedAs turning the tally's counts
 * into a word to compare. The second pins the words and codes of the JSON to literals, and the
 * third looks for the codes in the README and the man page. Both walks cast integers to the enum,
 * so they rely on its values running without gaps from zero to lastConversionOutcome.
 */
#include "BatchTally.h"
#include "ConsoleReport.h"
#include "LogLine.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <set>

namespace
{
/** Which of the tally's counts an outcome went into. */
const char* countedAs (ConversionOutcome outcome)
{
    BatchTally tally;
    tally.add (outcome);

    // Any total but one ends here, zero included. The text matches no row's word, so the
    // comparison fails and prints it.
    if (tally.total() != 1)
        return "counted more than once";

    // Has to come before the test of written alone: a copy raises both counts and would otherwise
    // be told as "written".
    if (tally.copied == 1 && tally.written == 1)
        return "copied";

    if (tally.written == 1)
        return "written";

    if (tally.alreadyThere == 1)
        return "already there";

    if (tally.exists == 1)
        return "exists";

    // A stopped entry is counted in notConverted too; stoppedEntries is what tells it from a
    // failure.
    if (tally.stoppedEntries == 1 && tally.notConverted == 1)
        return "stopped";

    // Both kinds of failure raise the same count, so the tally's own test of the outcome has to
    // part them.
    if (tally.stoppedEntries == 0 && tally.notConverted == 1)
        return BatchTally::isOutputFailure (outcome) ? "output failure" : "not converted";

    return "counted oddly";
}
} // namespace

TEST (OutcomeClassification, TheLogTheTallyAndTheConsoleAgreeOnEveryOutcome)
{
    // What the three must say of one kind: line is the log's, counted is the word from countedAs,
    // word is the console's. The rows for notConverted and outputFailure differ only in counted.
    struct Row
    {
        OutcomeKind kind;
        LogLine::Kind line;
        const char* counted;
        const char* word;
    };

    // One row per kind: every outcome of a kind must be told alike by all three.
    const std::map<OutcomeKind, Row> rows = {
        { OutcomeKind::written, { OutcomeKind::written, LogLine::Kind::written, "written", "written" } },
        { OutcomeKind::copied, { OutcomeKind::copied, LogLine::Kind::written, "copied", "copied" } },
        { OutcomeKind::alreadyThere, { OutcomeKind::alreadyThere, LogLine::Kind::unchanged, "already there", "already-in-target-format" } },
        { OutcomeKind::exists, { OutcomeKind::exists, LogLine::Kind::unchanged, "exists", "exists" } },
        { OutcomeKind::notConverted, { OutcomeKind::notConverted, LogLine::Kind::failed, "not converted", "not-converted" } },
        { OutcomeKind::outputFailure, { OutcomeKind::outputFailure, LogLine::Kind::failed, "output failure", "not-converted" } },
        { OutcomeKind::stopped, { OutcomeKind::stopped, LogLine::Kind::failed, "stopped", "stopped" } },
    };

    // Gathered over the whole walk, since codes must differ between outcomes of the same kind as
    // well.
    std::set<std::string> codes;

    for (auto value = 0; value <= (int) lastConversionOutcome; ++value)
    {
        const auto outcome = (ConversionOutcome) value;
        // A kind with no row makes at() throw, so a newly added kind fails the test until it is
        // given one.
        const auto& row = rows.at (getOutcomeKind (outcome));
        EntryReport report;
        report.outcome = outcome;

        EXPECT_EQ (LogLine::kindOf (outcome), row.line) << value;
        EXPECT_STREQ (countedAs (outcome), row.counted) << value;
        EXPECT_STREQ (ConsoleReport::outcomeWord (report), row.word) << value;

        const std::string code = getOutcomeReasonCode (outcome);
        EXPECT_TRUE (codes.insert (code).second) << "two outcomes share " << code;
        EXPECT_FALSE (code.empty()) << value;
        // Lower-case letters and underscores only: "damaged_input" passes, while "not-converted"
        // would be caught at its hyphen.
        EXPECT_EQ (code.find_first_not_of ("abcdefghijklmnopqrstuvwxyz_"), std::string::npos) << code;
    }
}

TEST (OutcomeClassification, TheJsonCarriesAStableCodeBesideTheReason)
{
    // One report and what its JSON must say. The flag started matters for the last two rows: the
    // same outcome, stopped, reads "stopped" once begun and "not-started" with code "not_started"
    // if it never was.
    struct Case
    {
        ConversionOutcome outcome;
        bool started;
        const char* outcomeWord;
        const char* code;
    };

    // Scripts match these: they are written out here, not taken from the
    // table they test.
    const Case cases[] = {
        { ConversionOutcome::written, true, "written", "written" },
        { ConversionOutcome::damagedInput, true, "not-converted", "damaged_input" },
        { ConversionOutcome::writeFailed, true, "not-converted", "write_failed" },
        { ConversionOutcome::outputExists, true, "exists", "output_exists" },
        { ConversionOutcome::copiedInTargetForm, true, "copied", "copied_in_target_format" },
        { ConversionOutcome::sameOutputAsAnotherInput, true, "not-converted", "same_output_as_another_input" },
        { ConversionOutcome::stopped, true, "stopped", "stopped" },
        { ConversionOutcome::stopped, false, "not-started", "not_started" },
    };

    for (const auto& c : cases)
    {
        EntryReport report;
        report.input = "/in/a.flac";
        report.output = "/in/a_44100_16_1.wav";
        report.outcome = c.outcome;
        report.started = c.started;

        rapidjson::Document json;
        json.Parse (ConsoleReport::toJson (report).c_str());
        // Stops the test before the lookups below, which need an object to look in.
        ASSERT_TRUE (json.IsObject()) << c.code;
        EXPECT_STREQ (json["outcome"].GetString(), c.outcomeWord) << c.code;
        EXPECT_STREQ (json["reason_code"].GetString(), c.code);
        // The text beside it is still the log's reason (none for a file written).
        EXPECT_EQ (json["reason"].IsNull(), c.outcome == ConversionOutcome::written && c.started) << c.code;
    }
}

TEST (OutcomeClassification, EveryCodeIsDocumented)
{
    // Scripts learn the codes from the README and the man page.
    const juce::File sources (SONDREL_SOURCE_DIR);
    const auto readme = sources.getChildFile ("README.md").loadFileAsString();
    // The manual's source writes a hyphen as \-, so it is turned back into a plain one before the
    // search.
    const auto manual = sources.getChildFile ("packaging/linux/sondrel-convert.1").loadFileAsString().replace ("\\-", "-");
    ASSERT_TRUE (readme.isNotEmpty() && manual.isNotEmpty());

    // Added by hand because it comes from stopped together with started being false, as the cases
    // above show, and not from the outcome's value alone.
    juce::StringArray codes { "not_started" };
    for (auto value = 0; value <= (int) lastConversionOutcome; ++value)
        codes.add (getOutcomeReasonCode ((ConversionOutcome) value));

    for (const auto& code : codes)
    {
        // The backquotes make the match a whole code, so "stopped" in running text does not count.
        EXPECT_TRUE (readme.contains ("`" + code + "`")) << code;
        // The code must open a line after two spaces and be followed by a space, so a mention
        // inside a sentence or a longer code does not pass.
        EXPECT_TRUE (manual.contains ("\n  " + code + " ")) << code;
    }
}
