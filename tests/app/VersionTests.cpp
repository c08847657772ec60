#include "TamblinApplication.h"

#include <gtest/gtest.h>

// The one version is project() in the top-level CMakeLists.txt; the build
// passes it here as SONDREL_PROJECT_VERSION.

TEST (Version, ApplicationReportsTheProjectVersion)
{
    juce::String version;
    {
        TamblinApplication application;
        version = application.getApplicationVersion();
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_EQ (version, SONDREL_PROJECT_VERSION);
}

// The shipped texts that name the version keep it in their own words; they
// must name this one. (Read from the source tree, which the Windows tests
// under Wine do not see as such.)
#if ! JUCE_WINDOWS
TEST (Version, ShippedTextsNameTheProjectVersion)
{
    const juce::String version (SONDREL_PROJECT_VERSION);
    const juce::File source (SONDREL_SOURCE_DIR);

    struct Text
    {
        const char* path;
        const char* lineMarker; // the first line with this names the version
        juce::String expected;
    };

    const Text texts[] = {
        // The newest entry of the Debian changelog and of AppStream's
        // releases comes first.
        { "packaging/linux/changelog", "sondrel (", "sondrel (" + version + ")" },
        { "packaging/linux/org.sondrel.Sondrel.metainfo.xml", "<release ", "version=\"" + version + "\"" },
        { "packaging/linux/sondrel.1", ".TH ", "\"Sondrel " + version + "\"" },
        { "app/Sondrel.manifest", "<assemblyIdentity ", "version=\"" + version + "\"" },
    };

    for (const auto& text : texts)
    {
        juce::StringArray lines;
        source.getChildFile (text.path).readLines (lines);

        juce::String line;
        for (const auto& candidate : lines)
        {
            if (candidate.contains (text.lineMarker))
            {
                line = candidate;
                break;
            }
        }

        EXPECT_TRUE (line.contains (text.expected)) << text.path << ": '" << line << "' does not name " << text.expected;
    }
}
#endif
