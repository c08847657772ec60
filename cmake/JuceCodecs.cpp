// JUCE's FLAC and Ogg Vorbis codecs, which the program leaves out (it
// decodes with FFmpeg): the tests and benchmarks write fixtures with them.
// sondrel_juce_core is compiled without them; their classes are declared
// to every user of JUCE's headers, and only a program linking this library
// gets their code.
#include <juce_audio_formats/juce_audio_formats.h>

#if ! JUCE_USE_FLAC || ! JUCE_USE_OGGVORBIS
#error "JuceCodecs.cpp needs JUCE's default JUCE_USE_FLAC and JUCE_USE_OGGVORBIS"
#endif

#include <juce_audio_formats/codecs/juce_FlacAudioFormat.cpp>
#include <juce_audio_formats/codecs/juce_OggVorbisAudioFormat.cpp>
