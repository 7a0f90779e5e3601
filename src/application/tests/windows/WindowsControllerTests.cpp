#include "WindowsHarness.h"

#include <TestSupport/PdfFixtures.h>

#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/GuiController/MenuController.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Model/WindowsController.h>
#include <Foliandra/Settings/MainWindowSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/UI/InfoDialog.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/PasswordDialog.h>
#include <Foliandra/View/ShortcutsWindow.h>
#include <Foliandra/View/TabWidget.h>
#include <Foundation/Secret.h>
#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/VirtualDisplay.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

namespace Zarvel::PDF::UI {
namespace {

using Zarvel::Test::ModalDialogDriver;

TEST_F(WindowsTest, StartUpOpensOneEmptyWindowQuietly) {
    MakeWindows();
    ASSERT_EQ(windows->windowsCount(), 1);
    ApplicationWindow* first = Window(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->GetActiveDocumentId(), -1);
    EXPECT_EQ(windows->GetLastActiveWindow(), first);
    EXPECT_EQ(engine->rootContext()->contextProperty("windowsController").value<QObject*>(), windows.get());
    EXPECT_TRUE(NewWindowEvents().isEmpty());
}

TEST_F(WindowsTest, NewWindowsCascadeFromTheWindowMovedLast) {
    MakeWindows();
    ApplicationWindow* first = Window(0);
    const QPoint start = first->geometry().topLeft();
    emit first->OpenNewWindowRequested();
    Settle();
    ApplicationWindow* second = Window(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->geometry().topLeft(), start + QPoint(30, 30));
    emit second->OpenNewWindowRequested();
    Settle();
    EXPECT_EQ(Window(2)->geometry().topLeft(), start + QPoint(60, 60));
    EXPECT_EQ(first->geometry().topLeft(), start);

    second->move(second->pos() + QPoint(70, -20));
    Settle();
    emit first->OpenNewWindowRequested();
    Settle();
    EXPECT_EQ(Window(3)->geometry().topLeft(), start + QPoint(130, 40));
    EXPECT_EQ(NewWindowEvents(), QStringList({"MENU 1", "MENU 2", "MENU 3"}));
}

// Without a window manager nothing hands the keyboard to a window that opens: the program does,
// so that the keys typed next (Ctrl+T) reach the new window, not the one behind it. Checked on an
// X server of its own, in a helper run of this program there.
TEST_F(WindowsTest, ANewWindowTakesTheKeyboardWithoutAWindowManager) {
    if (!Zarvel::Test::VirtualDisplay::InHelper()) {
        Zarvel::Test::VirtualDisplay display;
        ASSERT_TRUE(display.Start()) << "Xvfb did not start";
        QByteArray output;
        EXPECT_TRUE(display.RunCurrentTest(output, 120000)) << output.toStdString();
        return;
    }
    MakeWindows();
    ApplicationWindow* first = Window(0);
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    emit first->OpenNewWindowRequested();
    ApplicationWindow* second = Window(1);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(second));
    EXPECT_EQ(QApplication::activeWindow(), second);
}

TEST_F(WindowsTest, MaximizedNewWindowIsNotMoved) {
    settings->GetMainWindowSettings()->SetWindowState(Qt::WindowMaximized);
    MakeWindows();
    const QPoint start = Window(0)->geometry().topLeft();
    emit Window(0)->OpenNewWindowRequested();
    Settle();
    ASSERT_NE(Window(1), nullptr);
    EXPECT_TRUE(Window(1)->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Window(1)->geometry().topLeft(), start);
}

// Raising a minimized, maximized window leaves the active bit in its state; the last window's
// close still stores it as maximized, without its screen-sized geometry.
TEST_F(WindowsTest, AMaximizedWindowClosesAsMaximized) {
    MakeWindows();
    ApplicationWindow* first = Window(0);
    first->showMaximized();
    first->showMinimized();
    Settle();
    first->activateWindow();
    Settle();
    ASSERT_TRUE(first->windowState() & Qt::WindowMaximized);
    const auto store = settingsSandbox.application();
    store->SetInt("mainWindowWidth", 640);
    first->close();
    Settle();
    EXPECT_EQ(store->GetInt("mainWindowSizeType", -1), Qt::WindowMaximized);
    EXPECT_EQ(store->GetInt("mainWindowWidth", -1), 640);
}

TEST_F(WindowsTest, ModelSignalsReachTheWindowWithTheDocument) {
    MakeWindows();
    ApplicationWindow* first = Window(0);
    const int id = OpenInWindow(Pdf("a.pdf"));
    ASSERT_GE(id, 0);
    EXPECT_EQ(first->GetOpenedDocumentIds(), QSet<int>{id});

    emit controller->slidaraEntered(id);
    EXPECT_TRUE(first->IsPresenting());
    EXPECT_TRUE(first->isHidden());
    emit controller->switchToNormalModeRequested(id);
    EXPECT_FALSE(first->IsPresenting());
    EXPECT_TRUE(first->isVisible());
    emit controller->slidaraEntered(id + 100);  // no window holds it
    EXPECT_FALSE(first->IsPresenting());

    emit controller->CloseDocumentRequested(id);
    EXPECT_TRUE(first->GetOpenedDocumentIds().isEmpty());
    EXPECT_EQ(windows->windowsCount(), 1);

    emit first->OpenNewWindowRequested();
    Settle();
    ApplicationWindow* second = Window(1);
    ASSERT_NE(second, nullptr);
    Activate(second);
    const int other = OpenInWindow(Pdf("b.pdf"));
    EXPECT_EQ(second->GetOpenedDocumentIds(), QSet<int>{other});
    Activate(first);
    QSignalSpy closed(windows.get(), &WindowsController::AllWindowsClosed);
    emit controller->closeWindowFromPreviewModeRequested(other);
    Settle();
    EXPECT_EQ(windows->windowsCount(), 1);
    EXPECT_EQ(Window(1), nullptr);
    EXPECT_TRUE(log.contains("closePreviewMode"));
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(WindowsTest, LastActiveWindowSkipsPresentingWindows) {
    MakeWindows();
    ApplicationWindow* first = Window(0);
    emit first->OpenNewWindowRequested();
    Settle();
    ApplicationWindow* second = Window(1);
    Activate(second);
    Activate(first);
    EXPECT_EQ(windows->GetLastActiveWindow(), first);
    first->SetPresenting(true);
    EXPECT_EQ(windows->GetLastActiveWindow(), second);
    second->SetPresenting(true);
    EXPECT_EQ(windows->GetLastActiveWindow(), first) << "all presenting: the front window";

    // A document opened now goes to the front window that is not presenting.
    second->SetPresenting(false);
    Activate(second);
    first->SetPresenting(true);
    const int id = OpenInWindow(Pdf("a.pdf"));
    EXPECT_TRUE(second->GetOpenedDocumentIds().contains(id));

    log.clear();
    first->SetPresenting(false);
    first->SetPresenting(true);
    first->show();
    Activate(first);
    EXPECT_TRUE(log.contains("closePreviewMode")) << "activating a presenting window ends the presentation";
}

TEST_F(WindowsTest, DroppedTabMovesIntoTheWindowUnderItsCorner) {
    MakeWindows();
    ApplicationWindow* target = Window(0);
    target->setGeometry(100, 100, 700, 600);
    emit target->OpenNewWindowRequested();
    Settle();
    ApplicationWindow* source = Window(1);
    source->setGeometry(3000, 3000, 640, 600);  // away from the drop points
    Activate(source);
    const int id = OpenInWindow(Pdf("a.pdf"));
    ASSERT_TRUE(source->GetOpenedDocumentIds().contains(id));

    struct Case {
        const char* name;
        std::function<void()> prepare;
        QPoint corner;
        bool moved;
    };
    const Case cases[] = {
        {"over the desktop", [] {}, {1500, 900}, false},
        {"over a minimized window", [target] { target->showMinimized(); }, {200, 200}, false},
        {"over a hidden window", [target] { target->hide(); }, {200, 200}, false},
        {"into the client area", [target] { target->showNormal(); }, {200, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        Settle();
        ApplicationWindow* holder = nullptr;
        for (ApplicationWindow* window : Windows()) {
            if (window->GetOpenedDocumentIds().contains(id)) {
                holder = window;
            }
        }
        ASSERT_NE(holder, nullptr);
        const int before = windows->windowsCount();
        emit holder->TabMovedFromWindow(holder->TakeActiveTab());
        Settle();
        ASSERT_EQ(windows->windowsCount(), before + 1);
        ApplicationWindow* dragged = Windows().back();
        EXPECT_TRUE(dragged->IsFramelessStaysOnTop());
        EXPECT_TRUE(dragged->GetOpenedDocumentIds().contains(id));
        dragged->move(c.corner);
        Settle();
        emit dragged->Released(0);
        Settle();
        if (c.moved) {
            EXPECT_TRUE(target->GetOpenedDocumentIds().contains(id));
            EXPECT_EQ(windows->windowsCount(), before);
        } else {
            EXPECT_FALSE(dragged->IsFramelessStaysOnTop());
            EXPECT_EQ(windows->windowsCount(), before + 1);
        }
    }
    EXPECT_EQ(NewWindowEvents(), QStringList({"MENU 1", "TAB_DRAG 2", "TAB_DRAG 3", "TAB_DRAG 4", "TAB_DRAG 5"}));
}

TEST_F(WindowsTest, NewWindowStatisticsCountTheWindowsBefore) {
    MakeWindows();
    const int id = OpenInWindow(Pdf("a.pdf"));
    emit Window(0)->OpenTabIntoNewWindowRequested(Window(0)->TakeActiveTab());
    Settle();
    EXPECT_TRUE(Window(1)->GetOpenedDocumentIds().contains(id));
    emit Window(1)->OpenCurrentTabIntoNewWindowRequested(Window(1)->TakeActiveTab());
    Settle();
    EXPECT_TRUE(Window(2)->GetOpenedDocumentIds().contains(id));
    EXPECT_EQ(NewWindowEvents(), QStringList({"CONTEXT_MENU 1", "MENU 2"}).replaceInStrings("CONTEXT_MENU", "TAB_C_MENU"));
}

TEST_F(WindowsTest, OnlyTheLastWindowSavesGeometryAndReportsTheEnd) {
    MakeWindows();
    emit Window(0)->OpenNewWindowRequested();
    Settle();
    QSignalSpy closed(windows.get(), &WindowsController::AllWindowsClosed);
    Window(1)->close();
    Settle();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(settingsSandbox.application()->GetInt("mainWindowWidth", -7), -7);

    ApplicationWindow* last = Window(0);
    last->setGeometry(40, 50, 700, 650);
    Settle();
    last->close();
    Settle();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(windows->windowsCount(), 0);
    EXPECT_EQ(windows->GetLastActiveWindow(), nullptr);
    EXPECT_EQ(settingsSandbox.application()->GetInt("mainWindowWidth", -7), 700);
    EXPECT_EQ(settingsSandbox.application()->GetInt("mainWindowXPosition", -7), 40);
    EXPECT_EQ(settingsSandbox.application()->GetInt("mainWindowSizeType", -7), 0);
}

class ConvertAndMergeTest : public WindowsTest {
protected:
    // The calls of both controllers for one request of each; a changed or new document's are
    // made once its copies are written in the background.
    QStringList Ask(bool copied = false) {
        convert->calls.clear();
        merge->calls.clear();
        windows->showConvertWindowRequested();
        windows->showMergeWindowRequested();
        if (copied) {
            EXPECT_TRUE((convert->calls + merge->calls).isEmpty()) << "the copy was written before the call returned";
            EXPECT_TRUE(QTest::qWaitFor([this] { return convert->calls.size() + merge->calls.size() >= 2; }, 60000));
        }
        return convert->calls + merge->calls;
    }
};

TEST_F(ConvertAndMergeTest, TheCurrentDocumentDecidesWhatIsShown) {
    MakeWindows();
    ApplicationWindow* window = Window(0);
    EXPECT_EQ(Ask(), QStringList({"ShowWindow", "ShowWindow"})) << "start page";
    EXPECT_EQ(convert->parents.back(), window);

    const QString saved = Pdf("saved.pdf");
    const int id = OpenInWindow(saved);
    EXPECT_EQ(Ask(), QStringList({"ShowWindowAndAppendFiles " + saved, "ShowWindowAndAppendFiles " + saved}));

    controller->rotatePages(id, {0}, true);
    Settle();
    ASSERT_TRUE(Model(id)->HasChanges());
    const QStringList changed = Ask(true);
    ASSERT_EQ(changed.size(), 2);
    for (const QString& call : changed) {
        EXPECT_TRUE(call.startsWith("ShowWindowAndAppendTempFile ")) << call.toStdString();
        EXPECT_TRUE(call.endsWith("/saved.pdf")) << call.toStdString();
        EXPECT_NE(call, "ShowWindowAndAppendTempFile " + saved);
    }

    controller->createNewDocument();
    Settle();
    const QStringList fresh = Ask(true);
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_TRUE(fresh[0].startsWith("ShowWindowAndAppendTempFile ")) << fresh[0].toStdString();

    windows->showConvertWindowAndAppendFilesRequested({QUrl::fromLocalFile("/x/y.pdf")});
    windows->showMergeWindowAndAppendFilesRequested({});
    EXPECT_EQ(convert->calls.back(), "ShowWindowAndAppendFiles /x/y.pdf");
    EXPECT_EQ(merge->calls.back(), "ShowWindowAndAppendFiles ");
}

TEST_F(ConvertAndMergeTest, AFailedCopyIsReportedAndNothingShown) {
    MakeWindows();
    const int id = OpenInWindow(Pdf("a.pdf"));
    controller->rotatePages(id, {0}, true);
    Settle();
    registry->Close(id);  // the engine lost the document: no copy can be written
    ModalDialogDriver driver;
    QString notice;
    driver.onNext([&notice](QWidget* modal) {
        if (auto* dialog = qobject_cast<InfoDialog*>(modal)) {
            notice = dialog->findChild<QLabel*>("messageLabel")->text();
            EXPECT_EQ(dialog->parentWidget(), dialog->window() == modal ? dialog->parentWidget() : nullptr);
        }
        qobject_cast<QDialog*>(modal)->accept();
    });
    convert->calls.clear();
    windows->showConvertWindowRequested();
    EXPECT_TRUE(QTest::qWaitFor([&driver] { return driver.handled(); }, 60000));
    EXPECT_EQ(notice, "The document could not be prepared. Save it and try again.");
    EXPECT_TRUE(convert->calls.isEmpty());
}

TEST_F(ConvertAndMergeTest, ShownAndClosingSignalsAreRepeated) {
    MakeWindows();
    QSignalSpy convertShown(windows.get(), &WindowsController::convertWindowShown);
    QSignalSpy mergeClosing(windows.get(), &WindowsController::mergeWindowClosing);
    emit convert->ConvertWindowShown();
    emit merge->MergeWindowClosing();
    EXPECT_EQ(convertShown.count(), 1);
    EXPECT_EQ(mergeClosing.count(), 1);
    const QString path = Pdf("converted.pdf");
    emit convert->OpenDocuments({QUrl::fromLocalFile(path)});
    Settle();
    EXPECT_EQ(Window(0)->GetOpenedDocumentIds().size(), 1);
}

class PasswordTest : public WindowsTest {
protected:
    // Answers the next password dialogs with these texts in order; an empty one cancels.
    void Answer(QStringList answers) {
        pending += answers.size();
        driver.onNext([this, answers](QWidget* modal) mutable {
            --pending;
            auto* dialog = qobject_cast<PasswordDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            parents.push_back(dialog->parentWidget());
            messages << dialog->findChild<QLabel*>("messageLabel")->text();
            const QString answer = answers.takeFirst();
            if (!answers.isEmpty()) {
                Answer(answers);
                pending -= answers.size();
            }
            if (answer.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->findChild<QLineEdit*>()->setText(answer);
            dialog->accept();
        });
    }
    // The prompt waits for its answer while the event loop runs: until every answer was given,
    // and what they started has ended.
    void SettlePrompts() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return pending == 0; }, 10000)) << pending << " prompts never came";
        Settle();
    }
    int Opened() const { return Events("documentOpened").size(); }
    int OpenedId(const QString& path) const {
        const QStringList opened = Events("documentOpened " + path + " ");
        return opened.isEmpty() ? -1 : opened.last().section(' ', 2).toInt();
    }

    ModalDialogDriver driver;
    std::vector<QWidget*> parents;
    QStringList messages;
    int pending = 0;
};

TEST_F(PasswordTest, WrongThenRightOpensOnce) {
    MakeWindows();
    const QString path = Encrypted("locked.pdf", "secret", Zarvel::Test::Fixtures::kAllPermissions);
    Answer({"wrong", "secret"});
    controller->openDocument({{"url", QUrl::fromLocalFile(path)}});
    SettlePrompts();
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_EQ(messages, QStringList({"Enter a password to open document", "Wrong password. Enter the password again"}))
        << "the second prompt says the first password was wrong";
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(Window(0)->GetOpenedDocumentIds().size(), 1);
    // The file is read once per try, by the model controller: a prompt reads nothing itself.
    EXPECT_EQ(tap->Count("Open"), 3);
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(PasswordTest, CancelOpensNothingAndTheFilesAfterItGoOn) {
    MakeWindows();
    const QString path = Encrypted("locked.pdf", "secret", Zarvel::Test::Fixtures::kAllPermissions);
    const QString after = Pdf("after.pdf");
    Answer({"wrong", ""});
    controller->openDocuments({{"urls", Testing::Urls({path, after})}});
    SettlePrompts();
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_EQ(Events("documentOpened"), QStringList{QString("documentOpened %1 %2").arg(after).arg(OpenedId(after))});
    EXPECT_EQ(Events("allDocumentsOpened").size(), 1);
}

// Reading a locked file again (Reload) asks through the same prompt as opening it, in its turn
// after the files before it, and the document read again takes its tab's place.
TEST_F(PasswordTest, AReloadedLockedFileIsAskedForInTurnAndKeepsItsTab) {
    MakeWindows();
    const QString locked = Encrypted("locked.pdf", "secret", Zarvel::Test::Fixtures::kAllPermissions);
    Answer({"secret"});
    controller->openDocuments({{"urls", Testing::Urls({Pdf("first.pdf"), locked, Pdf("last.pdf")})}});
    SettlePrompts();
    auto* tabs = Window(0)->findChild<TabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const auto titles = [tabs] {
        QStringList names;
        for (int i = 0; i < tabs->count(); ++i)
            names << tabs->tabText(i);
        return names;
    };
    ASSERT_EQ(titles(), QStringList({"first.pdf", "locked.pdf", "last.pdf"}));
    const int id = OpenedId(locked);
    ASSERT_GE(id, 0);

    QSignalSpy reloaded(controller.get(), &ModelController::documentReloaded);
    messages.clear();
    const QString other = Encrypted("other.pdf", "other", Zarvel::Test::Fixtures::kAllPermissions);
    Answer({"other", "wrong", "secret"});
    controller->openDocuments({{"urls", Testing::Urls({other})}});
    controller->reloadDocument(id);
    SettlePrompts();
    EXPECT_EQ(messages, QStringList({"Enter a password to open document", "Enter a password to open document",
                                     "Wrong password. Enter the password again"}));
    EXPECT_EQ(parents.back(), Window(0));
    ASSERT_EQ(reloaded.count(), 1);
    const int again = reloaded[0][1].toInt();
    EXPECT_FALSE(controller->GetModel(id)) << "the old document stayed open";
    ASSERT_TRUE(controller->GetModel(again));
    EXPECT_EQ(titles(), QStringList({"first.pdf", "locked.pdf", "last.pdf", "other.pdf"}));
    EXPECT_FALSE(Window(0)->GetOpenedDocumentIds().contains(id));
    EXPECT_TRUE(Window(0)->GetOpenedDocumentIds().contains(again));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Window(0)->GetActiveDocumentId(), again);

    // Cancelled: the document stays as it was, and nothing is told as failed.
    Answer({""});
    controller->reloadDocument(again);
    SettlePrompts();
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_TRUE(controller->GetModel(again));
    EXPECT_TRUE(Events("documentOpenFailed").isEmpty());
}

// The typed password has one owner, which the queued request shares and never copies: once the
// open has read the file with it, right or wrong, its bytes are zero.
TEST_F(PasswordTest, TheTypedPasswordIsWipedOnceItsOpenHasReadTheFile) {
    MakeWindows();
    const QString path = Encrypted("locked.pdf", "secret", Zarvel::Test::Fixtures::kAllPermissions);
    for (const char* typed : {"wrong", "secret"}) {
        std::string text = typed;
        const Core::Secret::Handle password = Core::Secret::Take(std::move(text));
        EXPECT_EQ(text.find_first_not_of('\0'), std::string::npos) << "nothing is left where it was typed";
        if (std::string(typed) == "wrong") {
            Answer({""});  // it asks again: no
        }
        controller->openDocumentWithPassword({{"url", QUrl::fromLocalFile(path)}, {"password", QVariant::fromValue(password)}});
        EXPECT_EQ(password->Text(), typed) << "kept until the file is read";
        SettlePrompts();
        EXPECT_TRUE(password->IsWiped()) << typed;
    }
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(parents.size(), 1u);
}

TEST_F(PasswordTest, PromptsWhileNoWindowIsActive) {
    MakeWindows();
    emit Window(0)->OpenNewWindowRequested();
    Settle();
    Activate(Window(1));
    QApplication::setActiveWindow(nullptr);
    Settle();
    const QString path = Encrypted("locked.pdf", "secret", Zarvel::Test::Fixtures::kAllPermissions);
    Answer({"secret"});
    controller->openDocument({{"url", QUrl::fromLocalFile(path)}});
    SettlePrompts();
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0], Window(1));
    EXPECT_EQ(Opened(), 1);
}

