// Writes the application icon at the sizes desktop icon themes want:
//   IconResizer <icon.png> <output folder> <size>...
// giving <output folder>/<size>x<size>/apps/<name>.png for each size, where
// <name> is taken from the environment variable ICON_NAME.
#include <juce_graphics/juce_graphics.h>

// Exits with 2 for wrong arguments, 1 when reading or writing fails. Sizes are handled in order,
// so icons written before a bad size stay on disk.
int main (int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: IconResizer <icon.png> <output folder> <size>...\n");
        return 2;
    }

    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    const auto source = juce::ImageFileFormat::loadFrom (workingDirectory.getChildFile (argv[1]));
    if (! source.isValid())
    {
        std::fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    const auto name = juce::SystemStats::getEnvironmentVariable ("ICON_NAME", "icon");
    const auto outputFolder = workingDirectory.getChildFile (argv[2]);

    for (int i = 3; i < argc; ++i)
    {
        // Text without a leading number reads as 0 and is refused with the negatives. Icons are
        // only ever made smaller: with a source 256 wide, 256 passes and 512 ends the run.
        const auto size = juce::String (argv[i]).getIntValue();
        if (size <= 0 || size > source.getWidth())
            return 2;

        // At the source's own width the image is used as it is, with no resampling to soften it.
        const auto image = size == source.getWidth() ? source : source.rescaled (size, size, juce::Graphics::highResamplingQuality);
        const auto file = outputFolder.getChildFile (juce::String (size) + "x" + juce::String (size)).getChildFile ("apps").getChildFile (name + ".png");
        file.getParentDirectory().createDirectory();
        // FileOutputStream opens an existing file at its end, so without this a second run would
        // append its PNG to the old one.
        file.deleteFile();

        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        if (stream.failedToOpen() || ! png.writeImageToStream (image, stream))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }

    return 0;
}
