#include "InputFormatTable.h"

extern "C"
{
#include <libavutil/avstring.h>
}

namespace
{
juce::String getExtension (const juce::String& path)
{
    const auto slash = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    auto fileName = path.substring (slash + 1);

    // A name saved with the quotes a shell put around it ('x.flac') is
    // still a FLAC file.
    if (fileName.length() > 2 && (fileName[0] == '\'' || fileName[0] == '"') && fileName.getLastCharacter() == fileName[0])
        fileName = fileName.substring (1, fileName.length() - 1);

    const auto dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 ? fileName.substring (dot + 1).toLowerCase() : juce::String();
}
} // namespace

const std::vector<InputFormatTable::Entry>& InputFormatTable::getEntries()
{
    // A `.wav` may carry any WAVE codec (PCM, float, ADPCM, µ-law, MP3...);
    // Ogg files Vorbis, Opus or FLAC; the iTunes audio names AAC or ALAC;
    // video containers give their first audio stream.
    static const std::vector<Entry> entries {
        { "wav", { "wav" }, {}, { "RIFF", "RF64", "BW64" } },
        { "bwf", { "wav" }, {}, { "RIFF", "RF64", "BW64" } },
        { "rf64", { "wav" }, {}, { "RIFF", "RF64", "BW64" } },
        { "w64", { "w64" }, {}, { "riff" } },
        { "aiff", { "aiff" }, {}, { "FORM" } },
        { "aif", { "aiff" }, {}, { "FORM" } },
        { "aifc", { "aiff" }, {}, { "FORM" } },
        { "caf", { "caf" }, {}, { "caff" } },
        { "au", { "au" }, {}, { ".snd" } },
        { "snd", { "au" }, {}, { ".snd" } },
        { "flac", { "flac" }, {}, { "fLaC" } },
        { "ogg", { "ogg" }, { "vorbis", "opus", "flac" }, { "OggS" } },
        { "oga", { "ogg" }, { "vorbis", "opus", "flac" }, { "OggS" } },
        { "opus", { "ogg" }, { "opus" }, { "OggS" } },
        { "mp3", { "mp3" }, { "mp3", "mp2", "mp1" } },
        { "mp2", { "mp3" }, { "mp3", "mp2", "mp1" } },
        { "m4a", { "mov" }, { "aac", "alac" } },
        { "m4b", { "mov" }, { "aac", "alac" } },
        { "mp4", { "mov" }, {} },
        { "aac", { "aac" }, { "aac" } },
        { "3gp", { "mov" }, {} },
        { "wma", { "asf" }, {} },
        { "asf", { "asf" }, {} },
        { "wmv", { "asf" }, {} },
        { "wm", { "asf" }, {} },
        { "wv", { "wv" }, {}, { "wvpk" } },
        { "ape", { "ape" }, {}, { "MAC " } },
        { "tta", { "tta" }, {}, { "TTA1" } },
        { "mka", { "matroska" }, {}, { "\x1a\x45\xdf\xa3" } },
        { "webm", { "matroska" }, {}, { "\x1a\x45\xdf\xa3" } },
        { "ac3", { "ac3", "eac3" }, {} },
        { "dsf", { "dsf" }, { "dsd_lsbf_planar", "dsd_msbf_planar" }, { "DSD " } },
        { "dff", { "iff" }, { "dsd_msbf" }, { "FRM8" } },
        { "mod", { "libopenmpt" }, {}, {} },
        { "xm", { "libopenmpt" }, {}, { "Extended Module: " } },
        { "it", { "libopenmpt" }, {}, { "IMPM" } },
        { "s3m", { "libopenmpt" }, {}, {} },
        { "amr", { "amr" }, {}, { "#!AMR" } },
        { "awb", { "amr" }, {}, { "#!AMR-WB" } },
        { "spx", { "ogg" }, { "speex" }, { "OggS" } },
        { "sph", { "nistsphere" }, {}, { "NIST_1A" } },
        { "nist", { "nistsphere" }, {}, { "NIST_1A" } },
        { "voc", { "voc" }, {}, { "Creative" } },
        { "sf", { "ircam" }, {}, { "\x64\xa3\x01", "\x64\xa3\x02", "\x64\xa3\x03", "\x64\xa3\x04" } },
        { "ircam", { "ircam" }, {}, { "\x64\xa3\x01", "\x64\xa3\x02", "\x64\xa3\x03", "\x64\xa3\x04" } },
        { "avr", { "avr" }, {}, { "2BIT" } },
        { "pvf", { "pvf" }, {}, { "PVF" } },
        { "8svx", { "iff" }, {}, { "FORM" } },
        { "iff", { "iff" }, {}, { "FORM" } },
        { "sds", { "sds" }, {}, { "\xf0\x7e" } },
        { "mpc", { "mpc8", "mpc" }, {}, { "MPCK", "MP+" } },
        { "tak", { "tak" }, {}, { "tBaK" } },
        { "shn", { "shn" }, {}, { "ajkg" } },
        { "dts", { "dts" }, {} },
        { "thd", { "truehd" }, {} },
        { "mlp", { "mlp" }, {} },
        { "eac3", { "eac3", "ac3" }, {} },
        { "ra", { "rm" }, {}, { ".RMF", ".ra\xfd" } },
        { "rm", { "rm" }, {}, { ".RMF", ".ra\xfd" } },
        { "m4r", { "mov" }, { "aac", "alac" } },
    };

    return entries;
}

