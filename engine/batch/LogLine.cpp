#include "LogLine.h"

LogLine::Kind LogLine::kindOf (ConversionOutcome outcome)
{
    if (outcome == ConversionOutcome::written)
        return Kind::written;

    if (outcome == ConversionOutcome::alreadyInTargetForm || outcome == ConversionOutcome::outputExists)
        return Kind::unchanged;

    return Kind::failed;
}

juce::String LogLine::make (const juce::String& entry, const juce::String& outputPath, ConversionOutcome outcome)
{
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
    return entry + gap + TRANS ("not started: stopped");
}
