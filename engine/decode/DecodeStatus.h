#pragma once

/** What became of opening or decoding an input. */
enum class DecodeStatus
{
    ok,
    cannotRead, // the file cannot be opened
    notAudioFormat, // content of no container the program reads, or a stream it has no decoder for
    noAudio, // a container without an audio stream, or one without a single frame
    damaged, // a decoder or demuxer error, or data missing
    formatChanges // the rate or channel count changes inside the stream
};
