// FLAC frames are checked by our own CRC before FFmpeg decodes them: it
// must agree with FFmpeg's everywhere, and a damaged frame must still fail
// the file, wherever it is and whatever follows it.
#include "AudioFormats.h"
#include "ConvertToWav.h"
#include "FlacFrameCrc.h"
#include "TemporaryFolder.h"
#include "TestPrinters.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <numeric>

extern "C"
{
#include <libavutil/crc.h>
}

TEST (FlacFrameCrc, AgreesWithFfmpegForEveryLengthAndStart)
{
    juce::Random random (11);
    std::vector<std::uint8_t> data (5000);
    for (auto& byte : data)
        byte = (std::uint8_t) random.nextInt (256);

    const auto* table = av_crc_get_table (AV_CRC_16_ANSI);

    // FFmpeg keeps this register with its bytes swapped.
    const auto swapped = [] (unsigned value)
    { return (std::uint16_t) (((value & 0xff) << 8) | ((value >> 8) & 0xff)); };

    // Both ways, where this processor has both: every length up to where
    // blocks of 64 bytes are folded and a few beyond, from unaligned starts.
    std::vector<size_t> sizes (300);
    std::iota (sizes.begin(), sizes.end(), 0);
    sizes.insert (sizes.end(), { 1023, 1024, 1025, 4095, 4999 - 15 });

    for (const bool multiply : { false, true })
    {
        if (multiply && ! FlacFrameCrc::canMultiply())
            continue;

        const auto crc = multiply ? &FlacFrameCrc::computeByMultiplication : &FlacFrameCrc::computeByTables;

        for (const size_t offset : { 0, 1, 7, 15 })
            for (const auto size : sizes)
                for (const std::uint16_t start : { 0, 1, 0x8005, 0xffff })
                    ASSERT_EQ (crc (data.data() + offset, size, start), swapped (av_crc (table, swapped (start), data.data() + offset, size)))
                        << (multiply ? "multiplying" : "by tables") << ", " << size << " bytes at " << offset << " from " << start;
    }

    // A frame that carries its CRC comes out 0, and so does it followed by
    // zeros; one changed bit does not.
    const auto crc = FlacFrameCrc::compute (data.data(), 1000);
    data[1000] = (std::uint8_t) (crc >> 8);
    data[1001] = (std::uint8_t) (crc & 0xff);
    std::fill (data.begin() + 1002, data.begin() + 1100, 0);
    EXPECT_EQ (FlacFrameCrc::compute (data.data(), 1002), 0);
    EXPECT_EQ (FlacFrameCrc::compute (data.data(), 1100), 0);
    data[500] ^= 4;
    EXPECT_NE (FlacFrameCrc::compute (data.data(), 1100), 0);
}

TEST (FlacFrameCrc, DamageAnywhereFailsTheFile)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);

    const auto original = folder.getChildFile ("original.flac");
    juce::FlacAudioFormat flac;
    ASSERT_TRUE (TestSignals::writeIntegers (flac, original, TestSignals::randomIntegers (2, 40000, 16, 5), 44100, 16));
    const auto bytes = TestSignals::loadBytes (original);

    juce::MemoryBlock tag (128);
    tag.fillWith (' ');
    tag.copyFrom ("TAGtitle", 0, 8);

    struct Case
    {
        const char* what;
        size_t flipAt; // 0: none
        const juce::MemoryBlock* appended;
        ConversionOutcome outcome;
    };

    const Case cases[] = {
        { "a byte changed early", bytes.getSize() / 5, nullptr, ConversionOutcome::damagedInput },
        { "a byte changed in the middle", bytes.getSize() / 2, nullptr, ConversionOutcome::damagedInput },
        { "a byte changed in the last frame", bytes.getSize() - 40, nullptr, ConversionOutcome::damagedInput },
        { "no change", 0, nullptr, ConversionOutcome::written },
        { "a byte changed, then a tag", bytes.getSize() / 2, &tag, ConversionOutcome::damagedInput },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryBlock changed (bytes);

        if (c.flipAt > 0)
            static_cast<uint8_t*> (changed.getData())[c.flipAt] ^= 0x10;

        if (c.appended != nullptr)
            changed.append (c.appended->getData(), c.appended->getSize());

        const auto input = folder.getChildFile ("changed.flac");
        const auto output = folder.getChildFile ("changed_44100_16_2.wav");
        ASSERT_TRUE (TestSignals::saveBytes (input, changed.getData(), changed.getSize()));

        const auto result = convertToWav (formats, input.getFullPathName(), output.getFullPathName(), 44100.0f, 16, 2);
        EXPECT_EQ (result.outcome, c.outcome);

        if (c.outcome == ConversionOutcome::written)
            EXPECT_EQ (output.getSize(), 44 + 40000 * 4) << "every frame, nothing more";

        output.deleteFile();
    }
}
