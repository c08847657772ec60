#include "FontResolver.h"
#include "Localisation.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Characters of Chinese paths, Simplified and Traditional ones among them.
const juce::String chinese (juce::CharPointer_UTF8 ("音乐開始开始"));

// What a typeface draws for each character: a glyph of its own with an
// outline, not the missing glyph (0 for DirectWrite, 0xffff for GDI).
void expectChineseGlyphs (juce::Typeface& typeface)
{
    SCOPED_TRACE (typeface.getName().toStdString());

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (chinese, glyphs, offsets);
    ASSERT_EQ (glyphs.size(), chinese.length());

    for (auto glyph : glyphs)
    {
        EXPECT_GT (glyph, 0);
        EXPECT_NE (glyph, 0xffff);

        juce::Path outline;
        EXPECT_TRUE (typeface.getOutlineForGlyph (glyph, outline));
        EXPECT_FALSE (outline.isEmpty()) << glyph;
    }

    // 開 and 开 are different characters with different glyphs.
    EXPECT_NE (glyphs[2], glyphs[4]);
    EXPECT_GT (offsets.getLast(), offsets.getFirst());
}
} // namespace

// Run once per session language (see CMakeLists.txt). Wine has no SimSun,
// and an English Windows may lack it too.
TEST (WindowsFonts, TheDefaultFaceDrawsChinese)
{
    const auto tag = getDisplayLanguageTag();
    const auto face = FontResolver::findInstalledFace ("SimSun", tag);
    ASSERT_TRUE (face.isNotEmpty());

    juce::LookAndFeel_V4 lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    initialiseLocalisation();

    for (auto style : { juce::Font::plain, juce::Font::bold })
    {
        auto typeface = lookAndFeel.getTypefaceForFont (juce::Font (15.0f, style));
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), face);
        expectChineseGlyphs (*typeface);
    }

    // Latin text still has its width.
    EXPECT_GT (juce::Font (15.0f).getStringWidthFloat ("Sample Rate:"), 40.0f);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

// A face that is there is kept; one that is not gives way to one that is.
TEST (WindowsFonts, AnInstalledFaceIsKeptAMissingOneReplaced)
{
    const auto tag = getDisplayLanguageTag();
    const auto chosen = FontResolver::findInstalledFace ("No Such Face Sondrel", tag);
    EXPECT_NE (chosen, "No Such Face Sondrel");
    EXPECT_EQ (FontResolver::findInstalledFace (chosen, tag), chosen);

    auto typeface = juce::Typeface::createSystemTypefaceFor (juce::Font (chosen, 15.0f, juce::Font::plain));
    ASSERT_NE (typeface, nullptr);
    expectChineseGlyphs (*typeface);
}
