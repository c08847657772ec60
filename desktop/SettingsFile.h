#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The settings kept between runs: one JSON object of named values, each a
    whole number or a text, in the platform's settings place.

    The file is read once at start-up. Whatever it holds that is not one
    object of numbers and texts (a damaged, truncated or foreign file, one
    too large to be ours, one that cannot be read) gives no values, so every
    reader falls back on its default; members of other types are left out
    one by one. Values this version does not use are kept and written back,
    so an older and a newer program can share the file.

    Adding a setting: name it in SettingKeys.h (one line), read it with
    getInt or getString where it is applied, set it where it is collected.

    Writing replaces the file atomically (AtomicFileWriter): a temporary file in the same
    folder, flushed to the disk, renamed over the old one. A failed write
    leaves the old file as it was and no temporary file behind; one left by
    a crash is cleared by a later write.

    Message thread only (one instance per window). */
class SettingsFile
{
public:
    explicit SettingsFile (const juce::File& file);

    /** The file for this user: $XDG_CONFIG_HOME/sondrel/settings.json (or
        ~/.config when that is unset or not absolute); on Windows
        %APPDATA%\Sondrel\settings.json. */
    static juce::File getDefaultFile();

    /** The Linux rule, for the given value of XDG_CONFIG_HOME and home folder. */
    static juce::File linuxFile (const juce::String& xdgConfigHome, const juce::File& home);

    const juce::File& getFile() const noexcept { return file; }

    /** Reads the file, replacing the values held; false (and no values) when
        there is no usable file. */
    bool load();

    /** Writes the values held; false when the file could not be replaced. */
    bool save() const;

    /** The value when it is a whole number in [minimum, maximum], else `fallback`. */
    int getInt (const char* key, int fallback, int minimum, int maximum) const;

    /** The value when it is a text, else `fallback`. */
    juce::String getString (const char* key, const juce::String& fallback) const;

    void setInt (const char* key, int value);
    void setString (const char* key, const juce::String& value);
    void remove (const char* key);

    /** The file as save() writes it. */
    std::string toJson() const;

    /** Replaces the values held by those of a file's text (see load()). */
    bool fromJson (const char* text, size_t length);

    /** Larger files are not ours. */
    static constexpr juce::int64 maximumFileSize = 64 * 1024;
    /** Longer texts are left out (a path is far shorter). */
    static constexpr int maximumTextLength = 8192;

private:
    juce::File file;
    std::map<std::string, juce::var> values;
};
