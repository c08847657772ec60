/*
 * Walks the chunks of a WAV file from its start to learn where the data chunk claims to end,
 * without comparing that with the real length. Each failed read or unknown form gives -1.
 */
#include "WavDataChunk.h"

namespace
{
constexpr int maxChunks = 4096;

bool readTag (juce::InputStream& stream, char (&tag)[5])
{
    tag[4] = 0;
    return stream.read (tag, 4) == 4;
}
} // namespace

juce::int64 WavDataChunk::findDeclaredEnd (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char form[5], type[5];

    if (! stream.setPosition (0) || ! readTag (stream, form))
        return -1;

    stream.readInt(); // the form's size: a placeholder in RF64 and BW64

    if (! readTag (stream, type) || juce::String (type) != "WAVE")
        return -1;

    const juce::String formName (form);
    const bool hasDs64 = formName == "RF64" || formName == "BW64";

    if (! hasDs64 && formName != "RIFF")
        return -1;

    juce::int64 ds64DataSize = -1;
    // The first chunk follows the 12 bytes of form tag, form size and type.
    juce::int64 position = 12;

    for (int i = 0; i < maxChunks && position + 8 <= total; ++i)
    {
        char id[5];

        if (! stream.setPosition (position) || ! readTag (stream, id))
            return -1;

        // Going through uint32_t keeps sizes of 2 GiB and more positive.
        const auto size = (juce::int64) (uint32_t) stream.readInt();
        const juce::String name (id);

        if (name == "ds64" && size >= 16)
        {
            stream.readInt64(); // the form's size
            ds64DataSize = stream.readInt64();
        }
        else if (name == "data")
        {
            if (hasDs64 && size == 0xffffffff)
                return ds64DataSize > 0 ? position + 8 + ds64DataSize : -1;

            // Writers that stream leave the size open.
            if (size == 0 || size == 0xffffffff)
                return -1;

            // A data chunk at 36 with size 1000 ends at 36 + 8 + 1000 = 1044.
            return position + 8 + size;
        }

        // Chunks start on even offsets: size 5 moves on by 8 + 5 + 1 = 14.
        position += 8 + size + (size & 1);
    }

    return -1;
}
