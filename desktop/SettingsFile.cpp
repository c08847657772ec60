// RapidJSON defines and then undefines a TRANS macro of its own: it must come
// before JUCE, or JUCE's TRANS is gone.
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "SettingsFile.h"

#include "AtomicFileWriter.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

SettingsFile::SettingsFile (const juce::File& settingsFile)
    : file (settingsFile)
{
}

juce::File SettingsFile::linuxFile (const juce::String& xdgConfigHome, const juce::File& home)
{
    // The XDG rule: a relative value is to be ignored.
    const auto base = xdgConfigHome.startsWithChar ('/') ? juce::File (xdgConfigHome) : home.getChildFile (".config");
    return base.getChildFile ("sondrel").getChildFile ("settings.json");
}

juce::File SettingsFile::getDefaultFile()
{
#if JUCE_WINDOWS
    // The roaming application data folder, %APPDATA%.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Sondrel").getChildFile ("settings.json");
#else
    return linuxFile (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}),
                      juce::File::getSpecialLocation (juce::File::userHomeDirectory));
#endif
}

bool SettingsFile::load()
{
    values.clear();

#if ! JUCE_WINDOWS
    // Only a plain file: opening a pipe would wait for a writer for ever.
    struct stat status;
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISREG (status.st_mode))
        return false;
#endif

    // Read at most one byte more than a file of ours may have: a huge file
    // is refused without reading it all.
    juce::FileInputStream stream (file);
    if (! stream.openedOk() || file.isDirectory())
        return false;

    juce::MemoryBlock data;
    if (stream.readIntoMemoryBlock (data, maximumFileSize + 1) > (size_t) maximumFileSize)
        return false;

    return fromJson (static_cast<const char*> (data.getData()), data.getSize());
}

bool SettingsFile::fromJson (const char* text, size_t length)
{
    values.clear();

    rapidjson::Document document;
    // Iterative: a file of nothing but brackets must not run the stack out.
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag> (text, length);

    if (document.HasParseError() || ! document.IsObject())
        return false;

    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member)
    {
        const std::string key (member->name.GetString(), member->name.GetStringLength());
        const auto& value = member->value;

        // Numbers beyond an int are not a value of ours: left out like any
        // other foreign member, so the reader's default applies.
        if (value.IsInt())
            values[key] = value.GetInt();
        else if (value.IsString() && value.GetStringLength() <= (rapidjson::SizeType) maximumTextLength)
            values[key] = juce::String (juce::CharPointer_UTF8 (value.GetString()), (size_t) value.GetStringLength());
    }

    return true;
}

std::string SettingsFile::toJson() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer (buffer);
    writer.SetIndent (' ', 2);
    writer.StartObject();

    for (const auto& [key, value] : values)
    {
        writer.Key (key.c_str(), (rapidjson::SizeType) key.size());

        if (value.isString())
        {
            const auto text = value.toString().toStdString();
            writer.String (text.c_str(), (rapidjson::SizeType) text.size());
        }
        else
        {
            writer.Int ((int) value);
        }
    }

    writer.EndObject();
    return std::string (buffer.GetString(), buffer.GetSize()) + "\n";
}

bool SettingsFile::save() const
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    AtomicFileWriter::clearLeftovers (file, juce::RelativeTime::hours (1));

    const auto json = toJson();
    return AtomicFileWriter::write (file, json.data(), json.size()).wasOk();
}

int SettingsFile::getInt (const char* key, int fallback, int minimum, int maximum) const
{
    const auto found = values.find (key);
    if (found == values.end() || ! found->second.isInt())
        return fallback;

    const auto value = (int) found->second;
    return value >= minimum && value <= maximum ? value : fallback;
}

juce::String SettingsFile::getString (const char* key, const juce::String& fallback) const
{
    const auto found = values.find (key);
    return found != values.end() && found->second.isString() ? found->second.toString() : fallback;
}

void SettingsFile::setInt (const char* key, int value)
{
    values[key] = value;
}

void SettingsFile::setString (const char* key, const juce::String& value)
{
    values[key] = value;
}

void SettingsFile::remove (const char* key)
{
    values.erase (key);
}
