#include "FolderOpener.h"

#include "ProcessRunner.h"

juce::Array<juce::StringArray> FolderOpener::commandsFor (const juce::File& folder)
{
    juce::Array<juce::StringArray> commands;

#if ! JUCE_WINDOWS
    // An absolute path: it never begins with '-', so no program takes it
    // for an option.
    const auto path = folder.getFullPathName();

    if (const auto xdgOpen = ProcessRunner::findInPath ("xdg-open"); xdgOpen.isNotEmpty())
        commands.add ({ xdgOpen, path });

    if (const auto gio = ProcessRunner::findInPath ("gio"); gio.isNotEmpty())
        commands.add ({ gio, "open", path });

    // Without the desktop's own opener, a file manager itself: those of the
    // common desktops, each of which opens a folder given as its argument.
    for (const auto* manager : { "nautilus", "dolphin", "nemo", "caja", "thunar", "pcmanfm", "pcmanfm-qt" })
        if (const auto found = ProcessRunner::findInPath (manager); found.isNotEmpty())
            commands.add ({ found, path });
#else
    juce::ignoreUnused (folder);
#endif

    return commands;
}

FolderOpener::Outcome FolderOpener::open (const juce::File& folder)
{
    if (! folder.isDirectory())
        return Outcome::notAFolder;

#if JUCE_WINDOWS
    // ShellExecute with the folder as the file to open: no command line.
    return folder.startAsProcess() ? Outcome::started : Outcome::noProgram;
#else
    // Never JUCE's File::startAsProcess here: on Linux it runs
    // /bin/sh -c 'xdg-open "PATH" || ...', where a name such as $(...) is a
    // command.
    for (const auto& command : commandsFor (folder))
        if (ProcessRunner::launch (command))
            return Outcome::started;

    return Outcome::noProgram;
#endif
}
