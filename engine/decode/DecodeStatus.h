#pragma once

/** What became of opening or decoding an input. */
enum class DecodeStatus
{
    ok,
    cannotRead, // the file cannot be opened
    notAudioFormat, // no container of the table, nor what its extension names
    contentMismatch, // a container or codec that the extension does not name
    noAudio, // a container without an audio stream, or one without a single frame
    damaged, // a decoder or demuxer error, or data missing
    formatChanges // the rate or channel count changes inside the stream
};
