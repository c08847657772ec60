/*
 * Gets a usable font for a family name by two separate routes. Under fontconfig, findFontFile asks
 * for the nearest match, and resolve loads that file into memory and makes a typeface of it. On
 * Windows findFontFile gives no file, so resolve gives nullptr, and findInstalledFace picks a face
 * name instead: it opens a device context, wraps the GDI queries in two callbacks and lets
 * chooseFace decide. getChineseFaces supplies the order in which chooseFace tries its substitutes.
 */
#include "FontResolver.h"

#include "TextLines.h"

#include <cstring>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fontconfig/fontconfig.h>
#endif

namespace
{
bool isTraditionalChinese (const juce::String& languageTag)
{
    return languageTag == "zh-TW" || languageTag == "zh-HK" || languageTag == "zh-MO";
}

#if JUCE_WINDOWS
// Being called at all is the answer, since GDI calls it only for a match; the 0 ends the
// enumeration.
int CALLBACK noteAnyFace (const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*> (found) = true;
    return 0;
}

// Returning 1 asks GDI for the next face, 0 stops at the first that suits; with none, the caller's
// string stays empty.
int CALLBACK noteOutlineFace (const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM face)
{
    // JUCE draws from outlines; "@" faces are the vertical variants.
    if ((type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == L'@')
        return 1;

    *reinterpret_cast<juce::String*> (face) = juce::String (font->lfFaceName);
    return 0;
}

bool isFaceInstalled (HDC dc, const juce::String& face)
{
    LOGFONTW query {};
    // DEFAULT_CHARSET lets the name alone decide, whatever character sets the face has.
    query.lfCharSet = DEFAULT_CHARSET;

    // A longer name cannot be asked for at all.
    if (face.isEmpty() || (int) face.toUTF16().length() >= LF_FACESIZE)
        return false;

    // The limit is in bytes, not characters, and includes the terminating zero.
    face.copyToUTF16 (query.lfFaceName, sizeof (query.lfFaceName));
    bool found = false;
    EnumFontFamiliesExW (dc, &query, noteAnyFace, reinterpret_cast<LPARAM> (&found), 0);
    return found;
}

juce::String findFaceWithCharset (HDC dc, BYTE charset)
{
    LOGFONTW query {};
    // The name stays empty from the zeroed query, so faces of every name that have this character
    // set are listed.
    query.lfCharSet = charset;
    juce::String face;
    EnumFontFamiliesExW (dc, &query, noteOutlineFace, reinterpret_cast<LPARAM> (&face), 0);
    return face;
}
#endif
} // namespace

juce::File FontResolver::findFontFile (const juce::String& family, const juce::String& languageTag, int& faceIndex)
{
    // Set before any return, so the caller gets a defined index even with an empty file.
    faceIndex = 0;

#if JUCE_WINDOWS
    juce::ignoreUnused (family, languageTag);
    return {};
#else
    if (FcInit() == FcFalse)
        return {};

    juce::File result;
    auto* pattern = FcPatternCreate();
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));

    // Simplified and Traditional Chinese need different preferences; the
    // default "en" is left to the platform's own order.
    const auto fcLanguage = languageTag.toLowerCase();
    if (fcLanguage.isNotEmpty() && fcLanguage != "en")
        FcPatternAddString (pattern, FC_LANG, reinterpret_cast<const FcChar8*> (fcLanguage.toRawUTF8()));

    // A Chinese-named family must come out with Chinese glyphs even when the
    // interface is English.
    if (auto* charset = FcCharSetCreate())
    {
        FcCharSetAddChar (charset, 0x5168); // a common ideograph
        FcPatternAddCharSet (pattern, FC_CHARSET, charset);
        // The pattern holds its own reference, so this releases only ours.
        FcCharSetDestroy (charset);
    }

    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // what is still unset.
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    FcResult matchResult = FcResultNoMatch;
    if (auto* match = FcFontMatch (nullptr, pattern, &matchResult))
    {
        // This will point into match, so the File has to be made before match is destroyed.
        FcChar8* path = nullptr;
        // A font file's name is bytes; JUCE is only handed one that is text.
        if (FcPatternGetString (match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr
            && TextLines::isValidUtf8 (reinterpret_cast<const char*> (path), std::strlen (reinterpret_cast<const char*> (path))))
        {
            result = juce::File (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (path)));

            int index = 0;
            if (FcPatternGetInteger (match, FC_INDEX, 0, &index) == FcResultMatch)
                faceIndex = index;
        }

        FcPatternDestroy (match);
    }

    FcPatternDestroy (pattern);
    return result;
