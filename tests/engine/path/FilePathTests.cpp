/*
 * Checks that paths survive as raw bytes whatever their encoding. Bytes enter through fromBytes
 * and must come back unchanged from getBytes, while text is made from them in two ways: a lossy
 * form for showing, and an entry form that EntryPath::toPath turns back into the same bytes. The
 * other tests cut parents and names out of such bytes and escape control characters for display.
 */
#include "DisplayText.h"
#include "EntryPath.h"
#include "FilePath.h"
#include "FileUri.h"

#include <gtest/gtest.h>

namespace
{
// The literals hold UTF-8 beyond ASCII, which juce::String's plain char constructor does not
// accept, so they are decoded explicitly.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}
} // namespace

TEST (FilePath, BytesThatAreNoTextAreShownAsReplacementCharacters)
{
    struct Case
    {
        std::string bytes;
        const char* shown; // UTF-8
        bool isText;
    };

    // Each byte that belongs to no valid sequence gets a replacement character of its own, and
    // valid bytes after it are kept: 83 65 shows as U+FFFD and "e", and the cut-off pair E2 82 as
    // two U+FFFD, not one.
    const Case cases[] = {
        { "/music/caf\xc3\xa9 \xe9\x9f\xb3.flac", "/music/caf\xc3\xa9 \xe9\x9f\xb3.flac", true },
        { "Voil\xe0 - une chanson\x85.flac", "Voil\xef\xbf\xbd - une chanson\xef\xbf\xbd.flac", false }, // CP1252
        { "\x83\x65\x83\x58\x83\x67.wav", "\xef\xbf\xbd\x65\xef\xbf\xbd\x58\xef\xbf\xbd\x67.wav", false }, // Shift-JIS
        { "\x80", "\xef\xbf\xbd", false }, // a lone continuation byte
        { "a\xc3", "a\xef\xbf\xbd", false }, // cut short at the end
        { "\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd", false },
        { "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", false }, // an overlong slash
        { "\xe0\x80\xaf", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false },
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false }, // a surrogate
        { "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false }, // past U+10FFFF
        { "\xf0\x9f\x8e\xb5", "\xf0\x9f\x8e\xb5", true },
        { "\xf8\x88\x80\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd", false },
        { "", "", true },
    };

    for (const auto& c : cases)
    {
        const auto path = FilePath::fromBytes (c.bytes);
        EXPECT_EQ (path.toDisplayText(), utf8 (c.shown)) << c.shown;
        EXPECT_EQ (path.isText(), c.isText) << c.shown;
        EXPECT_EQ (path.getBytes(), c.bytes) << c.shown;
    }
}