TEST_F(WindowsTest, SyncTestIsAskedOnlyForTheLastWindow) {
    int asked = 0;
    MakeWindows([&asked] {
        ++asked;
        return false;
    });
    emit Window(0)->OpenNewWindowRequested();
    Settle();
    Window(1)->close();
    Settle();
    EXPECT_EQ(asked, 0);
    Window(0)->close();
    Settle();
    EXPECT_GT(asked, 0);
    EXPECT_EQ(windows->windowsCount(), 0);
}

TEST_F(WindowsTest, ShortcutsWindowOpensAfterTheRequestReturned) {
    MakeWindows();
    ModalDialogDriver driver;
    bool shortcuts = false;
    driver.onNext([&shortcuts](QWidget* modal) {
        shortcuts = qobject_cast<ShortcutsWindow*>(modal) != nullptr;
        EXPECT_EQ(modal->parentWidget(), nullptr);
        qobject_cast<QDialog*>(modal)->reject();
    });
    emit gui->GetMenuController()->HandleShortcutWindowRequest();
    EXPECT_FALSE(driver.handled()) << "queued: nothing shown inside the request";
    EXPECT_TRUE(QTest::qWaitFor([&driver] { return driver.handled(); }, 5000));
    EXPECT_TRUE(shortcuts);
}

TEST_F(WindowsTest, DialogOwnerIsTheActiveWindowOrElseTheLastActive) {
    MakeWindows();
    ApplicationWindow* first = Window(0);
    emit first->OpenNewWindowRequested();
    Settle();
    ApplicationWindow* second = Window(1);
    Activate(first);
    EXPECT_TRUE(windows->isDialogOwner(first));
    EXPECT_FALSE(windows->isDialogOwner(second));
    Activate(second);
    EXPECT_TRUE(windows->isDialogOwner(second));
    EXPECT_FALSE(windows->isDialogOwner(first));
    QApplication::setActiveWindow(nullptr);
    Settle();
    EXPECT_TRUE(windows->isDialogOwner(second));
    EXPECT_FALSE(windows->isDialogOwner(first));
    EXPECT_FALSE(windows->isDialogOwner(nullptr));
    EXPECT_FALSE(windows->isDialogOwner(windows.get()));
}

}  // namespace
}  // namespace Zarvel::PDF::UI
