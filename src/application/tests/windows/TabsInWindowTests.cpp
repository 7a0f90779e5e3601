// The tab and menu classes inside a live main window.
#include "../view/ViewTestSupport.h"
#include "TextTransformItemImpl.h"
#include "WindowsHarness.h"

#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabData.h>
#include <Foliandra/View/TabWidget.h>
#include <Foliandra/View/TextTransformItem.h>
#include <Foliandra/View/TabPageState.h>
#include <Slidara/PresentationController.h>
#include <Slidara/PresentationWindow.h>
#include <TestSupport/PdfFixtures.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QQmlComponent>
#include <QMenu>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <functional>

#include <cstdio>

namespace Zarvel::PDF::UI {
namespace {

class TabsInWindowTest : public WindowsTest {
protected:
    void SetUp() override { MakeWindows(); }
};

TEST_F(TabsInWindowTest, MenuBarReadsTheWindowsActiveDocument) {
    ApplicationWindow* window = Window(0);
    MenuBar* bar = Bar(window);
    auto* print = bar->findChild<QAction*>("printMenuItem");
    emit bar->findChild<QMenu*>("fileMenu")->aboutToShow();
    EXPECT_FALSE(print->isEnabled());
    OpenInWindow(Pdf("report.pdf"));
    ASSERT_NE(window->GetActiveDocumentId(), -1);
    emit bar->findChild<QMenu*>("fileMenu")->aboutToShow();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(bar->findChild<QAction*>("saveAsMenuItem")->isEnabled());
}

TEST_F(TabsInWindowTest, AMovedTabsQmlSeesItsNewWindow) {
    ApplicationWindow* first = Window(0);
    auto second = std::make_unique<ApplicationWindow>(engine.get(), lookAndFeel, settingsSandbox.customization(),
                                                      controller, settings, nullptr, statistics, gsHelper, gui, 8);
    ASSERT_NE(second, nullptr);
    OpenInWindow(Pdf("report.pdf"));
    const TabData tab = first->TakeActiveTab();
    ASSERT_TRUE(tab.context);
    EXPECT_EQ(tab.context->contextProperty("applicationWindow").value<QObject*>(), first);
    second->AppendTab(tab);
    EXPECT_EQ(tab.context->contextProperty("applicationWindow").value<QObject*>(), second.get());
    EXPECT_EQ(second->findChild<TabWidget*>()->currentWidget(), tab.widget.data());
}

// With the tab's real page QML.
class PageInWindowTest : public WindowsTest {
protected:
    PageInWindowTest() : WindowsTest(true) {}
    void SetUp() override { MakeWindows(); }
};

// The window's search request (Ctrl+F, the menu) hands the keyboard to the tab's page, so typing
// reaches the search field wherever the keyboard was.
TEST_F(PageInWindowTest, TheSearchRequestGivesTheKeysToTheSearchField) {
    ApplicationWindow* window = Window(0);
    Activate(window);
    OpenInWindow(Pdf("report.pdf"));
    auto* tabs = window->findChild<TabWidget*>();
    auto* page = qobject_cast<QQuickWidget*>(tabs->currentWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->rootObject() && page->rootObject()->findChild<QQuickItem*>("mainToolbar"); }, 5000));
    tabs->tabBar()->setFocus();
    ASSERT_NE(QApplication::focusWidget(), page);

    emit Bar(window)->OpenSearchModeRequested(true);
    Settle();
    EXPECT_EQ(QApplication::focusWidget(), page);
    // The field is made when the search first opens.
    auto* input = page->rootObject()->findChild<QQuickItem*>("searchInput");
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(QApplication::focusWidget(), "line");
    Settle();
    EXPECT_EQ(input->property("text").toString(), "line");
}

// A document just opened takes the keys: PgDn turns its page without a click first.
TEST_F(PageInWindowTest, ADocumentOpenedTakesTheKeys) {
    ApplicationWindow* window = Window(0);
    Activate(window);
    auto* tabs = window->findChild<TabWidget*>();
    tabs->tabBar()->setFocus();  // the keys are elsewhere
    OpenInWindow(Pdf("report.pdf"));
    auto* page = qobject_cast<QQuickWidget*>(tabs->currentWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QQuickItem* pages = page->rootObject() ? page->rootObject()->findChild<QQuickItem*>("pagesView") : nullptr;
        return pages && pages->hasActiveFocus();
    }, 5000)) << "the page view never took the keys";
    EXPECT_EQ(QApplication::focusWidget(), page);
}

