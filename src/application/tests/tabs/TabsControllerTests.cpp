/*
 * Tests TabsController together with its tab widget, its pages model and real documents, from
 * opening and replacing tabs to closing, saving and moving them. Documents come from the harness,
 * and a scripted strategy stands in for the user: a test queues answers, triggers a close or a
 * save, then reads which questions were asked. Saves write in the background, so their results are
 * checked after FinishSaves. Pages are deleted later than their tabs, so tests hold them in
 * QPointers and let events run until they are gone. Tabs are followed by id, since their indexes
 * shift.
 */
#include "TabsHarness.h"

#include <Foliandra/Model/SaveDialogStrategy.h>
#include <Foliandra/Utils/ShortcutProvider.h>
#include <Foliandra/View/TabContextMenu.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>
#include <Foliandra/View/TabsController.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <memory>

using namespace Zarvel::PDF;
using Testing::ScriptedSaveStrategy;
using UI::TabsController;

namespace {

// Each test gets a fresh controller without tabs. The harness keeps the opened models, so a test
// can still look at a model after its tab has closed.
class TabsControllerTest : public testing::Test {
protected:
    TabsControllerTest()
        : strategy(std::make_shared<ScriptedSaveStrategy>()),
          tabs(&harness.engine, strategy, std::make_shared<Util::ShortcutProvider>(), &tabPages, nullptr) {}

    UI::TabWidget& widget() { return *tabs.GetTabWidget(); }
    // Goes the way of the tab's close button, which may ask about changes and puts a start page in
    // place of the last tab. TabsController::CloseTab, called directly, does neither. Returns the
    // number of tabs left.
    int Close(int index) {
        emit widget().tabCloseRequested(index);
        return widget().count();
    }
    // A document tab with or without changes; returns its tab id.
    int AddDocument(const QString& name, bool changed = false) {
        // The change is made before the tab exists. The returned id is that of the active tab, so
        // this works while new tabs come to the front; during an open save question they do not,
        // and the tests there call AddTab themselves.
        PagesModel* model = harness.Open(name);
        if (changed)
            Testing::TabsHarness::Change(*model);
        tabs.AddTab(model);
        return tabs.getActiveTabId();
    }
    std::vector<QString> Titles() {
        std::vector<QString> titles;
        for (int i = 0; i < widget().count(); ++i)
            titles.push_back(widget().tabText(i));
        return titles;
    }
    // Chooses the named item of the context menu once it is shown.
    void ChooseInContextMenu(const char* item) {
        // This has to be called before ShowTabContextMenu: the timer waits in the queue and fires
        // in the event loop that runs while the menu is open. The action is looked up first, then
        // the menu closes, and the action is triggered last, so that a question it raises does not
        // come up under an open popup.
        QTimer::singleShot(0, [item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            auto* action = menu->findChild<QAction*>(item);
            menu->close();
            action->trigger();
        });
    }

    // The order of these members matters. The controller is built last, from the harness's engine,
    // the strategy and the pages model, and is destroyed first, while the things it points to
    // still exist.
    Testing::TabsHarness harness;
    UI::TabPagesModel tabPages;
    std::shared_ptr<ScriptedSaveStrategy> strategy;
    TabsController tabs;
};

TEST_F(TabsControllerTest, IdsGrowAcrossReplacingAndClosing) {
    tabs.AddEmptyTab();
    EXPECT_EQ(tabs.getActiveTabId(), 0);
    EXPECT_EQ(tabs.GetActiveDocumentId(), -1);
    EXPECT_FALSE(tabs.CurrentTabHasDocument());
    EXPECT_EQ(Titles(), std::vector<QString>{"New tab"});

    PagesModel* model = harness.Open("first.pdf");
    QSignalSpy opened(&tabs, &TabsController::OpenedDocumentIdsChanged);
    // Replacing gives the tab a new id, 1 after the start page's 0, although its index and the
    // number of tabs stay the same.
    tabs.ReplaceCurrentTab(model);
    EXPECT_EQ(tabs.getActiveTabId(), 1);
    EXPECT_EQ(tabs.GetActiveDocumentId(), model->getDocumentId());
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(tabs.getTabsCount(), 1);
    EXPECT_EQ(Titles(), std::vector<QString>{"first.pdf"});
    EXPECT_EQ(tabPages.rowCount(), 1);
    EXPECT_TRUE(tabPages.data(tabPages.FindActive(), UI::TabPagesModel::TabIdRole) == 1);

    // The closed tab was the last one, so the 1 returned here is a new start page, which gets id
    // 2; ids are not used again.
    EXPECT_EQ(Close(0), 1);
    EXPECT_EQ(tabs.getActiveTabId(), 2);
    EXPECT_FALSE(tabs.CurrentTabHasDocument());
}

TEST_F(TabsControllerTest, ClosingTheMiddleTabReindexesAndReportsInOrder) {
    const int a = AddDocument("a.pdf");
    const int b = AddDocument("b.pdf");
    const int c = AddDocument("c.pdf");
    // Read before the close, because afterwards b can no longer be looked up by its tab id.
    const int closedDocument = tabs.GetDocumentId(b);
    std::vector<std::string> events;
    QObject::connect(&tabs, &TabsController::OpenedDocumentIdsChanged, [&] {
        events.push_back(tabs.GetOpenedDocumentIds().contains(closedDocument) ? "ids (listed)" : "ids (gone)");
    });
    QObject::connect(&tabs, &TabsController::TabWithDocumentClosed, [&](int documentId) {
        EXPECT_EQ(documentId, closedDocument);
        events.push_back(tabs.GetOpenedDocumentIds().contains(documentId) ? "closed (listed)" : "closed (gone)");
    });
    tabs.CloseTab(1);
    // Listeners depend on this order: when the list is announced as changed it still holds the
    // closing document, and when the close is reported the document is gone from it. Each signal
    // comes once.
    EXPECT_EQ(events, (std::vector<std::string>{"ids (listed)", "closed (gone)"}));
    EXPECT_EQ(tabs.GetIndexByTabId(a), 0);
    EXPECT_EQ(tabs.GetIndexByTabId(b), -1);
    EXPECT_EQ(tabs.GetIndexByTabId(c), 1);
    EXPECT_EQ(tabs.GetTabIdByIndex(1), c);
    EXPECT_EQ(tabPages.rowCount(), 2);
}

// A replaced or closed page lives on until its deferred delete, still hearing the controllers'
// reports (a merge's unreadable files arrive just after its tab replaced the start page): it must
// no longer count as an active view, or it opens a second error box that dies with its context.
TEST_F(TabsControllerTest, APageThatGoesStopsBeingAnActiveViewAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> discard;
    };
    // The second round starts with merged.pdf still open from the first, so after the close that
    // tab becomes current and must be an active view.
    for (const Case& c : {Case{"replaced", [&] { tabs.ReplaceCurrentTab(harness.Open("merged.pdf")); }},
                          Case{"closed", [&] { tabs.CloseTab(widget().currentIndex()); }}}) {
        AddDocument(QString(c.name) + ".pdf");
        QPointer<UI::TabPageState> gone = widget().currentWidget()->findChild<UI::TabPageState*>();
        ASSERT_TRUE(gone && gone->isActiveView()) << c.name;
        c.discard();
        // The page has to be alive here; otherwise the next check would say nothing about the time
        // between discarding and deletion.
        ASSERT_TRUE(gone) << c.name;  // not deleted yet
        EXPECT_FALSE(gone->isActiveView()) << c.name;
        if (auto* current = widget().currentWidget()) {
            EXPECT_TRUE(current->findChild<UI::TabPageState*>()->isActiveView()) << c.name;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !gone; }, 5000)) << c.name;  // after a repaint
    }
}

