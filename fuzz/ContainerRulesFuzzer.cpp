// Our own readers of container structure, fed arbitrary bytes straight from
// memory, many thousands a second: the Ogg page walk (links, chain, end),
// the WAV, Wave64, AIFF, DSF and DSDIFF data chunk readers. convertToWav's
// targets reach them too, but a thousand times slower. The settings and the
// name that lead the other targets' inputs are skipped, so their seeds serve
// here as they are.
#include "AiffSoundChunk.h"
#include "DsdDataChunk.h"
#include "OggChain.h"
#include "OggStreamEnd.h"
#include "WavDataChunk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail (const char* what)
{
    std::fprintf (stderr, "a container rule broke its promise: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;

    const auto skipped = 4 + std::min<size_t> (data[3], size - 4);
    juce::MemoryInputStream stream (data + skipped, size - skipped, false);
    const auto links = OggChain::scan (stream);

    if (links.count < 0 || links.lastGranules < 0)
        fail ("a count or a sum below zero");

    if (links.whole && links.count > 0 && links.lastGranules > ((juce::int64) 1 << 62))
        fail ("a sum past its cap");

    // Each link begins after the one before, inside the file.
    if (links.starts.size() != (size_t) links.count
        || std::adjacent_find (links.starts.begin(), links.starts.end(), [] (auto a, auto b)
                               { return a >= b; })
               != links.starts.end()
        || (! links.starts.empty() && (links.starts.front() < 0 || links.starts.back() >= (juce::int64) (size - skipped))))
        fail ("a link that begins out of place");

    OggStreamEnd::isComplete (stream);
    DsdDataChunk::isWhole (stream);

    for (const auto end : { WavDataChunk::findDeclaredEnd (stream), AiffSoundChunk::findDeclaredEnd (stream) })
        if (end < -1 || (end >= 0 && end < 8))
            fail ("an end before any chunk could");

    // Sound data the file holds: never more than the file.
    for (const auto bytes : { WavDataChunk::findDataBytes (stream), AiffSoundChunk::findSoundBytes (stream) })
        if (bytes < -1 || bytes > stream.getTotalLength())
            fail ("more sound data than bytes");

    return 0;
}
