/*
 * Changes a document of five numbered pages and checks that undo, redo and blocks of steps restore
 * both the page order and the reports sent to listeners. An informer records changes to the
 * document, an observer those to the undo state. Both are told after the call that caused the
 * change has returned, so the tests let the engine settle before they compare. A block joins the
 * changes made within it into one step, or takes them back when it is discarded.
 */
#include "EngineTestSupport.h"

#include <TestSupport/LogCapture.h>

namespace Zarvel::PDF::Testing {
namespace {

using Events = std::vector<std::string>;

// Records undo notifications in order, together with two faults that stay set once seen: a call on
// a thread other than the application's, and a call made while an engine call is still running.
class RecordingObserver : public IUndoRedoObserver {
public:
    void OnUndoAvailabilityChanged() override { Note("undo"); }
    void OnRedoAvailabilityChanged() override { Note("redo"); }
    void OnBlockBegun() override { Note("begun"); }
    void OnBlockEnded() override { Note("ended"); }
    void Note(const std::string& event) {
        events.push_back(event);
        wrongThread = wrongThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        insideCall = insideCall || InsideEngineCall();
    }
    Events events;
    bool wrongThread = false;
    bool insideCall = false;
};

class UndoTest : public EngineTest {
protected:
    void SetUp() override {
        id = OpenOk(Numbered(5));
        view = registry->GetView(id);
        controller = registry->GetController(id);
        undo = registry->GetUndoRedoController(id);
        view->AddChangeInformer(&informer);
        undo->AddObserver(&observer);
    }

    // The reports posted since the last call.
    Events Reports() {
        // Reports are posted, not delivered at once, so they must be let through before the list
        // is copied and emptied for the next call.
        Settle();
        Events events = informer.events;
        informer.events.clear();
        return events;
    }

    long long id = -1;
    std::shared_ptr<IDocumentView> view;
    std::shared_ptr<IDocumentController> controller;
    std::shared_ptr<IUndoRedoController> undo;
    RecordingInformer informer;
    RecordingObserver observer;
};

TEST_F(UndoTest, UndoAndRedoRepeatTheReportsOfTheirStep) {
    EXPECT_FALSE(undo->CanUndo());
    controller->RotatePage(1, Rotation90);
    EXPECT_TRUE(undo->CanUndo());
    EXPECT_EQ(Reports(), Events{"rotated 1 1"});
    {
        // Marks the time of the undo, so that a report delivered before it returns would be
        // noticed.
        EngineCall call;
        undo->Undo();
    }
    EXPECT_EQ(view->GetPage(1)->GetPageInfo()->rotation, Rotation0);
    EXPECT_EQ(Reports(), Events{"rotated 1 0"});
    EXPECT_TRUE(undo->CanRedo());
    undo->Redo();
    EXPECT_EQ(Reports(), Events{"rotated 1 1"});

    controller->DeletePages({3, 1});
    EXPECT_EQ(Reports(), Events{"deleted 3 1"});
    undo->Undo();
    // Pages come back in ascending order, so each index is already the final one: 0 2 4 becomes 0
    // 1 2 4 and then 0 1 2 3 4.
    EXPECT_EQ(Reports(), (Events{"added 1", "added 3"}));
    EXPECT_EQ(Order(id), (std::vector<int>{0, 1, 2, 3, 4}));
    undo->Redo();
    EXPECT_EQ(Reports(), Events{"deleted 3 1"});
    EXPECT_EQ(Order(id), (std::vector<int>{0, 2, 4}));

    controller->InsertBlankPage(0, QSizeF(200, 200));
    controller->MovePages({0}, 3);
    // Drops the reports of the insertion and the move, so that only those of the undo steps are
    // compared.
    Reports();
    undo->Undo();
    EXPECT_EQ(Reports(), Events{"range 0 3"});
    undo->Undo();
    EXPECT_EQ(Reports(), Events{"deleted 0"});
    EXPECT_FALSE(informer.insideCall);
    EXPECT_FALSE(observer.wrongThread);
    EXPECT_FALSE(observer.insideCall);
}

TEST_F(UndoTest, KeptBlockIsOneStep) {
    undo->BeginBlock();
    EXPECT_TRUE(undo->IsBlocked());
    controller->RotatePage(0, Rotation90);
    undo->BeginBlock();
    controller->DeletePages({4});
    undo->EndBlock(true);  // inner: left to the outer block
    EXPECT_TRUE(undo->IsBlocked());
    // The target is the gap before page 2 as counted before the move, so the first page lands at
    // index 1 and the order becomes 1 0 2 3.
    controller->MovePages({0}, 2);
    Zarvel::Test::LogCapture log;
    // Undo is refused with a warning while a block is open; the order checked next is still the
    // changed one.
    undo->Undo();
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "Undo"));
    EXPECT_EQ(Order(id), (std::vector<int>{1, 0, 2, 3}));
    undo->EndBlock(true);
    EXPECT_FALSE(undo->IsBlocked());
    Reports();

