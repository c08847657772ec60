#include "FilePath.h"
#include "TamblinApplication.h"

#if JUCE_WINDOWS
START_JUCE_APPLICATION (TamblinApplication)
#else
#include "InstanceChannel.h"
#include "SettingsFile.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <unistd.h>

JUCE_CREATE_APPLICATION_DEFINE (TamblinApplication)

namespace
{
/** The working folder's bytes; empty if it cannot be read. */
std::string workingFolder()
{
    std::string folder (4096, '\0');

    while (::getcwd (folder.data(), folder.size()) == nullptr)
    {
        if (errno != ERANGE)
            return {};

        folder.resize (folder.size() * 2);
    }

    return folder.c_str();
}

/** An argument as JUCE may take it: JUCE makes text of every argument, and
    of the working folder a relative one is read in, so a path that is no
    UTF-8 (a file name in Latin-1) goes in as the file URI of its full
    path's bytes, which the window reads back into that path. */
std::string asText (const char* argument)
{
    auto path = FilePath::fromBytes (argument);

    if (argument[0] == '-' || (path.isText() && path.isAbsolute()))
        return argument;

    if (! path.isAbsolute())
    {
        const auto folder = FilePath::fromBytes (workingFolder());

        if (folder.isText() && path.isText())
            return argument;

        path = folder.getChild (argument);
    }

    return path.toEntryText().toStdString();
}

/** An argument as bytes another instance can read wherever it runs: a
    relative path made absolute. */
std::string absolute (const char* argument)
{
    const auto path = FilePath::fromBytes (argument);

    if (argument[0] == '-' || path.isAbsolute() || ::strncasecmp (argument, "file:", 5) == 0)
        return argument;

    const auto folder = workingFolder();
    return folder.empty() ? std::string (argument) : FilePath::fromBytes (folder).getChild (argument).getBytes();
}
} // namespace

extern "C" int main (int argc, char* argv[])
{
    // While a window is open on this display with these settings, a start
    // (a file manager's "Open with") adds its files to it and ends.
    if (const auto* display = std::getenv ("DISPLAY"); display != nullptr && *display != '\0')
    {
        std::vector<std::string> absoluteArguments;

        for (int i = 1; i < argc; ++i)
            absoluteArguments.push_back (absolute (argv[i]));

        const auto name = InstanceChannel::nameFor (::getuid(), display, SettingsFile::getDefaultFile().getFullPathName().toStdString());
        auto claim = InstanceChannel::claimOrHandOver (name, absoluteArguments);

        if (claim.handedOver)
            return 0;

        TamblinApplication::keepInstanceChannel (std::move (claim.channel));
    }

    std::vector<std::string> arguments;

    for (int i = 0; i < argc; ++i)
        arguments.push_back (asText (argv[i]));

    std::vector<const char*> pointers;

    for (const auto& argument : arguments)
        pointers.push_back (argument.c_str());

    pointers.push_back (nullptr);

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, pointers.data());
}
#endif
