#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps every window of the program repainting where the display reports
    no vertical blanks.

    JUCE's Windows windows hand their repaints to the system only on a
    vertical blank, which a thread waits for with IDXGIOutput::WaitForVBlank.
    Wine (8.0) does not implement that call, so there a window paints once
    and then shows nothing new until the system repaints all of it (after a
    minimise, for instance). While no blank has arrived for a few ticks of a
    timer at about the display's rate, this flushes each window's pending
    repaints itself; where blanks do arrive it does nothing.

    Message thread only. Harmless on platforms whose windows report blanks. */
class VBlankFallback : private juce::Timer,
                       private juce::ComponentPeer::VBlankListener
{
public:
    VBlankFallback();
    ~VBlankFallback() override;

private:
    void timerCallback() override;
    void onVBlank() override;

    int ticksWithoutBlank = 0;

    JUCE_DECLARE_NON_COPYABLE (VBlankFallback)
};