// While a text object is edited in place, the editing keys reach its editor through the real
// window, ahead of the window's shortcuts for the same keys, Undo and Redo among them.
TEST_F(PageInWindowTest, EditingKeysOfAnEditedTextBelongToTheEditor) {
    ApplicationWindow* window = Window(0);
    Activate(window);
    OpenInWindow(Pdf("report.pdf"));
    auto* page = qobject_cast<QQuickWidget*>(window->findChild<TabWidget*>()->currentWidget());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->rootObject() != nullptr; }, 5000));
    const auto fonts = std::make_shared<Testing::FixedFontProvider>();
    const std::unique_ptr<UI::Page> holder = Testing::MakePage(600, 800);
    QPointer<TextPageObject> object = new TextPageObject(fonts, Testing::MakeTextModel(L"line", 100, 700), nullptr);
    holder->AddPageObject(object.data());
    auto* item = new QML::TextTransformItem(object, QPointer<UI::Page>(holder.get()), page->rootObject());
    const std::unique_ptr<QML::TextTransformItem> owner(item);
    page->setFocus();
    item->setActiveInput(true);
    ASSERT_TRUE(item->hasActiveFocus());
    QLineEdit& editor = QML::ImplOf(*item).lineEditor;
    MenuBar* bar = Bar(window);
    QSignalSpy copies(bar, &MenuBar::CopyRequested);
    QSignalSpy pastes(bar, &MenuBar::PasteRequested);

    QWidget* keys = QApplication::focusWidget();
    ASSERT_EQ(keys, page);
    QTest::keyClick(keys, Qt::Key_End);
    QTest::keyClicks(keys, "AB");
    QTest::keyClick(keys, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(keys, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(editor.selectedText(), "AB");
    QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_End);
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), "lineABAB");
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor.selectedText(), "lineABAB");
    QTest::keyClick(keys, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), "");
    QTest::keyClick(keys, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), "lineABAB");
    EXPECT_EQ(copies.count(), 0);
    EXPECT_EQ(pastes.count(), 0);
    EXPECT_EQ(page->rootObject()->findChildren<QML::TextTransformItem*>().size(), 1) << "no second text object";

    // Undo and redo take back the typing, ahead of the document's Undo and Redo.
    QSignalSpy undos(bar, &MenuBar::UndoRequested);
    QSignalSpy redos(bar, &MenuBar::RedoRequested);
    QTest::keyClick(keys, Qt::Key_End);
    QTest::keyClicks(keys, "Z");
    ASSERT_EQ(editor.text(), "lineABABZ");
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), "lineABAB");
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.text(), "lineABABZ");
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor.text(), "lineABABZ");
    EXPECT_EQ(object->GetText(), "lineABABZ") << "the text object did not follow the editor";
    EXPECT_EQ(undos.count(), 0);
    EXPECT_EQ(redos.count(), 0);
}

// Another program replaces the file of an open document (a 9-page PDF by a 3-page one, renamed
// over it): the tab says so at once. Kept, the document stays as it is, and Save asks first,
// naming the change, and leaves the other program's file alone when refused. Changed once more
// and read again, the same tab shows the other program's pages.
TEST_F(PageInWindowTest, AFileChangedByAnotherProgramIsNoticedAndReadAgainInItsTab) {
    ApplicationWindow* window = Window(0);
    Activate(window);
    const QString path = Pdf("report.pdf", 9);
    const int id = OpenInWindow(path);
    auto* tabs = window->findChild<TabWidget*>();
    auto* page = qobject_cast<QQuickWidget*>(tabs->currentWidget());
    ASSERT_TRUE(page && QTest::qWaitFor([&] { return page->rootObject() != nullptr; }, 5000));
    const int tabCount = tabs->count(), tabIndex = tabs->currentIndex();
    const auto replaceFile = [&](int pages) {
        const QString theirs = dir.filePath("theirs.pdf");
        ASSERT_TRUE(Zarvel::Test::Fixtures::WriteNumberedPdf(theirs.toStdString(), pages));
        ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
    };
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto notice = [&]() -> QQuickItem* {
        QQuickItem* item = page->rootObject()->findChild<QQuickItem*>("fileChangedNotice");
        return item && item->isVisible() ? item : nullptr;
    };
    const auto click = [&](const char* button) {
        QObject* found = notice() ? notice()->findChild<QObject*>(button) : nullptr;
        ASSERT_NE(found, nullptr) << button;
        ASSERT_TRUE(QMetaObject::invokeMethod(found, "clicked"));
    };
    EXPECT_EQ(notice(), nullptr);

    replaceFile(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice() != nullptr; }, 5000)) << "no notice of the change";
    const QString text = notice()->findChild<QQuickItem*>("fileChangedText")->property("text").toString();
    EXPECT_TRUE(text.contains("report.pdf") && text.contains("changed by another program")) << text.toStdString();
    click("keepButton");
    EXPECT_EQ(notice(), nullptr);
    EXPECT_EQ(Model(id)->GetPageCount(), 9);

    const QByteArray theirs = contents();
    controller->rotatePages(id, {0}, true);
    Settle();
    ASSERT_TRUE(Model(id)->HasChanges());
    QStringList questions;
    {
        DialogWatch watch([&questions](QWidget* dialog) {
            if (auto* label = dialog->findChild<QLabel*>("m_textLabel"))
                questions << label->text();
            static_cast<QDialog*>(dialog)->reject();
        });
        emit Bar(window)->SaveRequested(false);
        Settle();
    }
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("report.pdf") && questions[0].contains("changed by another program"))
        << questions[0].toStdString();
    EXPECT_EQ(contents(), theirs) << "the other program's version was overwritten";

    replaceFile(4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice() != nullptr; }, 5000)) << "a second change went unnoticed";
    click("reloadButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->GetActiveDocumentId() != id; }, 5000));
    EXPECT_FALSE(controller->GetModel(id)) << "the old document stayed open";
    PagesModel* reloaded = Model(window->GetActiveDocumentId());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetPageCount(), 4);
    EXPECT_FALSE(reloaded->HasChanges());
    EXPECT_EQ(tabs->count(), tabCount);
    EXPECT_EQ(tabs->currentIndex(), tabIndex);
    EXPECT_EQ(tabs->tabText(tabIndex), "report.pdf");
}

