#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/** Owns an X selection of its own name on a thread of its own and answers
    requests for it the way real owners do: the whole text in one property,
    or in pieces (INCR), or badly (stalling, refusing UTF-8, never
    answering), so the reader meets each kind without a real program.

    Xlib stays in the .cpp: its macros (None, Bool, Status) break GoogleTest. */
class FakeSelectionOwner
{
public:
    enum class Behaviour
    {
        whole, ///< the whole text in one property
        pieces, ///< INCR, `pieceSize` bytes at a time
        stallAfterPieces, ///< INCR, but silent after `piecesBeforeStall` pieces
        latin1Only, ///< refuses UTF8_STRING, answers STRING
        neverAnswers, ///< takes requests and never replies
        drips ///< INCR, one byte of `bytes` after another without end, each `dripIntervalMs` after the last was taken
    };

    struct Setup
    {
        Behaviour behaviour = Behaviour::whole;
        std::string bytes;
        size_t pieceSize = 4096;
        int piecesBeforeStall = 3;
        int dripIntervalMs = 10;
        /** The one target answered (empty: UTF8_STRING, or STRING for latin1Only). */
        std::string target;
    };

    /** A selection name no other test uses, even in another process. */
    static juce::String uniqueSelectionName();

    FakeSelectionOwner (const juce::String& selectionName, Setup setup);
    ~FakeSelectionOwner();

    bool isOwning() const noexcept;
    int getRequestCount() const noexcept;
    /** The owning window's id. */
    unsigned long getWindow() const noexcept;

private:
    class Server;
    std::unique_ptr<Server> server;
};
