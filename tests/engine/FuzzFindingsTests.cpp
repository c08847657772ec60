// Inputs the fuzzer found (fuzz/ConvertFuzzer.cpp) that made JUCE's readers
// misbehave, kept as they were found. Each must be refused with a reason,
// leaving nothing behind.
#include "CraftedInputs.h"

#include <cstring>
#include <optional>

using namespace CraftedInputs;

namespace
{
using Chunks = std::vector<std::pair<const char*, juce::MemoryBlock>>;

/** Integers of the given widths in bytes, most significant byte first or last. */
juce::MemoryBlock pack (std::initializer_list<std::pair<juce::int64, int>> fields, bool mostSignificantFirst)
{
    juce::MemoryOutputStream out;
    for (const auto& [value, numBytes] : fields)
        for (int i = 0; i < numBytes; ++i)
            out.writeByte ((char) ((value >> (8 * (mostSignificantFirst ? numBytes - 1 - i : i))) & 0xff));
    return out.getMemoryBlock();
}

juce::MemoryBlock bigEndian (std::initializer_list<std::pair<juce::int64, int>> fields) { return pack (fields, true); }
juce::MemoryBlock littleEndian (std::initializer_list<std::pair<juce::int64, int>> fields) { return pack (fields, false); }

/** A RIFF or IFF container: its id, a size field, the form type and the
    chunks, odd-sized ones padded. The size field is the size of what
    follows it plus `sizeAdjustment`, or `fixedSize` when given. */
juce::MemoryBlock makeChunkFile (const char* container, const char* formType, const Chunks& chunks, bool isBigEndian, int sizeAdjustment, std::optional<juce::int64> fixedSize = {})
{
    juce::MemoryOutputStream body;
    body.write (formType, 4);
    for (const auto& [name, bytes] : chunks)
    {
        body.write (name, 4);
        body << pack ({ { (juce::int64) bytes.getSize(), 4 } }, isBigEndian);
        body << bytes;
        if ((bytes.getSize() & 1) != 0)
            body.writeByte (0);
    }

    juce::MemoryOutputStream file;
    file.write (container, 4);
    file << pack ({ { fixedSize.value_or ((juce::int64) body.getDataSize() + sizeAdjustment), 4 } }, isBigEndian);
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

juce::MemoryBlock makeAiff (const Chunks& chunks, int formSizeAdjustment = 0)
{
    return makeChunkFile ("FORM", "AIFF", chunks, true, formSizeAdjustment);
}

/** RF64 files get the placeholder size JUCE ignores. */
juce::MemoryBlock makeWav (const Chunks& chunks, const char* kind = "RIFF", int riffSizeAdjustment = 0)
{
    const bool isRf64 = std::strcmp (kind, "RF64") == 0;
    return makeChunkFile (kind, "WAVE", chunks, false, riffSizeAdjustment, isRf64 ? std::optional<juce::int64> (0xffffffff) : std::nullopt);
}
} // namespace

TEST (FuzzFindings, AreRefusedWithAReason)
{
    // A WAV file whose chunk after the sound claims 2 GB: JUCE's reader
    // would allocate all of it.
    const auto hugeChunk = fromBase64 ("UklGRigBAABXQVZFSlVOSzQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAZm10IBAAAAABAAIAQB8AAIA+AAACAAgAZGF0YZYAAACAtYC1gLWAtoC2gLaBtoG2graCt4O3g7eEuIW4hriHuYi5ibqKuou7jE40anVjZTE1RmxhY0F1ZGlvRm9ybWF0u428j7yQvZK9k72Vvpa+mL6av5u/nb+fv6G/or8ApL+mv6i/qr+svq2+r72xvLO8tLu2ube4ube6tbuzvLG9r76tv6u/qL+lv6K/n7+cv5i+lb2RvI1JTlNUuoq4hbaBAAAAAAAAAAAAAKH/////////HmSdYJlclFiQNAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAZm10IBAAVItRhk2BSnxId0VyQ2xCZ0FiQF5AWUBVQFFBTUNKRUdIREtCT0FTQFdAXEBiQWg=");

    // An MPEG Layer I frame holding a Layer III frame with intensity stereo
    // in its data: JUCE's MP3 decoder found and decoded the inner one, out
    // of its buffers, whatever the file was named.
    const auto hiddenFrame = fromBase64 ("//9JVv/zU1NORAcA/EcAAAD8AGxPZ2dTZkxhbGxsbENsT2xORUdHR0dHAAAAAAA12gAINd8AIDXsAEk2AgCDNiEAzDZIASY2dwGRNiYv+iL3P/8kU1T/////LP91ZQAAAABm/v9HR0MAAIAAAAAAAAAAAAAAAEdHRwAAAAAAAAAAAAAAAAAAAAABAAAAJQAAAAAAAP/7AK8CDDbGxsbGxsbGxsbGxomJxomJiYmJiYmJRwAgwMGoR0dHR0VHR0dJ");
    const auto hiddenFrameToo = fromBase64 ("//wzmi8AcmVuY2UgbGliRkxBQyAxLjQuMjIyMiAxMjEwMgAAAAD/+Hnn/wFmbDMyAAAIAAGEAAGECMRC8AAAWGluZ2ZSS0FNK5nZQWRzMjj/+yhTZ09nmh+ZZXJlAQAAAWxpYkZMQUMgLi40MTIgMjAyMjEwMjIIAAAA//h5GAABK8JKAABmbwAgSQAggwDMtCE87zzvlnjm7chSggrEQvAQAAEsN0GJLSnwdf//AGAAAEH/LlJN");

    // A first frame with the reserved emphasis, which JUCE's decoder skips
    // as junk, hunting on for a frame in its data: there, one with
    // intensity stereo.
    auto reservedEmphasis = mp3Frames (3);
    static_cast<uint8_t*> (reservedEmphasis.getData())[3] = 0x02;
    const uint8_t intensityStereo[] = { 0xff, 0xfb, 0x90, 0x50 };
    reservedEmphasis.copyFrom (intensityStereo, 100, sizeof (intensityStereo));

    // Tags around the frames: JUCE's decoder skips a leading ID3v2 tag
    // only when its size field is well formed, and hunts through the rest,
    // an ID3v1 tag at the end included.
    const auto withTags = [&intensityStereo] (uint8_t id3SizeHighByte, bool hideFrameInId3, bool hideFrameInId3v1)
    {
        juce::MemoryBlock bytes ("ID3\x04\0\0\0\0\0\x14", 10);
        bytes[6] = (char) id3SizeHighByte;
        juce::MemoryBlock id3Body (20, true), id3v1 (128, true);
        if (hideFrameInId3)
            id3Body.copyFrom (intensityStereo, 4, sizeof (intensityStereo));
        id3v1.copyFrom ("TAG", 0, 3);
        if (hideFrameInId3v1)
            id3v1.copyFrom (intensityStereo, 30, sizeof (intensityStereo));
        bytes.append (id3Body.getData(), id3Body.getSize());
        bytes.append (mp3Frames (3).getData(), 3 * 417);
        bytes.append (id3v1.getData(), id3v1.getSize());
        return bytes;
    };

    const std::vector<Case> cases = {
        { "huge-chunk.wav", hugeChunk, ConversionOutcome::damagedInput },
        { "reserved-emphasis.mp3", reservedEmphasis, ConversionOutcome::cannotRead },
        { "tags.mp3", withTags (0, true, false), ConversionOutcome::written },
        { "malformed-id3-size.mp3", withTags (0x80, true, false), ConversionOutcome::cannotRead },
        { "frame-in-id3v1.mp3", withTags (0, false, true), ConversionOutcome::damagedInput },
        { "hidden-frame.aiff", hiddenFrame, ConversionOutcome::cannotRead },
        { "hidden-frame.mp3", hiddenFrame, ConversionOutcome::cannotRead },
        { "hidden-frame.flac", hiddenFrameToo, ConversionOutcome::cannotRead },
    // Only files named as MP3 are offered to JUCE's MP3 decoder at all;
    // where the system reads MP3 instead, it is just the wrong content.
#if JUCE_USE_MP3AUDIOFORMAT
        { "frames.wav", mp3Frames (20), ConversionOutcome::cannotRead },
#else
        { "frames.wav", mp3Frames (20), ConversionOutcome::contentMismatch },
#endif
        { "frames.mp3", mp3Frames (20), ConversionOutcome::written },
    };

    expectOutcomes (cases);
}

TEST (FuzzFindings, AiffHeadersAreReadAsJucesReaderReadsThem)
{
    // 100 frames of 16-bit mono at 22050 Hz (the rate as an 80-bit float).
    auto comm = bigEndian ({ { 1, 2 }, { 100, 4 }, { 16, 2 } });
    comm.append ("\x40\x0d\xac\x44\0\0\0\0\0\0", 10);
    auto ssnd = bigEndian ({ { 0, 4 }, { 0, 4 } });
    for (int i = 0; i < 100; ++i)
        ssnd.append (bigEndian ({ { (int) (8000 * std::sin (i * 0.3)), 2 } }).getData(), 2);

    const juce::MemoryBlock oddName ("Take1", 5);
    // Two markers, "A" and "Intro", each a Pascal string padded to even.
    auto markers = bigEndian ({ { 2, 2 }, { 1, 2 }, { 0, 4 }, { 1, 1 } });
    markers.append ("A", 1);
    markers.append (bigEndian ({ { 2, 2 }, { 50, 4 }, { 5, 1 } }).getData(), 7);
    markers.append ("Intro\0", 6);
    // Counts far beyond what the chunk holds: JUCE would store 65535
    // entries of nothing, taking seconds and hundreds of megabytes.
    const auto manyMarkers = bigEndian ({ { 0xffff, 2 }, { 1, 2 }, { 0, 4 }, { 0, 2 } });
    const auto manyComments = bigEndian ({ { 0xffff, 2 }, { 0, 4 }, { 0, 2 }, { 0, 2 } });
    // A second COMM after the sound, promising more frames than it holds.
    auto lateComm = comm;
    lateComm[5] = (char) 200;

    const std::vector<Case> cases = {
        { "plain.aiff", makeAiff ({ { "COMM", comm }, { "SSND", ssnd } }), ConversionOutcome::written },
        { "odd-chunk.aiff", makeAiff ({ { "NAME", oddName }, { "COMM", comm }, { "SSND", ssnd } }), ConversionOutcome::written },
        { "markers.aiff", makeAiff ({ { "COMM", comm }, { "SSND", ssnd }, { "MARK", markers } }), ConversionOutcome::written },
        { "many-markers.aiff", makeAiff ({ { "COMM", comm }, { "SSND", ssnd }, { "MARK", manyMarkers } }), ConversionOutcome::damagedInput },
        { "many-comments.aiff", makeAiff ({ { "COMM", comm }, { "COMT", manyComments }, { "SSND", ssnd } }), ConversionOutcome::damagedInput },
        // The reader stops at the FORM's end, before the sound.
        { "short-form.aiff", makeAiff ({ { "COMM", comm }, { "SSND", ssnd } }, -(int) ssnd.getSize() - 8), ConversionOutcome::damagedInput },
        { "comm-after-sound.aiff", makeAiff ({ { "SSND", ssnd }, { "COMM", comm } }), ConversionOutcome::written },
        { "late-comm.aiff", makeAiff ({ { "COMM", comm }, { "SSND", ssnd }, { "COMM", lateComm } }), ConversionOutcome::damagedInput },
    };

    expectOutcomes (cases, 1, 100);
}

TEST (FuzzFindings, WavHeadersAreReadAsJucesReaderReadsThem)
{
    // 100 frames of 16-bit mono at 22050 Hz.
    const auto fmt = littleEndian ({ { 1, 2 }, { 1, 2 }, { 22050, 4 }, { 44100, 4 }, { 2, 2 }, { 16, 2 } });
    juce::MemoryBlock samples;
    for (int i = 0; i < 100; ++i)
        samples.append (littleEndian ({ { (juce::int64) (8000 * std::sin (i * 0.3)), 2 } }).getData(), 2);

    // WAVE_FORMAT_EXTENSIBLE, 16-bit PCM with the given channel mask.
    const auto extensible = [] (int numChannels, juce::int64 mask)
    {
        auto bytes = littleEndian ({ { 0xfffe, 2 }, { numChannels, 2 }, { 22050, 4 }, { 44100 * numChannels, 4 }, { 2 * numChannels, 2 }, { 16, 2 }, { 22, 2 }, { 16, 2 }, { mask, 4 } });
        bytes.append ("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16); // PCM
        return bytes;
    };
    const auto silence = [] (int numChannels)
    {
        juce::MemoryBlock bytes;
        bytes.setSize ((size_t) (100 * 2 * numChannels), true);
        return bytes;
    };

    // RF64: the ds64 chunk (RIFF size, data size, sample count, no table)
    // comes first and stands for the data chunk's size.
    const auto ds64 = littleEndian ({ { 4 + 8 + 28 + 8 + 16 + 8 + 200, 8 }, { 200, 8 }, { 100, 8 }, { 0, 4 } });
    const auto rf64 = [&]
    {
        auto file = makeWav ({ { "ds64", ds64 }, { "fmt ", fmt }, { "data", samples } }, "RF64");
        for (int i = 0; i < 4; ++i)
            file[12 + 8 + 28 + 8 + 16 + 4 + i] = 0xff; // data size: -1, see ds64
        return file;
    };

    const std::vector<Case> cases = {
        { "plain.wav", makeWav ({ { "fmt ", fmt }, { "data", samples } }), ConversionOutcome::written },
        { "rf64.wav", rf64(), ConversionOutcome::written },
        { "rf64-ds64-late.wav", makeWav ({ { "fmt ", fmt }, { "ds64", ds64 }, { "data", samples } }, "RF64"), ConversionOutcome::damagedInput },
        // JUCE's reader stops at an empty chunk it does not know, and at
        // the RIFF's end: it would give no sound, and we would write none.
        { "empty-chunk.wav", makeWav ({ { "fmt ", fmt }, { "JUNK", {} }, { "data", samples } }), ConversionOutcome::damagedInput },
        { "short-riff.wav", makeWav ({ { "fmt ", fmt }, { "data", samples } }, "RIFF", -208), ConversionOutcome::damagedInput },
        { "quad.wav", makeWav ({ { "fmt ", extensible (4, 0x33) }, { "data", silence (4) } }), ConversionOutcome::written },
        // 131 channels, 2 of them named: JUCE cannot number 129 unnamed ones.
        { "many-channels.wav", makeWav ({ { "fmt ", extensible (131, 0x3) }, { "data", silence (131) } }), ConversionOutcome::cannotRead },
        // Found by the fuzzer: an RF64 file whose ds64 data size leads JUCE's
        // reader to a cue chunk claiming 1.6 GB, with as many cue points
        // as fit in it.
        { "cue-bomb.wav", fromBase64 ("UkY2NCgBAABXQVZFZHM2NDQAAAAAAAAAAIAAALsAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAlAAAARkYoAAAAUksAAAAAAAAAZm10IBAAAAABAAIAQB8FAIA+AAACAAgAZGF0YcgAAAC1gIC1gLWAtoC2gLaBtoG2AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA/////wdJRDMABCAAAAAASUQzAAQvAAAAAElEMwBj/WRhYSX/////////////////////////////////AAAAAGZtdCABUklGRigBAGVXQVZFAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAGZtdCAQAAAAAQACAEAfAACAPgAAAgAIAGN1ZSBkYXRhyAAAZmFjdLaCH7c="), ConversionOutcome::damagedInput },
    };

    expectOutcomes (cases, 2, 100); // stereo: not the inputs' own form
}
