#include "EntrySource.h"

EntrySource::EntrySource (std::vector<std::string> inputsToRead, const InputPaths& paths, int standardInput, char separator)
    : inputs (std::move (inputsToRead)),
      inputPaths (paths),
      reader (std::make_unique<LineReader> (standardInput, separator))
{
}

bool EntrySource::expand (const juce::String& given, Entry& entry)
{
    // A path relative to where the command runs; quotes, a file URI or a
    // leading ~/ as the window takes them.
    const auto named = InputPaths::toPath (given);
    const auto path = juce::File::isAbsolutePath (named) ? named : juce::File::getCurrentWorkingDirectory().getChildFile (named).getFullPathName();
    const juce::File file (path);

    if (file.isDirectory())
    {
        folderFiles = inputPaths.expandFolder (file);
        nextInFolder = 0;
        folderBase = file.getParentDirectory().getFullPathName();

        // A folder with nothing to convert is an entry of its own, so that
        // its line says so.
        if (! folderFiles.isEmpty())
            return false;
    }

    entry = { path, {} };
    return true;
}
