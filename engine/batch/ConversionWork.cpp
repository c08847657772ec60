#include "ConversionWork.h"

#include <algorithm>
#include <map>
#include <string>

double ConversionWork::of (const FilePath& path, double bytes)
{
    return bytes * perByte (path);
}

double ConversionWork::perByte (const FilePath& path)
{
    // Measured on 10-minute 48 kHz 24-bit stereo files to 44.1 kHz/16/mono,
    // one core each: WAV 0.30 s for 173 MB, FLAC 0.66 s for 107 MB, AAC at
    // 256 kb/s 0.42 s for 19 MB, Vorbis q5 0.43 s for 10 MB, MP3 V2 0.48 s
    // for 9 MB. Opus is taken as Vorbis, every other kind as WAV.
    static const std::map<std::string, double> factors {
        { "flac", 3.5 },
        { "m4a", 12.0 },
        { "aac", 12.0 },
        { "mp4", 12.0 },
        { "ogg", 25.0 },
        { "oga", 25.0 },
        { "opus", 25.0 },
        { "mp3", 30.0 },
    };

    const auto name = path.getFileName();
    const auto dot = name.rfind ('.');

    if (dot == std::string::npos)
        return 1.0;

    // The name is bytes: only ASCII letters are folded.
    auto extension = name.substr (dot + 1);
    std::transform (extension.begin(), extension.end(), extension.begin(), [] (char c)
                    { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; });

    const auto found = factors.find (extension);
    return found != factors.end() ? found->second : 1.0;
}
