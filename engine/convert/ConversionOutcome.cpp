/*
 * Turns the outcome of a conversion into what the rest of the program needs to report it: a kind
 * to count and mark by, a fixed code for scripts and a key for the translated reason. All three
 * come from one constant table with a row per outcome, and the public functions are plain lookups
 * into it. The outcome's numeric value is the row's index, so the table and the enum have to
 * change together; a compile-time check stops the build when their order differs. Nothing here
 * changes at run time, so any thread may call these functions.
 */
#include "ConversionOutcome.h"

#include <iterator>

namespace
{
// One row of the table. The strings are literals, so a row owns nothing and its pointers hold for
// the whole run.
struct OutcomeFacts
{
    ConversionOutcome outcome;
    OutcomeKind kind;
    const char* code; // stable: scripts match it, never the translated reason
    // Null where there is no reason to give, as for `written`. Otherwise the English text that the
    // translation tables are keyed by: rewording it here loses its translation until the tables
    // follow.
    const char* reasonKey;
};

// In the order of the enum, which the check below holds it to.
constexpr OutcomeFacts facts[] = {
    { ConversionOutcome::written, OutcomeKind::written, "written", nullptr },
    { ConversionOutcome::alreadyInTargetForm, OutcomeKind::alreadyThere, "already_in_target_format", "already in the target format, nothing written" },
    { ConversionOutcome::outputExists, OutcomeKind::exists, "output_exists", "exists not convert" },
    { ConversionOutcome::notAbsolutePath, OutcomeKind::notConverted, "not_a_full_path", "not converted: not a full path" },
    { ConversionOutcome::cannotRead, OutcomeKind::notConverted, "cannot_read", "not converted: cannot read the file" },
    { ConversionOutcome::noFormatForExtension, OutcomeKind::notConverted, "no_format_for_extension", "not converted: no audio format for this extension" },
    { ConversionOutcome::contentMismatch, OutcomeKind::notConverted, "content_mismatch", "not converted: the content does not match the extension" },
    { ConversionOutcome::damagedInput, OutcomeKind::notConverted, "damaged_input", "not converted: the file is damaged or truncated" },
    { ConversionOutcome::cannotCreateOutput, OutcomeKind::outputFailure, "cannot_create_output", "not converted: cannot create the output file" },
    { ConversionOutcome::writeFailed, OutcomeKind::outputFailure, "write_failed", "not converted: writing the output failed" },
    { ConversionOutcome::stopped, OutcomeKind::stopped, "stopped", "stopped, nothing written" },
    { ConversionOutcome::notAudioFormat, OutcomeKind::notConverted, "not_audio_format", "not converted: not an audio format this program reads" },
    { ConversionOutcome::noAudio, OutcomeKind::notConverted, "no_audio", "not converted: no audio in this file" },
    { ConversionOutcome::formatChanges, OutcomeKind::notConverted, "format_changes", "not converted: the sample rate or channels change inside the file" },
    { ConversionOutcome::noSuchFile, OutcomeKind::notConverted, "no_such_file", "not converted: there is no such file" },
    { ConversionOutcome::outputFolderNotWritable, OutcomeKind::outputFailure, "output_folder_not_writable", "not converted: the output folder cannot be written to" },
    { ConversionOutcome::outputNameTooLong, OutcomeKind::notConverted, "output_name_too_long", "not converted: the output name is too long for its file system" },
    { ConversionOutcome::noAudioFilesInFolder, OutcomeKind::notConverted, "no_audio_files_in_folder", "not converted: no audio files in this folder" },
    { ConversionOutcome::cannotCreateOutputFolder, OutcomeKind::outputFailure, "cannot_create_output_folder", "not converted: cannot create the output folder" },
    { ConversionOutcome::emptyEntry, OutcomeKind::notConverted, "empty_entry", "not converted: the entry is empty or holds a NUL byte" },
    { ConversionOutcome::entryTooLong, OutcomeKind::notConverted, "entry_too_long", "not converted: longer than any path (paths separated by NUL? then use -0)" },
    { ConversionOutcome::outputUnfinished, OutcomeKind::outputFailure, "output_unfinished", "not converted: an unfinished (empty) output is in its place" },
    { ConversionOutcome::sampleRateOutOfRange, OutcomeKind::notConverted, "sample_rate_out_of_range", "not converted: the sample rate is outside what this program converts (1000 Hz to 6144 kHz)" },
    { ConversionOutcome::resamplerFailed, OutcomeKind::notConverted, "resampler_failed", "not converted: the resampler failed" },
    { ConversionOutcome::notRegularFile, OutcomeKind::notConverted, "not_regular_file", "not converted: not a regular file" },
    { ConversionOutcome::pathTooLong, OutcomeKind::notConverted, "path_too_long", "not converted: the path is too long" },
    { ConversionOutcome::inputChanged, OutcomeKind::notConverted, "input_changed", "not converted: the file changed while it was read" },
    { ConversionOutcome::nameNotAllowedThere, OutcomeKind::notConverted, "name_not_allowed_there", "not converted: the output name has characters its file system does not allow" },
    { ConversionOutcome::outputTooLargeForFileSystem, OutcomeKind::notConverted, "output_too_large_for_file_system", "not converted: the output would be larger than its file system allows (4 GiB on FAT32)" },
    { ConversionOutcome::copiedInTargetForm, OutcomeKind::copied, "copied_in_target_format", "already in the target format, copied" },
    { ConversionOutcome::sameOutputAsAnotherInput, OutcomeKind::notConverted, "same_output_as_another_input", "not converted: another input has the same output name:" },
};

// Holds when each row sits at the index equal to its outcome's value: `stopped` is 10, so its row
// must be the eleventh. Outcomes no longer given keep their rows too, or every later row would
// move up by one.
constexpr bool inEnumOrder()
{
    for (size_t index = 0; index < std::size (facts); ++index)
        if ((size_t) facts[index].outcome != index)
            return false;

    // The loop alone would pass a table whose last rows are missing. The last value is 30, so 31
    // rows are needed. A new last outcome must also become lastConversionOutcome, since this count
    // sees a missing row only through it.
    return std::size (facts) == (size_t) lastConversionOutcome + 1;
}

static_assert (inEnumOrder(), "one row per outcome, in the order of the enum");

const OutcomeFacts& factsOf (ConversionOutcome outcome)
{
    // A value outside the enum, cast from a number, still gets a row rather than a read past the
    // table: 40 is cut to 30, and -1, which becomes huge as size_t, ends at 30 too.
    return facts[juce::jlimit<size_t> (0, std::size (facts) - 1, (size_t) outcome)];
}
} // namespace

// Gives the key untranslated, so the caller has to look it up. The keys must stay ASCII, as
// juce::String takes a plain char pointer for that.
juce::String getOutcomeReasonKey (ConversionOutcome outcome)
{
    const auto* key = factsOf (outcome).reasonKey;
    return key == nullptr ? juce::String() : juce::String (key);
}

// Many outcomes share a kind: `writeFailed` is an outputFailure, where another try may succeed,
// but `outputNameTooLong` is notConverted, as the same name would fail again.
OutcomeKind getOutcomeKind (ConversionOutcome outcome)
{
    return factsOf (outcome).kind;
}

// The code cannot be derived from the enum's name: `notAbsolutePath` gives "not_a_full_path". The
// pointer is to a literal, which the caller must not free.
const char* getOutcomeReasonCode (ConversionOutcome outcome)
{
    return factsOf (outcome).code;
}