const InputFormatTable::Container* InputFormatTable::findContainer (const char* demuxerName)
{
    using H = HeardLength;
    using E = StreamEnd;
    using P = Pieces;

    // The demuxers the entries name. Elsewhere (raw AAC, ASF, Matroska, AC-3)
    // a length is only an estimate from the bit rate or an index. FFmpeg
    // declares no length for DSD, whose data chunk's size says where it
    // ends, nor for a tracker module, which is played to its song's end. Of
    // the old speech formats only NIST SPHERE's header count is kept as the
    // length; FFmpeg reckons the others' from the file's size, so a cut file
    // looks whole to it, but for a VOC file's first block of samples, which says
    // where it ends, and an 8SVX BODY chunk, which FFmpeg reads whole.
    static const Container containers[] = {
        { "wav", true, H::fromCodec, E::wavDataChunk, P::none, true, false },
        { "w64", true, H::fromCodec, E::unchecked, P::none, false, false },
        { "aiff", true, H::fromCodec, E::aiffSoundChunk, P::none, false, false },
        { "caf", true, H::fromCodec, E::unchecked, P::none, false, true },
        { "au", true, H::fromCodec, E::unchecked, P::none, false, false },
        { "flac", true, H::fromCodec, E::unchecked, P::flacFrames, false, false },
        { "ogg", true, H::granule, E::lastOggPage, P::none, false, false },
        { "mp3", true, H::fromCodec, E::unchecked, P::packets, false, false },
        { "mov", true, H::editList, E::unchecked, P::none, false, false },
        { "wv", true, H::fromCodec, E::unchecked, P::none, false, false },
        { "ape", true, H::fromCodec, E::unchecked, P::none, false, false },
        { "tta", true, H::fromCodec, E::unchecked, P::none, false, false },
        { "aac", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "asf", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "matroska", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "ac3", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "eac3", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "dsf", false, H::fromCodec, E::dsdData, P::none, false, false },
        { "iff", false, H::fromCodec, E::dsdData, P::none, false, false },
        { "libopenmpt", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "amr", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "nistsphere", true, H::fromCodec, E::unchecked, P::none, false, false },
        { "voc", false, H::fromCodec, E::vocBlocks, P::none, false, false },
        { "ircam", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "avr", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "pvf", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "sds", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "mpc8", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "mpc", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "tak", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "shn", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "dts", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "truehd", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "mlp", false, H::fromCodec, E::unchecked, P::none, false, false },
        { "rm", false, H::fromCodec, E::unchecked, P::none, false, false },
    };

    for (const auto& container : containers)
        if (av_match_name (container.demuxer, demuxerName) != 0) // a demuxer may have several names
            return &container;

    return nullptr;
}

const InputFormatTable::Entry* InputFormatTable::findForFileName (const juce::String& fileName)
{
    const auto extension = getExtension (fileName);

    if (extension.isEmpty())
        return nullptr;

    for (const auto& entry : getEntries())
        if (extension == entry.extension)
            return &entry;

    return nullptr;
}

bool InputFormatTable::allowsContainer (const Entry& entry, const char* demuxerName)
{
    for (const auto* demuxer : entry.demuxers)
        if (av_match_name (demuxer, demuxerName) != 0) // a demuxer may have several names
            return true;

    return false;
}

bool InputFormatTable::isKnownContainer (const char* demuxerName)
{
    for (const auto& entry : getEntries())
        if (allowsContainer (entry, demuxerName))
            return true;

    return false;
}

bool InputFormatTable::allowsCodec (const Entry& entry, const char* codecName)
{
    if (entry.codecs.empty())
        return true;

    for (const auto* codec : entry.codecs)
        if (std::strcmp (codec, codecName) == 0)
            return true;

    return false;
}

bool InputFormatTable::startsWithSignature (const Entry& entry, const void* data, size_t size)
{
    for (const auto* signature : entry.signatures)
    {
        const auto length = std::strlen (signature);

        if (size >= length && std::memcmp (data, signature, length) == 0)
            return true;
    }

    return false;
}

juce::String InputFormatTable::getWildcard()
{
    juce::StringArray patterns;

    for (const auto& entry : getEntries())
        patterns.add ("*." + juce::String (entry.extension));

    return patterns.joinIntoString (";");
}

bool InputFormatTable::isAcceptedFileName (const juce::String& fileName)
{
    return findForFileName (fileName) != nullptr;
}
