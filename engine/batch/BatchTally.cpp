#include "BatchTally.h"

#include "Wording.h"

#include <algorithm>
#include <iterator>

void BatchTally::add (ConversionOutcome outcome)
{
    switch (outcome)
    {
        case ConversionOutcome::written:
        case ConversionOutcome::copiedInTargetForm:
            ++written;
            break;
        case ConversionOutcome::alreadyInTargetForm:
            ++alreadyThere;
            break;
        case ConversionOutcome::outputExists:
            ++exists;
            break;
        case ConversionOutcome::stopped:
            ++stoppedEntries;
            ++notConverted;
            break;
        case ConversionOutcome::notAbsolutePath:
        case ConversionOutcome::cannotRead:
        case ConversionOutcome::noFormatForExtension:
        case ConversionOutcome::contentMismatch:
        case ConversionOutcome::damagedInput:
        case ConversionOutcome::cannotCreateOutput:
        case ConversionOutcome::writeFailed:
        case ConversionOutcome::notAudioFormat:
        case ConversionOutcome::noAudio:
        case ConversionOutcome::formatChanges:
        case ConversionOutcome::noSuchFile:
        case ConversionOutcome::outputFolderNotWritable:
        case ConversionOutcome::outputNameTooLong:
        case ConversionOutcome::noAudioFilesInFolder:
        case ConversionOutcome::cannotCreateOutputFolder:
        case ConversionOutcome::emptyEntry:
        case ConversionOutcome::entryTooLong:
        case ConversionOutcome::outputUnfinished:
        case ConversionOutcome::sampleRateOutOfRange:
        case ConversionOutcome::resamplerFailed:
        case ConversionOutcome::notRegularFile:
        case ConversionOutcome::pathTooLong:
        case ConversionOutcome::inputChanged:
        case ConversionOutcome::nameNotAllowedThere:
        case ConversionOutcome::outputTooLargeForFileSystem:
        case ConversionOutcome::sameOutputAsAnotherInput:
            ++notConverted;
            break;
    }
}

bool BatchTally::isOutputFailure (ConversionOutcome outcome) noexcept
{
    // A list rather than a switch: an outcome added later is the input's
    // until it is named here.
    static constexpr ConversionOutcome outputSide[] = { ConversionOutcome::cannotCreateOutput,
                                                        ConversionOutcome::writeFailed,
                                                        ConversionOutcome::outputFolderNotWritable,
                                                        ConversionOutcome::cannotCreateOutputFolder,
                                                        ConversionOutcome::outputUnfinished };

    return std::find (std::begin (outputSide), std::end (outputSide), outcome) != std::end (outputSide);
}

juce::String BatchTally::describe() const
{
    if (total() == 0)
        return TRANS ("nothing to convert");

    // The same words as the status row's: "already there" is an output
    // found at its name, never an input already in the target format.
    juce::StringArray parts;

    for (const auto& [key, count] : { std::pair<const char*, int> { NEEDS_TRANS ("written"), written },
                                      { NEEDS_TRANS ("already in the target format"), alreadyThere },
                                      { NEEDS_TRANS ("already there"), exists },
                                      { NEEDS_TRANS ("not converted"), notConverted },
                                      { NEEDS_TRANS ("not started"), notStarted } })
        if (count > 0)
            parts.add (Wording::labelled (TRANS (key), juce::String (count)));

    return Wording::list (parts);
}

juce::String BatchTally::statusText() const
{
    if (total() == 0)
        return TRANS ("nothing to convert");

    if (wasStopped())
        return TRANS ("stopped");

    if (notDone() == 0)
        return TRANS ("all done");

    // An output that was already there is no failure: it is named apart, so
    // that a second run over a folder does not read as a list of errors.
    juce::StringArray parts;

    for (const auto& [key, count] : { std::pair<const char*, int> { NEEDS_TRANS ("%d written"), written },
                                      { NEEDS_TRANS ("%d already there"), exists },
                                      { NEEDS_TRANS ("%d not converted"), notConverted } })
        if (count > 0)
            parts.add (TRANS (key).replace ("%d", juce::String (count)));

    return TRANS ("done: %s").replace ("%s", Wording::list (parts));
}
