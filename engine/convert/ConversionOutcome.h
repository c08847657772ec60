#pragma once

#include <juce_core/juce_core.h>

/** What became of one input. Every value but `written` and
    `copiedInTargetForm` means that no file was created at the output path
    by this conversion. */
enum class ConversionOutcome
{
    written, // the output file was written completely
    alreadyInTargetForm, // the input is a WAV file with the target settings
    outputExists, // something already exists at the output name
    notAbsolutePath, // the entry is not an absolute path
    cannotRead, // there, but unreadable (permissions, an I/O error, a dangling link)
    noFormatForExtension, // no longer given: the content decides, not the extension (kept for stored logs)
    contentMismatch, // no longer given: a file is read as what its content is (kept for stored logs)
    damagedInput, // truncated data, less than declared, or a decoder error
    cannotCreateOutput, // the output (or its temporary file) cannot be opened
    writeFailed, // a write failed part-way (disk full, folder gone...)
    stopped, // cancelled while converting
    notAudioFormat, // content of no container the program reads (text, a picture, a playlist)
    noAudio, // a container the program reads, without an audio stream (a video file without sound)
    formatChanges, // the sample rate or channel count changes inside the stream
    noSuchFile, // nothing at the input's path
    outputFolderNotWritable, // the output's folder refuses writes (permissions, a read-only file system)
    outputNameTooLong, // the output's name or path is longer than its file system takes
    noAudioFilesInFolder, // the entry is a folder, and no file in it is one the program reads
    cannotCreateOutputFolder, // the output's folder is missing and could not be made
    emptyEntry, // the entry is empty or holds a NUL byte: it names no file
    entryTooLong, // the entry is longer than any path (NUL-separated paths read as one line)
    outputUnfinished, // an empty file, what a run stopped while naming its output leaves, is at the output name
    sampleRateOutOfRange, // the input's rate is below or above any rate of sound converted (see convertToWav)
    resamplerFailed, // the resampler could not be set up for the two rates, or failed while converting
    notRegularFile, // a socket, FIFO or device: never opened, a read could block
    pathTooLong, // the input's path, or a name in it, is longer than the system takes
    inputChanged, // the input was written over while it was read: what was read is not one file
    nameNotAllowedThere, // the output's name has characters its file system refuses (FAT, exFAT, NTFS; every folder on Windows)
    outputTooLargeForFileSystem, // the output would pass the largest file its file system holds (4 GiB less a byte on FAT32)
    copiedInTargetForm, // in the target form already, and copied whole to the output, which an output folder holds
    sameOutputAsAnotherInput // an earlier entry of the batch, another input, has the same output name
};

/** The last value, for loops over all of them: keep it the last. */
constexpr auto lastConversionOutcome = ConversionOutcome::sameOutputAsAnotherInput;

/** What an outcome amounts to for whoever marks, counts or names it: the
    log's kind of line, the batch's tally and the console's words all go by
    this one classification. */
enum class OutcomeKind
{
    written, // converted into a new output
    copied, // in the target form, copied whole into the output folder
    alreadyThere, // in the target form, left as it is
    exists, // something was at the output name, left alone
    notConverted, // the input, or its output's name, kept it from being converted
    outputFailure, // the output's folder or file could not be made or written: another try may succeed
    stopped // a Stop ended it mid-file
};

/** The translation key of the reason shown in the log for an outcome;
    empty for `written`. */
juce::String getOutcomeReasonKey (ConversionOutcome outcome);

OutcomeKind getOutcomeKind (ConversionOutcome outcome);

/** A stable snake_case name of the outcome for scripts ("damaged_input"),
    never translated and never changed once given. */
const char* getOutcomeReasonCode (ConversionOutcome outcome);
