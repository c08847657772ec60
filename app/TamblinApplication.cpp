#include "TamblinApplication.h"

#include "Localisation.h"
#include "MainWindow.h"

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
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

const juce::String TamblinApplication::getApplicationName()
{
    return "Sondrel";
}

const juce::String TamblinApplication::getApplicationVersion()
{
    return "1.0.5.11";
}

bool TamblinApplication::moreThanOneInstanceAllowed()
{
    return true;
}

void TamblinApplication::initialise (const juce::String&)
{
    // The title is the name and the version, untranslated.
    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " " + getApplicationVersion());
}

void TamblinApplication::shutdown()
{
    mainWindow = nullptr;
}

void TamblinApplication::anotherInstanceStarted (const juce::String&)
{
}

void TamblinApplication::systemRequestedQuit()
{
    quit();
}
