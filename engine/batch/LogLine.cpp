#include "LogLine.h"

#include "DisplayText.h"

LogLine::Kind LogLine::kindOf (ConversionOutcome outcome)
{
    if (outcome == ConversionOutcome::written)
        return Kind::written;

    if (outcome == ConversionOutcome::alreadyInTargetForm || outcome == ConversionOutcome::outputExists)
        return Kind::unchanged;

    return Kind::failed;
}

juce::String LogLine::make (const juce::String& shownEntry, const juce::String& shownOutput, ConversionOutcome outcome)
{
    // A name is one line of the log however many line breaks it holds.
    const auto entry = DisplayText::escapeControls (shownEntry);
    const auto outputPath = DisplayText::escapeControls (shownOutput);

    if (outcome == ConversionOutcome::written)
        return entry + arrow + outputPath;

    const auto reason = TRANS (getOutcomeReasonKey (outcome));

    // Only a file that is there gets an arrow: the output written, or the
    // one that was already at its name.
    if (outcome == ConversionOutcome::outputExists)
        return entry + arrow + outputPath + gap + reason;

    return entry + gap + reason;
}

juce::String LogLine::makeNotStarted (const juce::String& entry)
{
    return DisplayText::escapeControls (entry) + gap + TRANS ("not started: stopped");
}
