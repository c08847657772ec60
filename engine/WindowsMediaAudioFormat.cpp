// JUCE leaves its Windows Media reader out of MinGW builds; its
// implementation builds with mingw-w64's own Windows Media headers, so it is
// compiled here, the way JUCE compiles its module, and registered by
// registerAudioFormats.
#if defined(_WIN32)
#define JUCE_CORE_INCLUDE_COM_SMART_PTR 1
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#endif

#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_WINDOWS && ! JUCE_USE_WINDOWS_MEDIA_FORMAT
#include <nserror.h>
#include <wmsdk.h>

#include <juce_audio_formats/codecs/juce_WindowsMediaAudioFormat.cpp>
#endif
