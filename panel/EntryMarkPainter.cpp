/*
 * Draws one mark as plain shapes centred in the given box. Every measure derives from the box's
 * shorter side, so a box that is not square still gets an undistorted mark, and the state picks
 * the shape and its colour.
 */
#include "EntryMarkPainter.h"

namespace
{
const juce::Colour waitingColour (0xff9e9e9e);
const juce::Colour convertingColour (0xff1e88e5);
const juce::Colour writtenColour (0xff2e7d32);
const juce::Colour alreadyThereColour (0xff8c8c8c);
const juce::Colour stoppedColour (0xff757575);
} // namespace

const juce::Colour EntryMarkPainter::notConvertedColour (0xffc62828);

void EntryMarkPainter::draw (juce::Graphics& g, const EntryMark& mark, juce::Rectangle<float> box)
{
    const auto size = juce::jmin (box.getWidth(), box.getHeight());
    // The stroke is 13% of the size but at least 1.5, so small marks stay visible: size 20 gives
    // 2.6, while size 10 would give 1.3 and gets 1.5.
    const auto thickness = juce::jmax (1.5f, size * 0.13f);
    const auto ring = box.withSizeKeepingCentre (size * 0.55f, size * 0.55f);

    switch (mark.state)
    {
        case EntryMark::State::none:
            break;

        case EntryMark::State::waiting:
            // A stroke is centred on its outline, so the ellipse is drawn in by half the thickness
            // to keep the line inside the ring's bounds.
            g.setColour (waitingColour);
            g.drawEllipse (ring.reduced (thickness * 0.5f), thickness * 0.8f);
            break;

        case EntryMark::State::converting:
        {
            const auto share = juce::jlimit (0.0f, 1.0f, mark.share);
            g.setColour (convertingColour.withAlpha (0.4f));
            g.drawEllipse (ring.reduced (thickness * 0.5f), thickness * 0.8f);
            juce::Path done;
            // The wedge grows clockwise from the top, and the inner size of 0 makes it reach the
            // centre. A share of 0.25 fills a quarter turn; the faint outline shows the part still
            // to do.
            done.addPieSegment (ring, 0.0f, juce::MathConstants<float>::twoPi * share, 0.0f);
            g.setColour (convertingColour);
            g.fillPath (done);
            break;
        }

        case EntryMark::State::written:
        {
            const auto tick = box.withSizeKeepingCentre (size * 0.6f, size * 0.6f);
            juce::Path path;
            // The points are fractions of the tick's box, from the left end down to the low corner
            // and up to the right.
            path.startNewSubPath (tick.getRelativePoint (0.05f, 0.55f));
            path.lineTo (tick.getRelativePoint (0.38f, 0.88f));
            path.lineTo (tick.getRelativePoint (0.95f, 0.15f));
            g.setColour (writtenColour);
            g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            break;
        }

        case EntryMark::State::alreadyThere:
            g.setColour (alreadyThereColour);
            g.fillEllipse (box.withSizeKeepingCentre (size * 0.28f, size * 0.28f));
            break;

        case EntryMark::State::notConverted:
        {
            const auto cross = box.withSizeKeepingCentre (size * 0.5f, size * 0.5f);
            g.setColour (notConvertedColour);
            g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, thickness);
            g.drawLine ({ cross.getBottomLeft(), cross.getTopRight() }, thickness);
            break;
        }

        case EntryMark::State::stopped:
            g.setColour (stoppedColour);
            g.fillRect (box.withSizeKeepingCentre (size * 0.36f, size * 0.36f));
            break;
    }
}
