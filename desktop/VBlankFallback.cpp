#include "VBlankFallback.h"

namespace
{
// About the rate of a usual display.
constexpr int ticksPerSecond = 60;

// Blanks come at about the tick rate; a few ticks without one mean none come.
constexpr int ticksBeforeStandingIn = 3;
} // namespace

VBlankFallback::VBlankFallback()
{
    startTimerHz (ticksPerSecond);
}

VBlankFallback::~VBlankFallback()
{
    stopTimer();

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->removeVBlankListener (this);
}

void VBlankFallback::timerCallback()
{
    // Windows come and go (menus, pop-ups, a window made anew); listening
    // to each live one each tick costs a look-up in a short list.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->addVBlankListener (this);

    ticksWithoutBlank = juce::jmin (ticksWithoutBlank + 1, ticksBeforeStandingIn + 1);
    if (ticksWithoutBlank <= ticksBeforeStandingIn)
        return;

    // A repaint may close a window, so each is looked up again.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();
}

void VBlankFallback::onVBlank()
{
    ticksWithoutBlank = 0;
}