#endif
}

juce::Typeface::Ptr FontResolver::resolve (const juce::String& family, const juce::String& languageTag)
{
    int faceIndex = 0;
    const auto file = findFontFile (family, languageTag, faceIndex);

    // Also catches the empty File that findFontFile returns when it has no match.
    if (! file.existsAsFile())
        return nullptr;

    // JUCE loads the first face of a file held in memory, which is the
    // matched one for plain font files and for the usual CJK collections.
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.isEmpty())
        return nullptr;

    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;

    return typeface;
}

juce::StringArray FontResolver::getChineseFaces (const juce::String& languageTag)
{
    const juce::StringArray simplified { "Microsoft YaHei", "SimHei", "NSimSun", "DengXian", "KaiTi", "FangSong" };
    const juce::StringArray traditional { "Microsoft JhengHei", "PMingLiU", "MingLiU", "DFKai-SB" };
    const juce::StringArray japanese { "Yu Gothic", "Meiryo", "MS Gothic", "MS UI Gothic", "MS Mincho" };
    const juce::StringArray simplifiedElsewhere { "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei" };
    const juce::StringArray traditionalElsewhere { "Noto Sans CJK TC", "Source Han Sans TC", "AR PL UMing TW" };
    const juce::StringArray anyElsewhere { "Droid Sans Fallback", "Arial Unicode MS" };

    juce::StringArray faces;
    const auto traditionalFirst = isTraditionalChinese (languageTag);
    // The order is the preference, as chooseFace takes the first installed. For "zh-HK" it starts
    // with "Microsoft JhengHei", for "zh-CN", "ja" or "en" with "Microsoft YaHei".
    faces.addArray (traditionalFirst ? traditional : simplified);
    faces.addArray (traditionalFirst ? simplified : traditional);
    faces.addArray (japanese);
    faces.addArray (traditionalFirst ? traditionalElsewhere : simplifiedElsewhere);
    faces.addArray (traditionalFirst ? simplifiedElsewhere : traditionalElsewhere);
    faces.addArray (anyElsewhere);
    return faces;
}

juce::String FontResolver::chooseFace (const juce::String& family,
                                       const juce::String& languageTag,
                                       const std::function<bool (const juce::String&)>& isInstalled,
                                       const std::function<juce::String()>& findAnyChineseFace)
{
    if (isInstalled (family))
        return family;

    // Without "SimSun" but with "SimHei" and "PMingLiU" installed, "zh-TW" gives "PMingLiU" and
    // "zh-CN" gives "SimHei".
    for (const auto& face : getChineseFaces (languageTag))
        if (isInstalled (face))
            return face;

    const auto any = findAnyChineseFace();
    return any.isNotEmpty() ? any : family;
}

juce::String FontResolver::findInstalledFace (const juce::String& family, const juce::String& languageTag)
{
#if JUCE_WINDOWS
    // A memory context serves for the queries without a window; every path past the null check
    // must reach DeleteDC.
    auto* dc = CreateCompatibleDC (nullptr);
    if (dc == nullptr)
        return family;

    const auto installed = [dc] (const juce::String& face)
    { return isFaceInstalled (dc, face); };

    const auto anyChineseFace = [dc, &languageTag]
    {
        const BYTE big5 = CHINESEBIG5_CHARSET, gb2312 = GB2312_CHARSET;
        const auto traditional = isTraditionalChinese (languageTag);
        const auto face = findFaceWithCharset (dc, traditional ? big5 : gb2312);
        // The other Chinese character set is tried only when the language's own has no outline
        // face.
        return face.isNotEmpty() ? face : findFaceWithCharset (dc, traditional ? gb2312 : big5);
    };

    const auto face = chooseFace (family, languageTag, installed, anyChineseFace);
    // Only now, because both lambdas use dc while chooseFace runs.
    DeleteDC (dc);
    return face;
#else
    juce::ignoreUnused (languageTag);
    return family;
#endif
}
