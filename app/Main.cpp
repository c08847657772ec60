#include "FilePath.h"
#include "TamblinApplication.h"

#if JUCE_WINDOWS
START_JUCE_APPLICATION (TamblinApplication)
#else
#include <cerrno>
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
} // namespace

extern "C" int main (int argc, char* argv[])
{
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
