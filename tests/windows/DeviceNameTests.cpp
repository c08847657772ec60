/*
 * Checks that Windows device names, a device path and a folder are refused as not being regular
 * files, first by RegularFileStream::open and then through convertToWav. An ordinary file and a
 * missing one serve as contrasts, so a blanket refusal would fail.
 */
#include "ConvertToWav.h"
#include "RegularFileStream.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

// A device name opens the device in any folder, and a read from one can
// wait for ever: such inputs are refused before anything is read.
TEST (WindowsDevices, ReservedNamesAreNeverOpened)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("in.wav");
    ASSERT_TRUE (file.replaceWithText ("audio"));
    EXPECT_EQ (RegularFileStream::open (file).refusal, RegularFileStream::Refusal::none);

    // No such files are made in the folder, so notRegularFile instead of noSuchFile shows that the
    // name is taken as a device, in either case and with or without an extension.
    for (const auto* name : { "NUL", "nul.wav", "AUX.mp3", "com1.flac", "CON", "PRN", "LPT1.ogg", "CONIN$" })
    {
        const auto opened = RegularFileStream::open (folder.getChildFile (name));
        EXPECT_EQ (opened.refusal, RegularFileStream::Refusal::notRegularFile) << name;
        EXPECT_EQ (opened.stream, nullptr) << name;
    }

    EXPECT_EQ (RegularFileStream::open (juce::File ("\\\\.\\NUL")).refusal, RegularFileStream::Refusal::notRegularFile);
    EXPECT_EQ (RegularFileStream::open (folder.get()).refusal, RegularFileStream::Refusal::notRegularFile);
    EXPECT_EQ (RegularFileStream::open (folder.getChildFile ("missing.wav")).refusal, RegularFileStream::Refusal::noSuchFile);
}

TEST (WindowsDevices, AConversionOfADeviceSaysSo)
{
    TemporaryFolder folder;
    juce::AudioFormatManager formats;

    for (const auto* name : { "NUL.wav", "aux.mp3", "COM1.flac" })
    {
        const auto input = folder.getChildFile (name).getFullPathName();
        const auto result = convertToWav (formats, input, folder.getChildFile ("out.wav").getFullPathName(), 44100.0f, 16, 2);
        EXPECT_EQ (result.outcome, ConversionOutcome::notRegularFile) << name;
    }

    // The refusal must also leave no output behind.
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}
