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
    // What a folder's walk takes and the dialogs offer; the content decides
    // what each file is read as. Video files are read for their sound.
    static const std::vector<Entry> entries {
        { "wav", { "wav" }, { "RIFF", "RF64", "BW64" } },
        { "bwf", { "wav" }, { "RIFF", "RF64", "BW64" } },
        { "rf64", { "wav" }, { "RIFF", "RF64", "BW64" } },
        { "w64", { "w64" }, { "riff" } },
        { "aiff", { "aiff" }, { "FORM" } },
        { "aif", { "aiff" }, { "FORM" } },
        { "aifc", { "aiff" }, { "FORM" } },
        { "caf", { "caf" }, { "caff" } },
        { "au", { "au" }, { ".snd" } },
        { "snd", { "au" }, { ".snd" } },
        { "flac", { "flac" }, { "fLaC" } },
        { "ogg", { "ogg" }, { "OggS" } },
        { "oga", { "ogg" }, { "OggS" } },
        { "opus", { "ogg" }, { "OggS" } },
        { "mp3", { "mp3" }, {} },
        { "mp2", { "mp3" }, {} },
        { "m4a", { "mov" }, {} },
        { "m4b", { "mov" }, {} },
        { "mp4", { "mov" }, {} },
        { "aac", { "aac" }, {} },
        { "3gp", { "mov" }, {} },
        { "wma", { "asf" }, {} },
        { "asf", { "asf" }, {} },
        { "wmv", { "asf" }, {} },
        { "wm", { "asf" }, {} },
        { "wv", { "wv" }, { "wvpk" } },
        { "ape", { "ape" }, { "MAC " } },
        { "tta", { "tta" }, { "TTA1" } },
        { "mka", { "matroska" }, { "\x1a\x45\xdf\xa3" } },
        { "webm", { "matroska" }, { "\x1a\x45\xdf\xa3" } },
        { "ac3", { "ac3", "eac3" }, {} },
        { "mkv", { "matroska" }, { "\x1a\x45\xdf\xa3" } },
        { "mov", { "mov" }, {} },
        { "m4v", { "mov" }, {} },
        { "3g2", { "mov" }, {} },
        { "avi", { "avi" }, { "RIFF" } },
        { "ts", { "mpegts" }, {} },
        { "m2ts", { "mpegts" }, {} },
        { "mts", { "mpegts" }, {} },
        { "vob", { "mpeg" }, {} },
        { "mpg", { "mpeg" }, {} },
        { "mpeg", { "mpeg" }, {} },
        { "flv", { "flv" }, { "FLV" } },
        { "ogv", { "ogg" }, { "OggS" } },
        { "mxf", { "mxf" }, { "\x06\x0e\x2b\x34" } },
        { "dv", { "dv" }, {} },
        { "dsf", { "dsf" }, { "DSD " } },
        { "dff", { "iff" }, { "FRM8" } },
        { "mod", { "libopenmpt" }, {} },
        { "xm", { "libopenmpt" }, { "Extended Module: " } },
        { "it", { "libopenmpt" }, { "IMPM" } },
        { "s3m", { "libopenmpt" }, {} },
        { "amr", { "amr" }, { "#!AMR" } },
        { "awb", { "amr" }, { "#!AMR-WB" } },
        { "spx", { "ogg" }, { "OggS" } },
        { "sph", { "nistsphere" }, { "NIST_1A" } },
        { "nist", { "nistsphere" }, { "NIST_1A" } },
        { "voc", { "voc" }, { "Creative" } },
        { "sf", { "ircam" }, { "\x64\xa3\x01", "\x64\xa3\x02", "\x64\xa3\x03", "\x64\xa3\x04" } },
        { "ircam", { "ircam" }, { "\x64\xa3\x01", "\x64\xa3\x02", "\x64\xa3\x03", "\x64\xa3\x04" } },
        { "avr", { "avr" }, { "2BIT" } },
        { "pvf", { "pvf" }, { "PVF" } },
        { "8svx", { "iff" }, { "FORM" } },
        { "iff", { "iff" }, { "FORM" } },
        { "sds", { "sds" }, { "\xf0\x7e" } },
        { "mpc", { "mpc8", "mpc" }, { "MPCK", "MP+" } },
        { "tak", { "tak" }, { "tBaK" } },
        { "shn", { "shn" }, { "ajkg" } },
        { "dts", { "dts" }, {} },
        { "thd", { "truehd" }, {} },
        { "mlp", { "mlp" }, {} },
        { "eac3", { "eac3", "ac3" }, {} },
        { "ra", { "rm" }, { ".RMF", ".ra\xfd" } },
        { "rm", { "rm" }, { ".RMF", ".ra\xfd" } },
        { "m4r", { "mov" }, {} },
    };

    return entries;
}