#if ! JUCE_WINDOWS
TEST (FilePath, EveryPathTravelsAsTextAndComesBackAsTheSameBytes)
{
    std::vector<std::string> paths {
        "/music/plain name.flac",
        "/music/caf\xc3\xa9.flac",
        "/music/Voil\xe0 - une chanson\x85.flac",
        "/d\xf0/x.flac",
        "/100%25 and %E9.wav", // looks encoded, is not
        "/a\nb\tc.wav",
    };

    // One name with 254 different bytes. Zero is left out because it ends a POSIX path, and the
    // slash because it would split the name. Holding both a newline and invalid UTF-8, it has to
    // travel as a URI.
    std::string everyByte = "/";

    for (int byte = 1; byte < 256; ++byte)
        if (byte != '/')
            everyByte += (char) byte;

    paths.push_back (everyByte);

    for (const auto& bytes : paths)
    {
        const auto path = FilePath::fromBytes (bytes);
        const auto entry = path.toEntryText();

        // "/100%25 and %E9.wav" is the trap here: it travels as plain text, so toPath must not
        // decode its percent signs.
        EXPECT_EQ (EntryPath::toPath (entry).getBytes(), bytes) << entry;

        // Text on one line stays itself; only the rest becomes a URI, of
        // ASCII alone.
        if (path.isText() && bytes.find ('\n') == std::string::npos)
            EXPECT_EQ (entry.toStdString(), bytes);
        else
            EXPECT_TRUE (entry.startsWith ("file:///") && entry.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789%/-._~:")) << entry;
    }

    EXPECT_EQ (FilePath::fromBytes ("/m/\xe9.flac").toEntryText(), "file:///m/%E9.flac");
    // %00 would decode to a zero byte, which no path can hold. The next URI names a host, so it
    // does not point at a local file.
    EXPECT_FALSE (FileUri::decode ("file:///m/a%00.flac").has_value());
    EXPECT_FALSE (FileUri::decode ("file://elsewhere/m/a.flac").has_value());
}

TEST (FilePath, NamePartsAreCutAtSeparatorsWhateverTheBytes)
{
    struct Case
    {
        std::string path, parent, name, withSuffix;
    };

    // withSuffix drops what follows the last dot of the name, dot included, and adds no extension:
    // "x.y.flac" gives "x.y_S", and ".flac" leaves just "_S". A trailing slash is ignored, and the
    // root is its own parent with an empty name.
    const Case cases[] = {
        { "/m/\xe9.flac", "/m", "\xe9.flac", "/m/\xe9_S" },
        { "/d\xf0/x.y.flac", "/d\xf0", "x.y.flac", "/d\xf0/x.y_S" },
        { "/d.\xf0/x", "/d.\xf0", "x", "/d.\xf0/x_S" }, // a dot in a folder's name is no extension
        { "/m/.flac", "/m", ".flac", "/m/_S" },
        { "/m/a/", "/m", "a", "/m/a_S" },
        { "/x", "/", "x", "/x_S" },
        { "/", "/", "", "/_S" },
    };

    for (const auto& c : cases)
    {
        const auto path = FilePath::fromBytes (c.path);
        EXPECT_EQ (path.getParent().getBytes(), c.parent) << c.path;
        EXPECT_EQ (path.getFileName(), c.name) << c.path;
        EXPECT_EQ (path.withSuffix ("_S").getBytes(), c.withSuffix) << c.path;
    }

    EXPECT_EQ (FilePath::fromBytes ("/d\xf0").getChild ("a\xe9").getBytes(), "/d\xf0/a\xe9");
    EXPECT_TRUE (FilePath::fromBytes ("/d\xf0/a").isInside (FilePath::fromBytes ("/d\xf0")));
    // The folder's bytes are a prefix of this path too, but the match must end at a separator. A
    // folder does not count as inside itself either.
    EXPECT_FALSE (FilePath::fromBytes ("/d\xf0x/a").isInside (FilePath::fromBytes ("/d\xf0")));
    EXPECT_FALSE (FilePath::fromBytes ("/d\xf0").isInside (FilePath::fromBytes ("/d\xf0")));
}
#endif

#if JUCE_WINDOWS
TEST (FilePath, WindowsPathsWithALoneSurrogateTravelAsTextAndComeBack)
{
    // WTF-8: the UTF-16 unit D800 alone.
    for (const std::string bytes : { "C:\\m\\a\xed\xa0\x80.wav", "\\\\server\\share\\\xed\xa0\x80.wav", "\\m\\\xed\xa0\x80.wav" })
    {
        const auto path = FilePath::fromBytes (bytes);
        // Not valid text, yet still a name Windows can hold, since it does not require UTF-16
        // units to be paired. The three paths cover a drive, a network share and a root without a
        // drive.
        EXPECT_FALSE (path.isText());
        EXPECT_TRUE (path.isSystemText());
        EXPECT_EQ (EntryPath::toPath (path.toEntryText()).getBytes(), bytes) << path.toEntryText();
        EXPECT_TRUE (path.getFileNameForDisplay().contains (juce::String::fromUTF8 ("\xef\xbf\xbd")));
    }
}
#endif

TEST (DisplayText, ControlCharactersAreShownEscapedOnOneLine)
{
    struct Case
    {
        const char* text; // UTF-8
        const char* shown;
    };

    const Case cases[] = {
        { "/m/plain.flac", "/m/plain.flac" },
        { "/m/fake\n/m/x.flac    =>    /m/x_44100_16_2.wav", "/m/fake\\n/m/x.flac    =>    /m/x_44100_16_2.wav" },
        { "a\r\tb", "a\\r\\tb" },
        { "\x1b[2Jgone", "\\x1B[2Jgone" },
        { "del\x7f", "del\\x7F" },
        { "nel\xc2\x85", "nel\\u0085" },
        { "ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u2028ps\\u2029" },
        { "back\\slash \xe2\x80\xa6 \xef\xbf\xbd", "back\\slash \xe2\x80\xa6 \xef\xbf\xbd" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (DisplayText::escapeControls (utf8 (c.text)), utf8 (c.shown)) << c.shown;
        // Controls are expected exactly where escaping changes the text, so the table needs no
        // extra column.
        EXPECT_EQ (DisplayText::hasControls (utf8 (c.text)), std::string (c.text) != c.shown) << c.shown;
    }
}