// Building a start page holds the window for a while: the one a document replaced is kept out of
// sight, no active view, and comes back when a tab without a document is asked for; one at a time.
TEST_F(TabsControllerTest, AReplacedStartPageIsKeptForTheNextTabWithoutADocument) {
    tabs.AddEmptyTab();
    QPointer<QWidget> start = widget().currentWidget();
    QPointer<UI::TabPageState> state = start->findChild<UI::TabPageState*>();
    ASSERT_TRUE(state && state->isActiveView());

    tabs.ReplaceCurrentTab(harness.Open("first.pdf"));
    QPointer<QWidget> document = widget().currentWidget();
    tabs.CloseTab(widget().currentIndex());
    // The document page serves as a clock: once its deferred deletion has run, a start page that
    // had been given up earlier would be gone as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !document; }, 5000));
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->isVisible());
    EXPECT_FALSE(state->isActiveView()) << "a page aside opens no dialog";
    // CloseTab was called directly, so no start page was added and the model is empty. The kept
    // page is in no row while it is aside.
    EXPECT_EQ(tabPages.rowCount(), 0);

    tabs.AddEmptyTab();
    EXPECT_EQ(widget().currentWidget(), start.data());
    EXPECT_TRUE(state->isActiveView());
    EXPECT_EQ(Titles(), std::vector<QString>{"New tab"});
    EXPECT_EQ(tabPages.rowCount(), 1);

    tabs.AddEmptyTab();
    EXPECT_NE(widget().currentWidget(), start.data()) << "the kept page is in its tab already";
    EXPECT_EQ(widget().count(), 2);
}

// A box that a page's QML opened (the default-application question over the start page when a
// file opens meanwhile) runs in that page's context: it keeps answering after its page is
// replaced, and the page goes once the box is closed.
TEST_F(TabsControllerTest, ABoxOfAReplacedPageKeepsAnsweringAndThePageGoesWithIt) {
    // This tab has no box. Its page is given up after the boxed one, and once it is deleted the
    // boxed page has had its chance to go too.
    const int plain = AddDocument("plain.pdf");
    QPointer<QWidget> plainPage = widget().currentWidget();
    AddDocument("boxed.pdf");
    auto* page = qobject_cast<QQuickWidget*>(widget().currentWidget());
    ASSERT_TRUE(page && page->rootObject());
    QQmlComponent component(&harness.engine);
    component.setData("import QtQuick 2.12\nimport QtQuick.Window 2.12\n"
                      "Window { visible: true; property int answers: 0; function answer() { answers += 1 } }",
                      QUrl());
    // Creating the window in the context of the page's root object is what ties it to the page, as
    // for a box opened by the page's own QML.
    std::unique_ptr<QObject> box(component.create(qmlContext(page->rootObject())));
    ASSERT_TRUE(box) << component.errorString().toStdString();
    QPointer<QWidget> boxedPage = page;

    tabs.ReplaceCurrentTab(harness.Open("merged.pdf"));
    tabs.CloseTab(tabs.GetIndexByTabId(plain));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !plainPage; }, 5000));
    ASSERT_TRUE(boxedPage);
    // The call runs QML code that needs the box's context, so the counter reaching 1 shows that
    // the context still works.
    QMetaObject::invokeMethod(box.get(), "answer");
    EXPECT_EQ(box->property("answers").toInt(), 1);

    // The box is closed but not deleted, as the unique_ptr still holds it. Closing alone must let
    // the page go.
    static_cast<QWindow*>(box.get())->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxedPage; }, 5000));
}

