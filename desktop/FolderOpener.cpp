#include "FolderOpener.h"

bool FolderOpener::open (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

#if ! JUCE_WINDOWS
    // One xdg-open at a time; a second press while it starts the file
    // manager is the same request.
    if (runner.isRunning())
        return true;

    if (runner.start ({ "xdg-open", folder.getFullPathName() }, [] (int, const std::string&) {}))
        return true;
#endif

    return folder.startAsProcess();
}
