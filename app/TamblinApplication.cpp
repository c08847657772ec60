#include "TamblinApplication.h"

#include "DisplayScale.h"
#include "Localisation.h"
#include "MainWindow.h"
#include "SondrelVersion.h"
#include "VBlankFallback.h"

TamblinApplication::TamblinApplication()
    : lookAndFeel (juce::LookAndFeel_V4::getLightColourScheme())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::LookAndFeel::getDefaultLookAndFeel().setUsingNativeAlertWindows (true);
    initialiseLocalisation();
}

TamblinApplication::~TamblinApplication()
{
    mainWindow = nullptr;
    vblankFallback = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String TamblinApplication::getApplicationName()
{
    return "Sondrel";
}

const juce::String TamblinApplication::getApplicationVersion()
{
    // From the build's project version, like the Windows version record and
    // the packages.
    return SONDREL_VERSION_STRING;
}

bool TamblinApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void TamblinApplication::initialise (const juce::String&)
{
    // The window's size is set when it is made: the scale must be known.
    DisplayScale::applyToDesktop();

#if JUCE_WINDOWS
    // Under Wine the windows would otherwise show nothing new after their
    // first paint.
    vblankFallback = std::make_unique<VBlankFallback>();
#endif

    // The title is the name and the version, untranslated.
    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " " + getApplicationVersion());
}

void TamblinApplication::shutdown()
{
    mainWindow = nullptr;
    vblankFallback = nullptr;
}

void TamblinApplication::anotherInstanceStarted (const juce::String&)
{
}

void TamblinApplication::systemRequestedQuit()
{
    quit();
}