// Back in a tab, the kept start page is told so: it then reads the shared start-page settings
// as a new page would.
TEST_F(TabsControllerTest, AKeptStartPageIsToldWhenItIsBackInATab) {
    tabs.AddEmptyTab();
    auto* start = qobject_cast<QQuickWidget*>(widget().currentWidget());
    ASSERT_TRUE(start && start->rootObject());
    QObject* layout = start->rootObject()->findChild<QObject*>("rootLayout");
    ASSERT_NE(layout, nullptr);
    // The signal is declared in QML, so it has no C++ member to point at and is named by its text.
    QSignalSpy returned(layout, SIGNAL(startPageReturned()));
    tabs.ReplaceCurrentTab(harness.Open("first.pdf"));
    EXPECT_EQ(returned.count(), 0);
    tabs.AddEmptyTab();
    EXPECT_EQ(widget().currentWidget(), start);
    // One signal for the return of the kept page; putting it aside sent none, and the further
    // start page below must not add to the count.
    EXPECT_EQ(returned.count(), 1);
    tabs.AddEmptyTab();  // a page of its own
    EXPECT_EQ(returned.count(), 1);
}

// A page's QML context lives exactly as long as the page, and a window's pages (the kept start
// page too) go with its controller, which goes before the window's widgets: the window's close
// takes the road a tab's does.
TEST_F(TabsControllerTest, APagesContextLivesAsLongAsThePageAndThePagesGoWithTheirWindow) {
    UI::TabPagesModel windowPages;
    // The test makes its own controller, because it has to destroy it at a chosen moment, which
    // the fixture's member does not allow. windowPages is declared earlier and so outlives it.
    auto window = std::make_unique<TabsController>(&harness.engine, strategy, std::make_shared<Util::ShortcutProvider>(),
                                                   &windowPages, nullptr);
    auto host = std::make_unique<QWidget>();
    window->GetTabWidget()->setParent(host.get());
    window->AddEmptyTab();
    // The root object's own context is a child of the one made for the page, hence
    // parentContext(). A page that is no QQuickWidget or has no root object gives a null pointer,
    // which the assertion below catches.
    const auto contextOf = [](QWidget* page) {
        auto* quick = qobject_cast<QQuickWidget*>(page);
        return quick && quick->rootObject() ? QPointer<QQmlContext>(qmlContext(quick->rootObject())->parentContext())
                                            : QPointer<QQmlContext>();
    };
    QPointer<QWidget> kept = window->GetTabWidget()->currentWidget();
    const QPointer<QQmlContext> keptContext = contextOf(kept);
    window->ReplaceCurrentTab(harness.Open("first.pdf"));
    QPointer<QWidget> document = window->GetTabWidget()->currentWidget();
    const QPointer<QQmlContext> documentContext = contextOf(document);
    ASSERT_TRUE(keptContext && documentContext);
    // The engine's root context would outlive the page and make the checks on its lifetime
    // meaningless, so the page must have one of its own.
    ASSERT_NE(keptContext.data(), harness.engine.rootContext());

    // No events run between this and the checks, so pages and contexts have to go within the
    // controller's destructor and not by a deferred delete. The host, which is the parent of the
    // tab widget, still exists at this point and goes last.
    window.reset();
    EXPECT_FALSE(kept || keptContext) << "the kept start page goes with its window";
    EXPECT_FALSE(document || documentContext);
    host.reset();
}

// A closed tab whose box is still up waits for it; its window closing meanwhile takes the page
// down, and the box with it, on the same road.
TEST_F(TabsControllerTest, AClosingWindowTakesARetiringPageAndItsBoxDown) {
    UI::TabPagesModel windowPages;
    auto window = std::make_unique<TabsController>(&harness.engine, strategy, std::make_shared<Util::ShortcutProvider>(),
                                                   &windowPages, nullptr);
    window->AddTab(harness.Open("boxed.pdf"));
    window->AddTab(harness.Open("other.pdf"));
    // Index 0 is boxed.pdf; other.pdf keeps a tab in the window after the first one closes.
    auto* page = qobject_cast<QQuickWidget*>(window->GetTabWidget()->widget(0));
    ASSERT_TRUE(page && page->rootObject());
    QQmlComponent component(&harness.engine);
    component.setData("import QtQuick 2.12\nimport QtQuick.Window 2.12\nWindow { visible: true }", QUrl());
    std::unique_ptr<QObject> box(component.create(qmlContext(page->rootObject())));
    ASSERT_TRUE(box) << component.errorString().toStdString();
    auto* boxWindow = static_cast<QWindow*>(box.get());
    const QPointer<QWidget> retiring = page;

    window->CloseTab(0);
    Testing::TabsHarness::Settle();
    ASSERT_TRUE(retiring) << "waits for its box";
    // The box is still open here, so the page cannot wait for it any longer. The box object
    // belongs to the unique_ptr and stays valid, which is why its visibility can still be read.
    window.reset();
    EXPECT_FALSE(retiring);
    EXPECT_FALSE(boxWindow->isVisible());
}

// A save question names its document, whose tab is in front and stays there while the question
// is open: a file handed over meanwhile opens in a tab behind it.
TEST_F(TabsControllerTest, ASaveQuestionNamesItsDocumentAndKeepsItInFront) {
    const int changed = AddDocument("changed.pdf", true);
    const int other = AddDocument("other.pdf");
    ASSERT_EQ(tabs.getActiveTabId(), other);
    int inFront = -1;
    // The function in an answer runs while the question is open, which is how a file arrives in
    // the middle of it. The tab in front is noted there, since after the question it might differ.
    strategy->answers = {{SaveDecision::Cancel, {}, [&] {
                              tabs.AddTab(harness.Open("handed.pdf"));
                              inFront = tabs.getActiveTabId();
                          }}};
    // The other tab is in front at this moment, so the controller first has to bring the changed
    // one forward.
    Close(tabs.GetIndexByTabId(changed));
    ASSERT_EQ(strategy->questions.size(), 1u);
    EXPECT_EQ(strategy->questions[0].currentPath, harness.PathOf("changed.pdf").toStdString());
    EXPECT_EQ(inFront, changed);
    EXPECT_EQ(tabs.getActiveTabId(), changed);
    EXPECT_EQ(Titles(), (std::vector<QString>{"changed.pdf", "other.pdf", "handed.pdf"}));

    strategy->answers = {{SaveDecision::Cancel, {}, [&] { tabs.AddTab(harness.Open("second.pdf")); }}};
    // The same rule holds for a question raised by a save and not by a close. Cancel makes the
    // call return false.
    EXPECT_FALSE(tabs.saveCurrentTab(Invoker::Menu));
    EXPECT_EQ(tabs.getActiveTabId(), changed);
    // Once the question is answered, new tabs come in front again.
    tabs.AddTab(harness.Open("after.pdf"));
    EXPECT_EQ(widget().tabText(widget().currentIndex()), "after.pdf");
}

