#include "PanelTestSupport.h"

#include <condition_variable>
#include <mutex>

namespace
{
/** A walk that waits until the test lets it go: a share that stopped
    answering, for as long as the test wants. Opened when it goes, so that
    a failed test never leaves a walk waiting. */
class Gate
{
public:
    ~Gate() { open(); }

    void open()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        isOpen = true;
        opened.notify_all();
    }

    void waitUntilOpen()
    {
        std::unique_lock<std::mutex> lock (mutex);
        opened.wait (lock, [this]
                     { return isOpen; });
    }

private:
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
};

/** The panel's own rules, each walk held at `gate` first. */
std::unique_ptr<DropWalk> gatedWalk (std::shared_ptr<Gate> gate)
{
    return std::make_unique<DropWalk> ([gate, rules = InputPaths (ParameterList())] (const juce::StringArray& paths)
                                       {
        gate->waitUntilOpen();
        return rules.examineDrop (paths); });
}
} // namespace

TEST_F (PanelTest, AFolderWalkThatHangsLeavesTheWindowWorkingAndDropsArriveInOrder)
{
    TemporaryFolder folder;
    const auto first = folder.getChildFile ("first");
    const auto second = folder.getChildFile ("second");
    makeFile (first.getChildFile ("one.wav"));
    makeFile (second.getChildFile ("two.flac"));
    const auto loose = makeFile (folder.getChildFile ("three.ogg"));

    auto gate = std::make_shared<Gate>();
    panel->dropWalk = gatedWalk (gate);

    // Three drops while the first walk hangs: each call returns at once.
    panel->filesDropped ({ first.getFullPathName() }, 0, 0);
    panel->filesDropped ({ second.getFullPathName() }, 0, 0);
    panel->filesDropped ({ loose.getFullPathName() }, 0, 0);
    EXPECT_TRUE (panel->isLookingForFiles());
    EXPECT_EQ (panel->getStatusRowText(), "looking for the files in the folders");

    // The message loop runs, and the list takes typing, meanwhile.
    auto ran = false;
    juce::MessageManager::callAsync ([&ran]
                                     { ran = true; });
    for (int i = 0; i < 100 && ! ran; ++i)
        runMessages (5);
    EXPECT_TRUE (ran);
    ui (*panel).inputFilesEditor->insertAtCaret ("/typed/zero.wav");
    EXPECT_TRUE (panel->isLookingForFiles());
    EXPECT_EQ (ui (*panel).inputFilesEditor->getText(), "/typed/zero.wav");

    gate->open();
    waitForDrops();

    // In the order dropped, each on a line of its own after the typed one.
    const auto expected = "/typed/zero.wav\n" + first.getChildFile ("one.wav").getFullPathName() + "\n"
                          + second.getChildFile ("two.flac").getFullPathName() + "\n" + loose.getFullPathName() + "\n";
    EXPECT_EQ (ui (*panel).inputFilesEditor->getText(), expected);
    EXPECT_EQ (panel->getStatusRowText(), "");
}

TEST_F (PanelTest, AWalkThatFindsNothingSaysWhyOnceItEnds)
{
    TemporaryFolder folder;
    const auto empty = folder.getChildFile ("empty");
    makeFile (empty.getChildFile ("notes.txt"));

    auto gate = std::make_shared<Gate>();
    panel->dropWalk = gatedWalk (gate);

    panel->filesDropped ({ empty.getFullPathName() }, 0, 0);
    EXPECT_EQ (panel->getStatusRowText(), "looking for the files in the folders");

    gate->open();
    waitForDrops();
    EXPECT_EQ (panel->getStatusRowText(), "no audio files in this folder");
    EXPECT_EQ (ui (*panel).inputFilesEditor->getText(), "");
}

TEST_F (PanelTest, ClosingDuringAFolderWalkNeverWaitsForIt)
{
    TemporaryFolder folder;
    makeFile (folder.getChildFile ("music/one.wav"));

    auto gate = std::make_shared<Gate>();
    panel->dropWalk = gatedWalk (gate);
    panel->filesDropped ({ folder.getChildFile ("music").getFullPathName() }, 0, 0);
    panel->filesDropped ({ folder.getChildFile ("music").getFullPathName() }, 0, 0);
    ASSERT_TRUE (panel->isLookingForFiles());

    // With the walk still hanging, the panel goes: were it to wait for the
    // walk, this would never return.
    panel = nullptr;

    // The walk ends later; its answer finds no panel and is let go.
    gate->open();
    runMessages (50);
}
