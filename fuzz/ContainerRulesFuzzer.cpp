// Our own readers of container structure, fed arbitrary bytes straight from
// memory, many thousands a second: the Ogg page walk (links, chain, end),
// the WAV and AIFF data chunk readers. convertToWav's targets reach them
// too, but a thousand times slower. The first two bytes are skipped, so the
// seeds of the other targets serve here as they are.
#include "AiffSoundChunk.h"
#include "OggChain.h"
#include "OggStreamEnd.h"
#include "WavDataChunk.h"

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
    if (size < 2)
        return 0;

    juce::MemoryInputStream stream (data + 2, size - 2, false);
    const auto total = stream.getTotalLength();

    const auto links = OggChain::scan (stream);

    if (links.count < 0 || links.lastGranules < 0)
        fail ("a count or a sum below zero");

    // A file whose pages run to its end has at least one link, or none at all.
    if (links.whole && total > 0 && links.count == 0 && std::memcmp (data + 2, "OggS", std::min<size_t> (4, size - 2)) == 0 && size - 2 >= 27)
        fail ("pages to the end, but no link");

    OggStreamEnd::isComplete (stream);

    for (const auto end : { WavDataChunk::findDeclaredEnd (stream), AiffSoundChunk::findDeclaredEnd (stream) })
        if (end < -1 || (end >= 0 && end < 8))
            fail ("an end before any chunk could");

    return 0;
}