    undo->Undo();
    EXPECT_EQ(Order(id), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(undo->CanUndo());
    // One undo takes back all three changes, the last one first: the deletion was made before the
    // move, yet its page returns ahead of the move's report here.
    EXPECT_EQ(Reports(), (Events{"added 4", "range 0 2", "rotated 0 0"}));
    undo->Redo();
    EXPECT_EQ(Order(id), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_FALSE(undo->CanRedo());
}

TEST_F(UndoTest, DiscardedBlockTakesBackItsChanges) {
    controller->RotatePage(2, Rotation180);
    undo->BeginBlock();
    controller->DeletePages({0});
    undo->BeginBlock();
    controller->InsertBlankPage(0, QSizeF(200, 200));
    // The blank page is at index 0 now, so this turns the page that stood first before the
    // insertion.
    controller->RotatePage(1, Rotation90);
    Reports();
    undo->EndBlock(false);  // inner discard: the insert and the rotation go
    // The removal of the blank page is reported first and the rotation after it, so the turned
    // page is named by its new index, 0 and not 1.
    EXPECT_EQ(Reports(), (Events{"deleted 0", "rotated 0 0"}));
    EXPECT_EQ(Order(id), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(undo->IsBlocked());
    undo->EndBlock(false);  // outer discard: the deletion goes too
    EXPECT_EQ(Reports(), Events{"added 0"});
    EXPECT_EQ(Order(id), (std::vector<int>{0, 1, 2, 3, 4}));
    // Discarded changes are gone for good and cannot be redone.
    EXPECT_FALSE(undo->CanRedo());
    ASSERT_TRUE(undo->CanUndo());  // the rotation from before the block stays
    undo->Undo();
    EXPECT_EQ(Reports(), Events{"rotated 2 0"});
    EXPECT_FALSE(undo->CanUndo());

    undo->EndBlock(true);  // without an open block: nothing
    EXPECT_FALSE(undo->IsBlocked());
}

TEST_F(UndoTest, ObserversHearOfEveryChangeAndNothingAfterRemoval) {
    {
        EngineCall call;
        controller->RotatePage(0, Rotation90);
    }
    Settle();
    EXPECT_EQ(observer.events, Events{"undo"});
    observer.events.clear();
    undo->BeginBlock();
    Settle();
    EXPECT_EQ(observer.events, (Events{"undo", "begun"}));  // no undo inside a block
    observer.events.clear();
    undo->EndBlock(true);
    Settle();
    // The block was empty and added no step. Undo is available again because the rotation from
    // before the block can be reached once more.
    EXPECT_EQ(observer.events, (Events{"undo", "ended"}));
    observer.events.clear();
    undo->Undo();
    Settle();
    EXPECT_EQ(observer.events, (Events{"undo", "redo"}));
    observer.events.clear();

    controller->RotatePage(0, Rotation90);
    // Finishing a merge empties the undo history, so the rotation just made can no longer be
    // undone.
    controller->FinishMerge();
    EXPECT_FALSE(undo->CanUndo());
    EXPECT_FALSE(undo->CanRedo());
    Settle();
    // The rotation makes undo available and drops the step that could be redone, which gives the
    // first two events. The merge then takes undo away; redo was already unavailable and is not
    // announced again.
    EXPECT_EQ(observer.events, (Events{"undo", "redo", "undo"}));
    EXPECT_FALSE(observer.wrongThread);
    EXPECT_FALSE(observer.insideCall);

    observer.events.clear();
    controller->RotatePage(0, Rotation90);
    // The observer leaves before the rotation's notification has been delivered, and the pending
    // one must not reach it either.
    undo->RemoveObserver(&observer);
    Settle();
    EXPECT_TRUE(observer.events.empty());
    EXPECT_TRUE(undo->CanUndo());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
