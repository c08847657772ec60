#include "LogLine.h"

#include "DisplayText.h"
#include "Wording.h"

LogLine::Kind LogLine::kindOf (ConversionOutcome outcome)
{
    switch (getOutcomeKind (outcome))
    {
        case OutcomeKind::written:
        case OutcomeKind::copied:
            return Kind::written;
        case OutcomeKind::alreadyThere:
        case OutcomeKind::exists:
            return Kind::unchanged;
        case OutcomeKind::notConverted:
        case OutcomeKind::outputFailure:
        case OutcomeKind::stopped:
            return Kind::failed;
    }

    return Kind::failed;
}

juce::String LogLine::carriedChunkNotes (ConversionOutcome outcome, int loopsDropped, int chunksTooLarge)
{
    if (outcome != ConversionOutcome::written)
        return {};

    juce::StringArray notes;

    if (loopsDropped > 0)
        notes.add (Wording::count (loopsDropped, NEEDS_TRANS ("1 sampler loop dropped: past the end"), NEEDS_TRANS ("%d sampler loops dropped: past the end")));

    if (chunksTooLarge > 0)
        notes.add (Wording::count (chunksTooLarge, NEEDS_TRANS ("1 chunk left out: over 1 MiB"), NEEDS_TRANS ("%d chunks left out: over 1 MiB")));

    return notes.isEmpty() ? juce::String() : gap + Wording::list (notes);
}

juce::String LogLine::make (const juce::String& shownEntry, const juce::String& shownOutput, ConversionOutcome outcome, const ChosenStream& stream, const juce::String& otherEntry, bool coverLeftOut)
{
    if (outcome == ConversionOutcome::written && coverLeftOut)
        return make (shownEntry, shownOutput, outcome, stream, otherEntry) + gap + TRANS ("cover left out: larger than 16 MiB");

    // A name is one line of the log however many line breaks it holds.
    const auto entry = DisplayText::escapeControls (shownEntry);
    const auto outputPath = DisplayText::escapeControls (shownOutput);

    if (outcome == ConversionOutcome::written && stream.isTold())
    {
        // The stream's index as FFmpeg counts a file's streams, from 0; its
        // language tag is a plain code (FfmpegDecoder), shown as it is.
        auto which = TRANS ("audio stream %d").replace ("%d", juce::String (stream.index));

        if (stream.language.isNotEmpty())
            which = Wording::aside (which, stream.language);

        return entry + arrow + outputPath + gap + which;
    }

    if (outcome == ConversionOutcome::written)
        return entry + arrow + outputPath;

    const auto reason = TRANS (getOutcomeReasonKey (outcome));

    // Only a file that is there gets an arrow: the output written or
    // copied, or the one that was already at its name.
    if (outcome == ConversionOutcome::outputExists || outcome == ConversionOutcome::copiedInTargetForm)
        return entry + arrow + outputPath + gap + reason;

    // The reason ends in a colon: the input the name belongs to follows.
    if (outcome == ConversionOutcome::sameOutputAsAnotherInput)
        return entry + gap + Wording::followedBy (reason, DisplayText::escapeControls (otherEntry));

    return entry + gap + reason;
}

juce::String LogLine::makeNotStarted (const juce::String& entry)
{
    return DisplayText::escapeControls (entry) + gap + TRANS ("not started: stopped");
}