// With the page QML and the presentation mode.
class PresentingWindowTest : public WindowsTest {
protected:
    PresentingWindowTest() : WindowsTest(true) {}
    void SetUp() override {
        MakeController(true);
        MakeWindows();
        window = Window(0);
        ASSERT_NE(window, nullptr);
        Activate(window);
        OpenInWindow(Pdf("slides.pdf"));
        page = qobject_cast<QQuickWidget*>(window->findChild<TabWidget*>()->currentWidget());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->rootObject() && Item("pagesView"); }, 5000));
    }
    QQuickItem* Item(const char* name) const { return page->rootObject()->findChild<QQuickItem*>(name); }
    static Presentation::UI::PresentationWindow* Presentation() {
        return VisibleHost<Presentation::UI::PresentationWindow>();
    }

    ApplicationWindow* window = nullptr;
    QQuickWidget* page = nullptr;
};

// Every road into the presentation presents, also when the window system hands the activation
// back to the hidden main window as the menu that asked for it closes.
TEST_F(PresentingWindowTest, EveryRoadIntoThePresentationPresents) {
    const struct {
        const char* name;
        std::function<void()> ask;
        bool fromAMenu;
    } roads[] = {
        {"F11", [&] { QTest::keyClick(page, Qt::Key_F11); }, false},
        {"View > Full screen",
         [&] {
             auto* item = Bar(window)->findChild<QAction*>("fullScreenMenuItem");
             ASSERT_NE(item, nullptr);
             emit Bar(window)->findChild<QMenu*>("viewMenu")->aboutToShow();
             ASSERT_TRUE(item->isEnabled());
             item->trigger();
         },
         true},
        {"the page's context menu",
         [&] {
             QQmlComponent component(engine.get(), QUrl("qrc:/components/PageViewContextMenu.qml"));
             // In the page view's scope, where the page area makes it.
             std::unique_ptr<QObject> menu(component.create(QQmlEngine::contextForObject(Item("pagesView"))));
             ASSERT_NE(menu, nullptr) << component.errorString().toStdString();
             QObject* item = menu->findChild<QObject*>("fullscreenPageViewContextMenu");
             ASSERT_NE(item, nullptr);
             QMetaObject::invokeMethod(item, "trigger");
         },
         true},
        {"the toolbar button",
         [&] {
             QQuickItem* button = Item("enterFullscreenMode");
             ASSERT_NE(button, nullptr);
             const QPointF centre = button->mapToScene({button->width() / 2, button->height() / 2});
             QTest::mouseClick(page, Qt::LeftButton, {}, centre.toPoint());
         },
         false},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        QApplication::setActiveWindow(window);
        Settle();
        page->setFocus();
        road.ask();
        if (road.fromAMenu) {
            QEvent activation(QEvent::WindowActivate);
            QCoreApplication::sendEvent(window, &activation);
        }
        Settle();
        EXPECT_TRUE(window->IsPresenting());
        EXPECT_TRUE(window->isHidden());
        ASSERT_NE(Presentation(), nullptr);
        EXPECT_TRUE(Presentation()->isFullScreen());

        controller->closePreviewMode();
        Settle();
        EXPECT_FALSE(window->IsPresenting());
        EXPECT_EQ(Presentation(), nullptr);
    }
}

// A document handed over by a second start while a modal dialog is open raises the dialog with
// the window, so the window never looks ready while the dialog holds the input; when the dialog
// closes, the keys go to the page view.
TEST_F(PresentingWindowTest, AModalDialogStaysOverTheWindowAndGivesTheKeysBackToThePages) {
    window->findChild<TabWidget*>()->tabBar()->setFocus();  // the keys are elsewhere
    QDialog dialog(window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(window);  // as the hand-over's raise of the main window does
    OpenInWindow(Pdf("second.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == dialog.windowHandle(); }, 3000))
        << "the dialog is not over the window";

    dialog.reject();
    Settle();
    page = qobject_cast<QQuickWidget*>(window->findChild<TabWidget*>()->currentWidget());
    ASSERT_TRUE(page && page->rootObject());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Item("pagesView") != nullptr; }, 5000));
    EXPECT_EQ(window->focusWidget(), page);
    EXPECT_TRUE(Item("pagesView")->hasFocus());
}

}  // namespace
}  // namespace Zarvel::PDF::UI
