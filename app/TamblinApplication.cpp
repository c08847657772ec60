#include "TamblinApplication.h"

#include "BatchRun.h"
#include "DisplayScale.h"
#include "EntryWalk.h"
#include "HID_Write_Thread.h"
#include "InputPaths.h"
#include "InstanceChannel.h"
#include "Localisation.h"
#include "MainWindow.h"
#include "SondrelVersion.h"
#include "VBlankFallback.h"

#include <algorithm>
#include <cstdlib>

#if JUCE_WINDOWS
#include <windows.h>

#include <shellapi.h>
#endif

namespace
{
std::unique_ptr<InstanceChannel>& instanceChannel()
{
    static std::unique_ptr<InstanceChannel> channel;
    return channel;
}
} // namespace

TamblinApplication::TamblinApplication()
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
    // JUCE's own mechanism hands the command line over on Windows only;
    // on Linux InstanceChannel does, before the application is made.
#if JUCE_WINDOWS
    return false;
#else
    return true;
#endif
}

void TamblinApplication::keepInstanceChannel (std::unique_ptr<InstanceChannel> channel)
{
    instanceChannel() = std::move (channel);
}

void TamblinApplication::quitNow()
{
    // Closed before the window goes: a start from now on opens its own.
    instanceChannel() = nullptr;
    quit();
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

    // No usable file is the same as a first run: the defaults.
    settings.load();

    // The title is the name and the version, untranslated.
    mainWindow = std::make_unique<MainWindow> (getApplicationName() + " " + getApplicationVersion(), &settings);

    // Only a relative path needs the working folder, whose name JUCE would
    // make text of: one is left only where that name is text (Main.cpp).
    const auto arguments = getCommandLineParameterArray();
    const auto relative = std::any_of (arguments.begin(), arguments.end(), [] (const juce::String& argument)
                                       { return argument.isNotEmpty() && ! argument.startsWithChar ('-') && ! argument.startsWithIgnoreCase ("file:") && ! juce::File::isAbsolutePath (argument); });
    mainWindow->openFiles (pathsFromCommandLine (arguments, relative ? juce::File::getCurrentWorkingDirectory() : juce::File()));

    if (auto& channel = instanceChannel())
        channel->startListening ([] (std::vector<std::string> bytes)
                                 {
                                     auto texts = argumentsAsText (bytes);
                                     juce::MessageManager::callAsync ([texts = std::move (texts)]
                                                                      {
                                                                          if (auto* app = dynamic_cast<TamblinApplication*> (juce::JUCEApplicationBase::getInstance()))
                                                                              app->openFromAnotherStart (texts);
                                                                      }); });
}

juce::StringArray TamblinApplication::argumentsAsText (const std::vector<std::string>& arguments)
{
    juce::StringArray texts;

    for (const auto& argument : arguments)
    {
        const auto path = FilePath::fromBytes (argument);
        texts.add (path.isText() ? juce::String::fromUTF8 (argument.data(), static_cast<int> (argument.size())) : path.toEntryText());
    }

    return texts;
}

void TamblinApplication::openFromAnotherStart (const juce::StringArray& arguments)
{
    if (mainWindow == nullptr)
        return;

    // Arguments arrive absolute: the other start's working folder is not ours.
    mainWindow->openFiles (pathsFromCommandLine (arguments, juce::File()));

    if (mainWindow->isMinimised())
        mainWindow->setMinimised (false);

    mainWindow->toFront (true);
}

juce::StringArray TamblinApplication::pathsFromCommandLine (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::StringArray paths;

    for (const auto& argument : arguments)
    {
        if (argument.isEmpty() || argument.startsWithChar ('-'))
            continue;

        // Only a URI needs reading: a file manager passes names as they are.
        // A name that is no text arrives as the URI of its bytes (Main.cpp)
        // and stays one.
        const auto path = argument.startsWithIgnoreCase ("file:") ? InputPaths::pathOf (argument) : FilePath::fromText (argument);

        if (! path.isText())
            paths.add (path.toEntryText());
        else if (path.isAbsolute())
            paths.add (path.toFile().getFullPathName());
        else
            paths.add (workingFolder.getChildFile (path.toDisplayText()).getFullPathName());
    }

    return paths;
}

void TamblinApplication::shutdown()
{
    // A conversion stuck in a read (a network share that stopped answering)
    // cannot be interrupted, and it writes into the window's panel, as a
    // folder walk left behind reads the program's tables: rather than wait
    // for them for ever, or pull their data away, the program ends here
    // with its settings saved. A file in progress leaves nothing, or a
    // hidden .part file that a later batch in its folder clears.
    constexpr int quitWaitMs = 3000;

    if (! writeThread.stopWithin (quitWaitMs) || BatchRun::anyThreadsLeft() || EntryWalk::anyUnderWay())
    {
        if (mainWindow != nullptr)
            mainWindow->saveSettings();

        std::_Exit (0);
    }

    instanceChannel() = nullptr;
    mainWindow = nullptr;
    vblankFallback = nullptr;
}

void TamblinApplication::anotherInstanceStarted (const juce::String& commandLine)
{
#if JUCE_WINDOWS
    // The other start's command line without its program: split as the
    // system splits one, behind a stand-in for the program's name.
    juce::StringArray arguments;
    int count = 0;

    if (auto** split = ::CommandLineToArgvW (("sondrel " + commandLine).toWideCharPointer(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (split[i]));

        ::LocalFree (split);
    }

    openFromAnotherStart (arguments);
#else
    juce::ignoreUnused (commandLine);
#endif
}

void TamblinApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->requestQuit();
    else
        quitNow();
}