const InputFormatTable::Container* InputFormatTable::findContainer (const char* demuxerName)
{
    using H = HeardLength;
    using E = StreamEnd;
    using P = Pieces;

    // The containers the program reads, and no other demuxer: FFmpeg's
    // probe also finds playlists, subtitles, images and text, whose
    // demuxers would open other files or read no sound. A container named
    // alone has the safe default: its length is only a claim (an estimate
    // from the bit rate or an index), the frames decoded are counted.
    // FFmpeg declares no length for DSD, whose data chunk's size says where
    // it ends, nor for a tracker module, which is played to its song's end.
    // Of the old speech formats only NIST SPHERE's header count is kept as
    // the length; FFmpeg reckons the others' from the file's size, so a cut
    // file looks whole to it, but for a VOC file's first block of samples,
    // which says where it ends, and an 8SVX BODY chunk, which FFmpeg reads
    // whole.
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
        { "aac" },
        { "asf" },
        { "matroska" },
        { "ac3" },
        { "eac3" },
        { "avi" },
        { "mpegts" },
        { "mpeg" },
        { "flv" },
        { "mxf" },
        { "dv" },
        { "dsf", false, H::fromCodec, E::dsdData, P::none, false, false },
        { "iff", false, H::fromCodec, E::dsdData, P::none, false, false },
        { "libopenmpt" },
        { "amr" },
        { "nistsphere", true, H::fromCodec, E::unchecked, P::none, false, false },
        { "voc", false, H::fromCodec, E::vocBlocks, P::none, false, false },
        { "ircam" },
        { "avr" },
        { "pvf" },
        { "sds" },
        { "mpc8" },
        { "mpc" },
        { "tak" },
        { "shn" },
        { "dts" },
        { "truehd" },
        { "mlp" },
        { "rm" },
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

    // The extension is already lower case, so the table's must be too. The first match wins, and a
    // second entry for the same extension would never be reached.
    for (const auto& entry : getEntries())
        if (extension == entry.extension)
            return &entry;

    return nullptr;
}

bool InputFormatTable::startsWithSignature (const Entry& entry, const void* data, size_t size)
{
    for (const auto* signature : entry.signatures)
    {
        // The length comes from strlen, so a signature cannot contain a zero byte.
        const auto length = std::strlen (signature);

        // The size test keeps memcmp within the bytes given: three bytes read can never match
        // "RIFF". Case counts, which keeps the "riff" of w64 apart from the "RIFF" of wav.
        if (size >= length && std::memcmp (data, signature, length) == 0)
            return true;
    }

    return false;
}

juce::String InputFormatTable::getWildcard()
{
    juce::StringArray patterns;

    // Patterns follow the table's order, so a new entry shows up here without further change.
    for (const auto& entry : getEntries())
        patterns.add ("*." + juce::String (entry.extension));

    return patterns.joinIntoString (";");
}

bool InputFormatTable::isAcceptedFileName (const juce::String& fileName)
{
    // Goes by the name alone, through the same lookup that yields the entry, so an accepted name
    // has an entry to check its content against.
    return findForFileName (fileName) != nullptr;
}