TEST_F(TabsControllerTest, ClosableAndMovableFollowTheTabs) {
    tabs.AddEmptyTab();
    // A lone start page can be neither closed nor moved. A lone document can be closed, and moving
    // needs a second tab.
    EXPECT_FALSE(widget().tabsClosable());
    EXPECT_FALSE(widget().isMovable());
    tabs.ReplaceCurrentTab(harness.Open("a.pdf"));
    EXPECT_TRUE(widget().tabsClosable());
    EXPECT_FALSE(widget().isMovable());
    tabs.AddEmptyTab();
    EXPECT_TRUE(widget().tabsClosable());
    EXPECT_TRUE(widget().isMovable());
}

TEST_F(TabsControllerTest, CloseButtonAsksForChangedDocuments) {
    struct Case {
        const char* name;
        bool changed;
        std::optional<SaveDecision> decision;  // none: no question expected
        bool failSave;
        bool closes;
    };
    const Case cases[] = {
        {"save", true, SaveDecision::Save, false, true},
        {"dont save", true, SaveDecision::DontSave, false, true},
        {"cancel", true, SaveDecision::Cancel, false, false},
        {"failed save", true, SaveDecision::Save, true, false},
        {"unchanged", false, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a start page beside it, the document is not the last tab, so its closing does not
        // bring in a new start page.
        tabs.AddEmptyTab();
        const QString name = QString("%1.pdf").arg(QString(c.name).replace(' ', '_'));
        const int tab = AddDocument(name, c.changed);
        PagesModel* model = harness.models.back().get();
        // The refusal has to be set before the close, as the save starts inside it. A save that
        // fails must leave the tab open.
        if (c.failSave)
            harness.registry->RefuseNext("Save");
        strategy->questions.clear();
        if (c.decision)
            strategy->answers.push_back({*c.decision, {}, {}});
        Close(tabs.GetIndexByTabId(tab));
        // The write goes on in the background after Close returns, so the tab must still be there;
        // it leaves once FinishSaves has let the write end.
        if (c.decision == SaveDecision::Save && !c.failSave) {
            EXPECT_NE(tabs.GetIndexByTabId(tab), -1) << "closed before the file was written";
        }
        harness.FinishSaves();
        EXPECT_EQ(strategy->questions.size(), c.decision ? 1u : 0u);
        EXPECT_EQ(tabs.GetIndexByTabId(tab) == -1, c.closes);
        if (c.decision == SaveDecision::Save && !c.failSave) {
            EXPECT_FALSE(model->HasChanges());
        }
        // Not saving leaves the model's changes as they are: they are dropped with the tab and not
        // undone.
        if (c.decision == SaveDecision::DontSave) {
            EXPECT_TRUE(model->HasChanges());
        }
        if (!strategy->questions.empty()) {
            EXPECT_EQ(strategy->questions[0].invoker, Invoker::Close);
        }
        // CloseTab asks nothing and adds no start page, so the loop ends even with the changed
        // tabs that the refused cases leave. Through the close button it would not end, since a
        // start page would follow the last tab.
        while (tabs.getTabsCount() > 0)
            tabs.CloseTab(0);
    }
}

// A save writes in the background: closing its tab meanwhile asks nothing more, and the tab
// goes once the file is written.
TEST_F(TabsControllerTest, ATabClosedDuringItsSaveGoesOnceTheFileIsWritten) {
    const int tab = AddDocument("saved.pdf", true);
    PagesModel* model = harness.models.back().get();
    strategy->answers = {{SaveDecision::Save, {}, {}}};
    // With the answers held back, the save stays unfinished for as long as the test needs to act
    // during it. This has to be set before the save starts.
    harness.registry->HoldSaveAnswers(true);
    // A save that waited inside the call would wait for good: this lets its answer go.
    QTimer::singleShot(10000, model, [this] { harness.registry->HoldSaveAnswers(false); });
    EXPECT_TRUE(tabs.saveCurrentTab(Invoker::Menu));
    ASSERT_TRUE(model->IsSaving()) << "the save waited for the write";
    // A second save during the write succeeds without a question of its own; a single answer was
    // queued.
    EXPECT_TRUE(tabs.saveCurrentTab(Invoker::Hotkey)) << "the running write saves it";
    Close(tabs.GetIndexByTabId(tab));
    EXPECT_EQ(strategy->questions.size(), 1u) << "asked again while the file was written";
    EXPECT_NE(tabs.GetIndexByTabId(tab), -1) << "closed before the file was written";
    // One held answer shows that the two save calls led to one write. Its release lets the save
    // end, and the close asked for meanwhile is then carried out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return harness.registry->HeldSaveAnswers() == 1; }, 60000));
    harness.registry->HoldSaveAnswers(false);
    harness.FinishSaves();
    EXPECT_EQ(tabs.GetIndexByTabId(tab), -1);
    EXPECT_EQ(strategy->questions.size(), 1u);
}

TEST_F(TabsControllerTest, LastTabLeavesAStartPageOnlyThroughTheCloseButton) {
    AddDocument("a.pdf");
    // The close button puts a start page in place of the last tab, while CloseCurrentTab below
    // leaves no tab at all.
    Close(0);
    EXPECT_EQ(tabs.getTabsCount(), 1);
    EXPECT_FALSE(tabs.CurrentTabHasDocument());
    tabs.ReplaceCurrentTab(harness.Open("b.pdf"));
    EXPECT_TRUE(tabs.CloseCurrentTab());
    EXPECT_EQ(tabs.getTabsCount(), 0);
    // Without a tab, closing and saving return false and do nothing. ReplaceCurrentTab has nothing
    // to replace then, so it adds a tab.
    EXPECT_FALSE(tabs.CloseCurrentTab());
    EXPECT_FALSE(tabs.saveCurrentTab(Invoker::Menu));
    EXPECT_FALSE(tabs.saveAsCurrentTab(Invoker::Menu));
    tabs.ReplaceCurrentTab(harness.Open("c.pdf"));
    EXPECT_EQ(tabs.getTabsCount(), 1);
    EXPECT_TRUE(tabs.CurrentTabHasDocument());
}

TEST_F(TabsControllerTest, CloseAllTabsStopsAtTheFirstRefusal) {
    const int a = AddDocument("a.pdf", true);
    const int b = AddDocument("b.pdf", true);
    const int c = AddDocument("c.pdf", true);
    // Tabs are asked from last to first: c is closed without saving, b is refused, and a is never
    // asked. So a and b keep indexes 0 and 1.
    strategy->answers = {{SaveDecision::DontSave, {}, {}}, {SaveDecision::Cancel, {}, {}}};
    EXPECT_FALSE(tabs.CloseAllTabs());
    EXPECT_EQ(tabs.GetIndexByTabId(c), -1);
    EXPECT_EQ(tabs.GetIndexByTabId(a), 0);
    EXPECT_EQ(tabs.GetIndexByTabId(b), 1);
    EXPECT_EQ(tabs.getActiveTabId(), b);  // the question belonged to the visible tab

    // From the context menu a refusal adds no start page either.
    strategy->answers = {{SaveDecision::Cancel, {}, {}}};
    ChooseInContextMenu("closeAllTabs");
    // The single Cancel answers for b, the last tab, and that ends the closing, so both tabs stay.
    tabs.ShowTabContextMenu(0, QPoint(10, 10));
    EXPECT_EQ(tabs.getTabsCount(), 2);
    strategy->answers = {{SaveDecision::DontSave, {}, {}}, {SaveDecision::DontSave, {}, {}}};
    ChooseInContextMenu("closeAllTabs");
    tabs.ShowTabContextMenu(0, QPoint(10, 10));
    // With both questions answered, b and a close, and the one tab left is a new start page.
    EXPECT_EQ(tabs.getTabsCount(), 1);
    EXPECT_FALSE(tabs.CurrentTabHasDocument());
}

TEST_F(TabsControllerTest, ContextMenuClosesAskBeforeChangesAreLost) {
    const int a = AddDocument("a.pdf", true);
    const int b = AddDocument("b.pdf", true);
    const int c = AddDocument("c.pdf");
    strategy->answers = {{SaveDecision::Cancel, {}, {}}};
    ChooseInContextMenu("closeTab");
    tabs.ShowTabContextMenu(tabs.GetIndexByTabId(b), QPoint(10, 10));
    EXPECT_EQ(strategy->questions.size(), 1u);
    EXPECT_NE(tabs.GetIndexByTabId(b), -1);

    // Others of c: b is asked first (last to first) and refused, so a stays too.
    strategy->answers = {{SaveDecision::Cancel, {}, {}}};
    ChooseInContextMenu("closeOtherTabs");
    tabs.ShowTabContextMenu(tabs.GetIndexByTabId(c), QPoint(10, 10));
    EXPECT_EQ(tabs.getTabsCount(), 3);
    // Now b and then a may go. c is unchanged and is the tab the menu was opened on, so it stays
    // and no third answer is needed.
    strategy->answers = {{SaveDecision::DontSave, {}, {}}, {SaveDecision::DontSave, {}, {}}};
    ChooseInContextMenu("closeOtherTabs");
    tabs.ShowTabContextMenu(tabs.GetIndexByTabId(c), QPoint(10, 10));
    EXPECT_EQ(tabs.getTabsCount(), 1);
    EXPECT_EQ(tabs.getActiveTabId(), c);
    EXPECT_EQ(tabs.GetIndexByTabId(a), -1);
}

TEST_F(TabsControllerTest, ContextMenuItemsFollowTheTabs) {
    tabs.AddEmptyTab();
    // Opens the menu on a tab and returns the enabled state of its items in their order. The
    // timer's function may fill a local vector, because ShowTabContextMenu comes back after that
    // function has closed the menu.
    const auto enabled = [this](int index) {
        std::vector<bool> states;
        QTimer::singleShot(0, [&states] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                states.push_back(action->isEnabled());
            menu->close();
        });
        tabs.ShowTabContextMenu(index, QPoint(10, 10));
        return states;
    };
    // A lone start page offers nothing. Beside another tab its closing items work, but the first
    // item still needs a document and is enabled for index 1.
    EXPECT_EQ(enabled(0), (std::vector<bool>{false, false, false, false}));
    AddDocument("a.pdf");
    EXPECT_EQ(enabled(0), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(enabled(1), (std::vector<bool>{true, true, true, true}));
}

TEST_F(TabsControllerTest, ATabGoingAwayDuringTheQuestionDoesNotShiftWhichTabCloses) {
    const int a = AddDocument("a.pdf");
    const int b = AddDocument("b.pdf", true);
    const int c = AddDocument("c.pdf");
    const int documentOfA = tabs.GetDocumentId(a);
    strategy->answers = {{SaveDecision::DontSave, {}, [&] {
                              tabs.CloseTabWithDocument(documentOfA);  // a cloud close moves b to 0
                              tabs.AddTab(nullptr);                    // and a tab arrives
                          }}};
    // b is at index 1 when its question opens. During it a closes and a tab is added at the end,
    // so the order becomes b, c, new. A close that kept using index 1 would take c; going by id, b
    // closes, c moves to 0 and two tabs remain.
    Close(tabs.GetIndexByTabId(b));
    EXPECT_EQ(tabs.GetIndexByTabId(b), -1);
    EXPECT_EQ(tabs.GetIndexByTabId(c), 0);
    EXPECT_EQ(tabs.getTabsCount(), 2);
}

TEST_F(TabsControllerTest, SaveRules) {
    AddDocument("unchanged.pdf");
    // With nothing to save, the call counts as a success and asks nothing. Save As, further down,
    // asks even for an unchanged document.
    EXPECT_TRUE(tabs.saveCurrentTab(Invoker::Menu));
    EXPECT_TRUE(strategy->questions.empty());

    strategy->answers = {{SaveDecision::Save, harness.PathOf("copy.pdf").toStdString(), {}}};
    EXPECT_TRUE(tabs.saveAsCurrentTab(Invoker::Toolbar));
    harness.FinishSaves();
    ASSERT_EQ(strategy->questions.size(), 1u);
    EXPECT_TRUE(strategy->questions[0].saveAs);
    EXPECT_EQ(strategy->questions[0].currentPath, harness.PathOf("unchanged.pdf").toStdString());
    EXPECT_EQ(strategy->questions[0].invoker, Invoker::Toolbar);
    EXPECT_TRUE(QFile::exists(harness.PathOf("copy.pdf")));

    AddDocument("changed.pdf", true);
    strategy->questions.clear();
    // An empty path in the answer means the document's own file, while the Save As answer above
    // names another one.
    strategy->answers = {{SaveDecision::Save, {}, {}}};
    EXPECT_TRUE(tabs.saveCurrentTab(Invoker::Hotkey));
    harness.FinishSaves();
    ASSERT_EQ(strategy->questions.size(), 1u);
    EXPECT_FALSE(strategy->questions[0].saveAs);
    EXPECT_EQ(strategy->questions[0].invoker, Invoker::Hotkey);

    // A document without a file is always saved under a new name.
    PagesModel* fresh = harness.NewDocument();
    tabs.AddTab(fresh);
    ASSERT_TRUE(fresh->containsTempDoc());
    strategy->questions.clear();
    strategy->answers = {{SaveDecision::Cancel, {}, {}}};
    EXPECT_FALSE(tabs.saveCurrentTab(Invoker::Menu));
    ASSERT_EQ(strategy->questions.size(), 1u);
    EXPECT_TRUE(strategy->questions[0].saveAs);
    EXPECT_EQ(strategy->questions[0].currentPath, "");

    tabs.AddEmptyTab();
    // A start page has no document to write, so Save As returns false there.
    EXPECT_FALSE(tabs.saveAsCurrentTab(Invoker::Menu));
}

// A document whose file its user may not write is not saved over it: the message names the file
// and offers Save As, which writes another file; the read-only file stays as it was.
TEST_F(TabsControllerTest, SavingOverAReadOnlyFileOffersSaveAs) {
    AddDocument("read-only.pdf", true);
    const QString path = harness.PathOf("read-only.pdf");
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Taken before the file is locked, to compare after each road.
    const QByteArray before = contents();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // Root may write a file whatever its mode; an immutable file it may not.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(QProcess::execute("chattr", {"+i", path}), 0);
    }
    // Clears the immutable flag at whatever point the test ends, a failed assertion included: a
    // shared_ptr built with a deleter calls it even for a null pointer. With the flag still set,
    // the temporary folder could not be removed.
    const std::shared_ptr<void> writable(nullptr, [&](void*) {
        if (root)
            QProcess::execute("chattr", {"-i", path});
    });

    // The cancelled road comes first, since it leaves the document changed and still to be saved
    // for the second. There the first Save has no path and leads to the Save As question, whose
    // answer names copy.pdf.
    const struct {
        const char* name;
        Invoker::Type invoker;
        std::deque<ScriptedSaveStrategy::Answer> answers;
        bool saved;
        bool copied;
    } roads[] = {
        {"cancelled", Invoker::Hotkey, {{SaveDecision::Cancel, {}, {}}}, false, false},
        {"saved as another file", Invoker::Menu,
         {{SaveDecision::Save, {}, {}}, {SaveDecision::Save, harness.PathOf("copy.pdf").toStdString(), {}}}, true, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        // Whether copy.pdf exists is one of the results, so it must not be left over from an
        // earlier road.
        QFile::remove(harness.PathOf("copy.pdf"));
        strategy->questions.clear();
        strategy->answers = road.answers;
        EXPECT_EQ(tabs.saveCurrentTab(road.invoker), road.saved);
        harness.FinishSaves();
        ASSERT_FALSE(strategy->questions.empty());
        EXPECT_TRUE(strategy->questions[0].readOnly) << "no word of the file being read-only";
        EXPECT_EQ(strategy->questions[0].currentPath, path.toStdString());
        // As many questions as queued answers: none was left unused and none was asked beyond
        // them.
        EXPECT_EQ(strategy->questions.size(), road.answers.size());
        EXPECT_EQ(QFile::exists(harness.PathOf("copy.pdf")), road.copied);
        EXPECT_EQ(contents(), before);
    }
    EXPECT_NE(ReadOnlyFileText(path).indexOf("\"read-only.pdf\" is read-only"), -1);
}

// Save As onto the file of another open document is refused with a message and the name is
// asked again, whichever name leads to the file (a folder link, a hard link); the other
// document's file stays as it was. Cancel on the message ends the Save As.
TEST_F(TabsControllerTest, SaveAsOntoAnotherOpenDocumentAsksForAnotherName) {
    // This document is open in the harness but has no tab here; being open is enough to protect
    // its file.
    harness.Open("other.pdf");
    const QString otherPath = harness.PathOf("other.pdf");
    ASSERT_TRUE(QDir(harness.dir.path()).mkdir("real"));
    // The link inside "real" points back to the harness's folder, so real/linked/other.pdf is the
    // same file as other.pdf under a different path.
    ASSERT_TRUE(QFile::link(harness.dir.path(), harness.PathOf("real/linked")));
    const QString hardLink = harness.PathOf("hard link.pdf");
    // A hard link has a path of its own and is no link to resolve, so comparing paths, even
    // resolved ones, cannot tell that it is the same file.
    ASSERT_EQ(::link(otherPath.toLocal8Bit().constData(), hardLink.toLocal8Bit().constData()), 0);
    const auto contents = [&otherPath] {
        QFile file(otherPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    AddDocument("mine.pdf", true);
    const struct {
        const char* name;
        QString path;
        Invoker::Type invoker;
    } roads[] = {{"its path", otherPath, Invoker::Menu},
                 {"its path, closing", otherPath, Invoker::Close},
                 {"through a folder link", harness.PathOf("real/linked/other.pdf"), Invoker::Menu},
                 {"a hard link", hardLink, Invoker::Toolbar}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        strategy->questions.clear();
        strategy->pathsInUse.clear();
        // The first answer names the file in use and is refused with a message; the second cancels
        // the repeated question, which makes the call return false.
        strategy->answers = {{SaveDecision::Save, road.path.toStdString(), {}}, {SaveDecision::Cancel, {}, {}}};
        EXPECT_FALSE(tabs.saveAsCurrentTab(road.invoker));
        EXPECT_EQ(strategy->pathsInUse, std::vector<std::string>{road.path.toStdString()});
        ASSERT_EQ(strategy->questions.size(), 2u) << "asked again";
        // The repeated question of a closing tab comes as Menu and not as Close; other callers
        // keep their own invoker.
        EXPECT_EQ(strategy->questions[1].invoker, road.invoker == Invoker::Close ? Invoker::Menu : road.invoker)
            << "a closing tab is not asked to save twice";
    }
    EXPECT_EQ(contents(), before);

    strategy->questions.clear();
    strategy->pathsInUse.clear();
    // Now the message itself is cancelled. A second answer is queued all the same, so that a
    // wrongly repeated question would be counted and not run out of answers.
    strategy->chooseAnotherName = false;
    strategy->answers = {{SaveDecision::Save, otherPath.toStdString(), {}}, {SaveDecision::Save, "", {}}};
    EXPECT_FALSE(tabs.saveAsCurrentTab(Invoker::Menu));
    EXPECT_EQ(strategy->questions.size(), 1u) << "Cancel on the message asked for a name again";
    EXPECT_EQ(contents(), before);

    strategy->questions.clear();
    strategy->pathsInUse.clear();
    strategy->chooseAnotherName = true;
    // The same start, but the repeated question gets a free name: one message, then a normal save.
    strategy->answers = {{SaveDecision::Save, otherPath.toStdString(), {}},
                         {SaveDecision::Save, harness.PathOf("new name.pdf").toStdString(), {}}};
    EXPECT_TRUE(tabs.saveAsCurrentTab(Invoker::Toolbar));
    harness.FinishSaves();
    EXPECT_EQ(strategy->pathsInUse.size(), 1u);
    EXPECT_TRUE(QFile::exists(harness.PathOf("new name.pdf")));
}

// Another program's version of the file (three pages, written beside it and renamed over it)
// is overwritten only when the user says so, and the question names the change; once the
// document is saved, the usual question comes back.
TEST_F(TabsControllerTest, SavingOverAFileAnotherProgramChangedAsksFirst) {
    const QString path = harness.PathOf("report.pdf");
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The document is opened before its file is swapped, so what it knows is the earlier version.
    const int tab = AddDocument("report.pdf", true);
    const std::string theirs = harness.dir.filePathUtf8("theirs.pdf");
    ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(theirs, 3));
    // QFile::rename does not replace an existing file, so the old one is removed first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(QString::fromStdString(theirs), path));
    const QByteArray replaced = contents();

    const struct {
        const char* name;
        Invoker::Type invoker;
        SaveDecision answer;
    } refusals[] = {{"menu", Invoker::Menu, SaveDecision::Cancel},
                    {"key", Invoker::Hotkey, SaveDecision::Cancel},
                    {"closing", Invoker::Close, SaveDecision::Cancel}};
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        strategy->questions.clear();
        strategy->answers = {{c.answer, {}, {}}};
        if (c.invoker == Invoker::Close) {
            // A close is started through the button's signal, and a refusal shows in the tab still
            // being there, as this way has no result to return.
            Close(tabs.GetIndexByTabId(tab));
            EXPECT_NE(tabs.GetIndexByTabId(tab), -1);
        } else {
            EXPECT_FALSE(tabs.saveCurrentTab(c.invoker));
        }
        ASSERT_EQ(strategy->questions.size(), 1u);
        EXPECT_TRUE(strategy->questions[0].overChangedFile) << "the question does not name the change";
        EXPECT_EQ(strategy->questions[0].currentPath, path.toStdString());
        EXPECT_EQ(strategy->questions[0].invoker, c.invoker);
        EXPECT_EQ(contents(), replaced) << "the other program's version was overwritten";
    }

    strategy->questions.clear();
    strategy->answers = {{SaveDecision::Save, {}, {}}};
    EXPECT_TRUE(tabs.saveCurrentTab(Invoker::Menu));
    harness.FinishSaves();
    EXPECT_NE(contents(), replaced);
    // The questions are not cleared before this second save, so its question is number 1 in the
    // list. The document must have taken the file it wrote itself as the known version.
    Testing::TabsHarness::Change(*harness.models.back());
    strategy->answers = {{SaveDecision::Save, {}, {}}};
    EXPECT_TRUE(tabs.saveCurrentTab(Invoker::Menu));
    harness.FinishSaves();
    ASSERT_EQ(strategy->questions.size(), 2u);
    EXPECT_FALSE(strategy->questions[1].overChangedFile) << "its own save counted as another program's";
}

TEST_F(TabsControllerTest, AMovedTabKeepsItsStateAndFollowsItsNewController) {
    UI::TabPagesModel otherPages;
    TabsController other(&harness.engine, strategy, std::make_shared<Util::ShortcutProvider>(), &otherPages, nullptr);
    // Two tabs use up ids 0 and 1, so the moved tab, with id 0 here, has to become 2 over there.
    // An unchanged id would be noticed.
    other.AddEmptyTab();
    other.AddEmptyTab();

    const int tab = AddDocument("a.pdf");
    auto* page = qobject_cast<QQuickWidget*>(widget().currentWidget());
    auto* state = page->findChild<UI::TabPageState*>();
    state->setEditMode(UI::TabPageState::EditMode::AddText);
    state->setZoomMode(UI::TabPageState::ZoomMode::ActualSize);

    // Taking a tab removes its row but keeps its page alive in the record. The state object is
    // therefore the same before and after, with its edit and zoom modes.
    const UI::TabData taken = tabs.TakeTab(tab);
    EXPECT_EQ(tabPages.rowCount(), 0);
    other.AppendWidget(taken);
    EXPECT_EQ(other.getActiveTabId(), 2);
    EXPECT_EQ(state->GetTabId(), 2);
    EXPECT_EQ(state->editMode(), UI::TabPageState::EditMode::AddText);
    EXPECT_EQ(state->zoomMode(), UI::TabPageState::ZoomMode::ActualSize);
    EXPECT_EQ(otherPages.rowCount(), 3);
    // The page's QML reaches its controller through this property, so it must be set to the new
    // one; otherwise its calls would go to the window it left.
    EXPECT_EQ(taken.context->contextProperty("tabsController").value<QObject*>(), &other);
    EXPECT_EQ(taken.context->parent(), taken.widget.data()) << "the context goes with its page";
    EXPECT_TRUE(other.TabHasDocument(2));
}

TEST_F(TabsControllerTest, RefusesARecordWithoutPage) {
    tabs.AddEmptyTab();
    UI::TabData record = tabs.TakeTab(0);
    // Deleting the page leaves a record that still has its other data but no widget to insert.
    delete record.widget.data();
    Zarvel::Test::LogCapture log;
    tabs.AppendWidget(record);
    EXPECT_TRUE(log.contains(google::GLOG_WARNING,
                             "Zarvel::PDF::UI::TabsController::AppendWidget: Incorrect tabData insertion!"));
    tabs.AddEmptyTab();
    // The refused record used up no id: after the first tab's 0 comes 1.
    EXPECT_EQ(tabs.getActiveTabId(), 1);
    // Taking an unknown id gives a record with index -1 and leaves the tabs alone.
    EXPECT_EQ(tabs.TakeTab(42).index, -1);
}

TEST_F(TabsControllerTest, LookupsAndSelection) {
    tabs.AddEmptyTab();
    const int a = AddDocument("a.pdf");
    const int b = AddDocument("b.pdf");
    // The open start page has no path, but an empty path must not find it.
    EXPECT_EQ(tabs.FindTabIdByPath(""), -1);
    EXPECT_EQ(tabs.FindTabIdByPath(harness.PathOf("a.pdf")), a);
    EXPECT_EQ(tabs.FindTabIdByPath(harness.PathOf("none.pdf")), -1);
    EXPECT_EQ(tabs.GetTabTitle(b), "b.pdf");
    EXPECT_EQ(tabs.GetTabTitle(99), "");

    // The selection stops at both ends: next on the last tab stays there, and three steps back
    // from index 2 go to 1, 0 and 0 again.
    tabs.SelectNextTab();
    EXPECT_EQ(tabs.getActiveTabId(), b);
    tabs.SelectPreviousTab();
    tabs.SelectPreviousTab();
    tabs.SelectPreviousTab();
    EXPECT_EQ(tabs.getActiveTabId(), 0);

    QSignalSpy changed(&tabs, &TabsController::CurrentTabChanged);
    // Selecting the tab that is already active must not announce a change.
    tabs.SetActiveTab(0);
    EXPECT_EQ(changed.count(), 0);
    tabs.SetActiveTab(b);
    EXPECT_EQ(changed.count(), 1);

    // Sent by hand in place of a drag: the controller must exchange the two indexes while the ids
    // stay with their tabs.
    emit widget().TabShuffled(1, 2);
    EXPECT_EQ(tabs.GetIndexByTabId(a), 2);
    EXPECT_EQ(tabs.GetIndexByTabId(b), 1);

    // models[0] is a.pdf, the first one opened. It is the one changed document, so the switch from
    // the start page has to end there.
    Testing::TabsHarness::Change(*harness.models[0]);
    tabs.SetActiveTab(0);
    tabs.SwitchToUnsavedDocumentTab();
    EXPECT_EQ(tabs.getActiveTabId(), a);
}

TEST_F(TabsControllerTest, APageWithoutItsQmlIsStillRecorded) {
    // The redirect has to be in place before the tab is made. The page then has no content, so its
    // document is not reported as open, yet the tab is counted and has its row.
    harness.engine.redirect("TabPageContent.qml", QUrl("qrc:/missing/TabPageContent.qml"));
    tabs.AddTab(harness.Open("a.pdf"));
    EXPECT_EQ(tabs.getTabsCount(), 1);
    EXPECT_EQ(tabs.GetActiveDocumentId(), -1);
    EXPECT_TRUE(tabs.GetOpenedDocumentIds().isEmpty());
    EXPECT_FALSE(tabs.CurrentTabHasDocument());
    EXPECT_EQ(tabPages.rowCount(), 1);
}

}  // namespace
