#include "ConversionOutcome.h"

juce::String getOutcomeReasonKey (ConversionOutcome outcome)
{
    switch (outcome)
    {
        case ConversionOutcome::written:
            return {};
        case ConversionOutcome::alreadyInTargetForm:
            return "already in the target format, nothing written";
        case ConversionOutcome::outputExists:
            return "exists not convert";
        case ConversionOutcome::notAbsolutePath:
            return "not converted: not a full path";
        case ConversionOutcome::cannotRead:
            return "not converted: cannot read the file";
        case ConversionOutcome::noFormatForExtension:
            return "not converted: no audio format for this extension";
        case ConversionOutcome::contentMismatch:
            return "not converted: the content does not match the extension";
        case ConversionOutcome::damagedInput:
            return "not converted: the file is damaged or truncated";
        case ConversionOutcome::cannotCreateOutput:
            return "not converted: cannot create the output file";
        case ConversionOutcome::writeFailed:
            return "not converted: writing the output failed";
        case ConversionOutcome::stopped:
            return "stopped, nothing written";
        case ConversionOutcome::notAudioFormat:
            return "not converted: not an audio format this program reads";
        case ConversionOutcome::noAudio:
            return "not converted: no audio in this file";
        case ConversionOutcome::formatChanges:
            return "not converted: the sample rate or channels change inside the file";
        case ConversionOutcome::noSuchFile:
            return "not converted: there is no such file";
        case ConversionOutcome::outputFolderNotWritable:
            return "not converted: the output folder cannot be written to";
        case ConversionOutcome::outputNameTooLong:
            return "not converted: the output name is too long for its file system";
        case ConversionOutcome::noAudioFilesInFolder:
            return "not converted: no audio files in this folder";
        case ConversionOutcome::cannotCreateOutputFolder:
            return "not converted: cannot create the output folder";
        case ConversionOutcome::emptyEntry:
            return "not converted: the entry is empty or holds a NUL byte";
        case ConversionOutcome::entryTooLong:
            return "not converted: longer than any path (paths separated by NUL? then use -0)";
        case ConversionOutcome::outputUnfinished:
            return "not converted: an unfinished (empty) output is in its place";
        case ConversionOutcome::sampleRateOutOfRange:
            return "not converted: the sample rate is outside what this program converts (1000 Hz to 6144 kHz)";
        case ConversionOutcome::resamplerFailed:
            return "not converted: the resampler failed";
        case ConversionOutcome::notRegularFile:
            return "not converted: not a regular file";
        case ConversionOutcome::pathTooLong:
            return "not converted: the path is too long";
        case ConversionOutcome::inputChanged:
            return "not converted: the file changed while it was read";
        case ConversionOutcome::nameNotAllowedThere:
            return "not converted: the output name has characters its file system does not allow";
        case ConversionOutcome::outputTooLargeForFileSystem:
            return "not converted: the output would be larger than its file system allows (4 GiB on FAT32)";
        case ConversionOutcome::copiedInTargetForm:
            return "already in the target format, copied";
        case ConversionOutcome::sameOutputAsAnotherInput:
            return "not converted: another input has the same output name:";
    }

    return {};
}
