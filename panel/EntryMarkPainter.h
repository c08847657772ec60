#pragma once

#include "EntryMark.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws an input line's mark in the list's gutter, as shapes (no font
    needs the glyphs), scaled to the box so that it reads the same at any
    display scale: waiting a grey ring, converting a ring that fills with its
    share, written a green tick, already there a grey dot, not converted a
    red cross (the log's), stopped a grey square. */
struct EntryMarkPainter
{
    static void draw (juce::Graphics& g, const EntryMark& mark, juce::Rectangle<float> box);

    static const juce::Colour notConvertedColour;
};
