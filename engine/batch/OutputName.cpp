#include "OutputName.h"

juce::String OutputName::makeSuffix (int rate, int bits, int channels)
{
    return juce::String::formatted ("_%d_%d_%d.wav", rate, bits, channels);
}

namespace
{
/** The full path without the file name's extension, followed by `suffix`. */
juce::String withSuffix (const juce::String& fullPath, const juce::String& suffix)
{
    const auto lastSeparator = fullPath.lastIndexOfChar (juce::File::getSeparatorChar());
    const auto lastDot = fullPath.lastIndexOfChar ('.');

    const auto stem = lastDot > lastSeparator ? fullPath.substring (0, lastDot) : fullPath;
    return stem + suffix;
}

/** True if a path relative to a base climbs out of it somewhere: a ".."
    under the output folder would put the output outside it. */
bool climbs (const std::string& relative)
{
    size_t start = 0;

    while (start <= relative.size())
    {
        auto end = start;

        while (end < relative.size() && ! FilePath::isSeparator (relative[end]))
            ++end;

        if (relative.compare (start, end - start, "..") == 0 && end - start == 2)
            return true;

        start = end + 1;
    }

    return false;
}
} // namespace

juce::String OutputName::makePath (const juce::String& inputPath, const juce::String& suffix)
{
    return withSuffix (juce::File (inputPath).getFullPathName(), suffix);
}

juce::String OutputName::makePath (const juce::String& inputPath,
                                   const juce::String& suffix,
                                   const juce::String& outputFolder,
                                   const juce::String& baseFolder)
{
    if (outputFolder.isEmpty())
        return makePath (inputPath, suffix);

    const juce::File input (inputPath);
    auto relative = input.getFileName();

    if (baseFolder.isNotEmpty() && juce::File::isAbsolutePath (baseFolder) && input.isAChildOf (juce::File (baseFolder)))
        if (const auto kept = input.getRelativePathFrom (juce::File (baseFolder)); ! climbs (kept.toStdString()))
            relative = kept;

    return withSuffix (juce::File (outputFolder).getChildFile (relative).getFullPathName(), suffix);
}

FilePath OutputName::makePath (const FilePath& inputPath,
                               const juce::String& suffix,
                               const FilePath& outputFolder,
                               const FilePath& baseFolder)
{
    // Text paths take JUCE's reading of the path ("//" and "/./" folded).
    if (inputPath.isText() && outputFolder.isText() && baseFolder.isText())
        return FilePath::fromText (makePath (inputPath.toDisplayText(), suffix, outputFolder.toDisplayText(), baseFolder.toDisplayText()));

    const auto suffixBytes = suffix.toStdString();

    if (outputFolder.isEmpty())
        return inputPath.withSuffix (suffixBytes);

    auto relative = inputPath.getFileName();

    if (baseFolder.isAbsolute() && inputPath.isInside (baseFolder))
    {
        auto kept = inputPath.getBytes().substr (baseFolder.getBytes().size());

        while (! kept.empty() && FilePath::isSeparator (kept.front()))
            kept.erase (0, 1);

        if (! climbs (kept))
            relative = kept;
    }

    return outputFolder.getChild (relative).withSuffix (suffixBytes);
}

bool OutputName::isOutputName (const juce::String& fileName,
                               const juce::Array<int>& rates,
                               const juce::Array<int>& bits,
                               const juce::Array<int>& channels)
{
    // The three numbers are read back loosely from the last three
    // underscores before the extension; the name is ours only if it ends in
    // exactly the suffix they make, so a leading zero, a sign or another
    // extension is never taken for one of our names.
    auto rest = fileName.upToLastOccurrenceOf (".", false, false);
    int values[3] {}; // rate, bits, channels

    for (int i = 2; i >= 0; --i)
    {
        const auto underscore = rest.lastIndexOfChar ('_');

        if (underscore < 0)
            return false;

        values[i] = rest.substring (underscore + 1).getIntValue();
        rest = rest.substring (0, underscore);
    }

    return rates.contains (values[0]) && bits.contains (values[1]) && channels.contains (values[2])
           && fileName.endsWithIgnoreCase (makeSuffix (values[0], values[1], values[2]));
}
