/*
 * Checks the main application window from outside: its geometry and flags, its title, the
 * questions it asks on closing, the modes it opens documents in and how it hides. The fixture
 * makes one window over the harness's controller, registry and settings, and the tests open
 * generated PDFs in it. DialogWatch answers the modal dialogs that close() brings up and records
 * their class names in seen, so a test can tell which questions came and in what number. Saving
 * goes on in the background, so tests that save wait for it before they look at titles or files.
 */
#include "WindowsHarness.h"

#include <TestSupport/PdfFixtures.h>

#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/Model/WindowsController.h>
#include <Foliandra/Settings/GeneralApplicationSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/UI/CloseAllTabsDialog.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/SaveDialog.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <Foliandra/View/TabWidget.h>

#include <SaveAnswer.h>

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>

#include <functional>

using Zarvel::PDF::Testing::WaitSaveAs;

namespace Zarvel::PDF::UI {
namespace {

using Edit = TabPageState::EditMode;

class MainWindowTest : public WindowsTest {
protected:
    void SetUp() override {
        // The window code asks through this callback, so a test may set syncRunning after the
        // windows are made.
        MakeWindows([this] { return syncRunning; });
        window = Window(0);
    }
    QString Product() const { return QString::fromStdString(settingsSandbox.customization()->GetProductNameVersioned()); }
    Settings::GeneralApplicationSettings* General() const { return settings->getGeneralApplicationSettings(); }
    int TabCount() const { return window->findChild<TabWidget*>()->count(); }

    bool syncRunning = false;
    ApplicationWindow* window = nullptr;
};

TEST_F(MainWindowTest, NameSizeAndFlags) {
    EXPECT_EQ(window->objectName(), "DoxentaMainWindow0");
    // 595 × 585, or less on a screen with less room (the test screen is 800 × 600).
    const QRect room = ApplicationWindow::RoomFor(window->geometry().topLeft());
    // boundedTo takes the smaller value in each direction: a room of 784 × 460 would give a
    // minimum of 595 × 460.
    EXPECT_EQ(window->minimumSize(), QSize(595, 585).boundedTo(room.size()));
    EXPECT_TRUE(room.contains(window->geometry())) << "the first window fits on its screen";
    EXPECT_EQ(static_cast<unsigned>(window->windowFlags()), 0x8A00F001u);
    ASSERT_NE(Bar(window), nullptr);
    EXPECT_EQ(window->menuBar(), Bar(window));
    EXPECT_NE(qobject_cast<TabWidget*>(window->centralWidget()), nullptr);
    EXPECT_TRUE(window->acceptDrops());
}

// A window that fits its room keeps its place; one too large for it (1280 × 690 on a screen
// of 1600 × 1000 at scale 2) takes what room there is, centred.
TEST(MainWindowGeometryTest, AWindowTooLargeForItsScreenIsFittedIntoIt) {
    // The room spans x 8 to 792 and y 32 to 492. A window too large in one direction is centred in
    // both: 700 × 690 keeps its width and takes height 460, so x = 8 + (784 - 700) / 2 = 50 and y
    // = 32. The last case cuts the width to 784 and keeps height 300, so x = 8 and y = 32 + (460 -
    // 300) / 2 = 112.
    const QRect room(8, 32, 784, 460);
    const struct {
        QRect window, fitted;
    } cases[] = {
        {{100, 50, 600, 400}, {100, 50, 600, 400}},
        {{0, 0, 1280, 690}, {8, 32, 784, 460}},
        {{300, 40, 700, 690}, {50, 32, 700, 460}},
        {{-200, 100, 1000, 300}, {8, 112, 784, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationWindow::FittedInto(c.window, room), c.fitted) << c.window.x() << "," << c.window.y();
}

TEST_F(MainWindowTest, TitleNamesTheActiveDocument) {
    EXPECT_EQ(window->windowTitle(), Product());
    OpenInWindow(Pdf("report.pdf"));
    EXPECT_EQ(window->windowTitle(), "report.pdf - " + Product());
    // The new start page becomes the current tab and has no document to name, so the product
    // stands alone again.
    emit Bar(window)->NewTabRequested(false);
    EXPECT_EQ(window->windowTitle(), Product());
}

TEST_F(MainWindowTest, SaveAsNamesTheNewFileInTheTabAndTheTitle) {
    const int id = OpenInWindow(Pdf("report.pdf"));
    auto* tabs = window->findChild<TabWidget*>();
    const struct {
        const char* road;
        QString name;
        std::function<bool(const QString&)> saveAs;
    } roads[] = {
        {"the page view's Save As", "first copy.pdf",
         [&](const QString& path) { return controller->onSaveAs(id, QUrl::fromLocalFile(path)); }},
        {"the tabs' save rule", "second copy.pdf",
         [&](const QString& path) { return WaitSaveAs(**controller->GetModel(id), path); }},
    };
    PagesModel* model = *controller->GetModel(id);
    // A save may still be running when the call returns, so this polls the model for up to a
    // minute.
    const auto written = [model] { return QTest::qWaitFor([model] { return !model->IsSaving(); }, 60000); };
    for (const auto& road : roads) {
        ASSERT_TRUE(road.saveAs(dir.filePath(road.name))) << road.road;
        ASSERT_TRUE(written()) << road.road;
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), road.name) << road.road;
        // A tooltip that looks like markup is shown as rich text; the conversion escapes the name
        // and keeps it literal.
        EXPECT_EQ(tabs->tabToolTip(tabs->currentIndex()), Qt::convertFromPlainText(road.name)) << road.road;
        EXPECT_EQ(window->windowTitle(), road.name + " - " + Product()) << road.road;
    }
    // A failed Save As names nothing new.
    controller->onSaveAs(id, QUrl::fromLocalFile(dir.writeFile("plain", "x") + "/third.pdf"));
    // The path above lies beneath plain, a regular file and no folder, so nothing can be written
    // there, even by the superuser.
    ASSERT_TRUE(written());
    EXPECT_EQ(window->windowTitle(), "second copy.pdf - " + Product());
}

TEST_F(MainWindowTest, StartPagesCloseWithoutQuestions) {
    emit Bar(window)->NewTabRequested(false);
    ASSERT_EQ(TabCount(), 2);
    DialogWatch watch;
    QSignalSpy closing(window, &ApplicationWindow::closeWindowRequested);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_TRUE(watch.seen.isEmpty());
}

TEST_F(MainWindowTest, OneDocumentAndAStartPageCloseTogether) {
    OpenInWindow(Pdf("a.pdf"));
    emit Bar(window)->NewTabRequested(false);
    DialogWatch watch;
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(watch.seen.isEmpty());
    EXPECT_TRUE(registry->open.empty());
}

TEST_F(MainWindowTest, TwoDocumentsAskWhatToClose) {
    OpenInWindow(Pdf("a.pdf"));
    OpenInWindow(Pdf("b.pdf"));
    // The two documents fill two tabs: the first took the place of the start page. b.pdf was
    // opened last and is current.
    ASSERT_EQ(window->GetOpenedDocumentIds().size(), 2);

    {  // Cancel keeps everything and stores nothing.
        DialogWatch watch([](QWidget* dialog) {
            // Checked on purpose before Cancel: the box must count only with an answer that closes
            // something.
            dialog->findChild<QCheckBox*>("m_alwaysCloseCheckBox")->setChecked(true);
            qobject_cast<QDialog*>(dialog)->done(CloseAllTabsDialog::Cancel);
        });
        EXPECT_FALSE(window->close());
        EXPECT_EQ(watch.seen, QStringList{"Zarvel::PDF::UI::CloseAllTabsDialog"});
        EXPECT_EQ(TabCount(), 2);
        EXPECT_FALSE(General()->getAlwaysCloseMultipleTabs());
    }
    {  // Close Current with the box checked closes one tab and stores the choice.
        DialogWatch watch([](QWidget* dialog) {
            dialog->findChild<QCheckBox*>("m_alwaysCloseCheckBox")->setChecked(true);
            qobject_cast<QDialog*>(dialog)->done(CloseAllTabsDialog::CloseCurrent);
        });
        // close() is refused although a tab went: the window stays with a.pdf, the document that
        // was not current.
        EXPECT_FALSE(window->close());
        EXPECT_EQ(TabCount(), 1);
        EXPECT_TRUE(General()->getAlwaysCloseMultipleTabs());
        EXPECT_EQ(window->windowTitle(), "a.pdf - " + Product());
    }
}

TEST_F(MainWindowTest, CancelledSaveQuestionKeepsTheTabsNotReached) {
    // Skips the question about many tabs, so the save question is the one dialog left.
    General()->setAlwaysCloseMultipleTabs(true);
    const int first = OpenInWindow(Pdf("a.pdf"));
    OpenInWindow(Pdf("b.pdf"));
    const int last = OpenInWindow(Pdf("c.pdf"));
    // The first and the last document are changed, so two save questions would be due. Rejecting
    // the first ends the whole close: seen holds one entry, and all three documents stay open,
    // even the unchanged b.pdf.
    controller->rotatePages(first, {0}, true);
    controller->rotatePages(last, {0}, true);
    Settle();
    DialogWatch watch;  // rejects the save question
    EXPECT_FALSE(window->close());
    EXPECT_EQ(watch.seen, QStringList{"Zarvel::PDF::UI::SaveDialog"});
    EXPECT_EQ(window->GetOpenedDocumentIds().size(), 3);
    EXPECT_EQ(windows->windowsCount(), 1);
}

// A changed document saved as its window closes is written in the background: the window stays
// until the file is written, and then closes without another question.
TEST_F(MainWindowTest, AWindowClosedWithASaveClosesOnceTheFileIsWritten) {
    const QString path = Pdf("a.pdf");
    const int id = OpenInWindow(path);
    controller->rotatePages(id, {0}, true);
    Settle();
    const auto contents = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    QSignalSpy closing(window, &ApplicationWindow::closeWindowRequested);
    // The answer Saved starts the save; close() then returns false and the window closes by itself
    // later, which closing counts.
    DialogWatch watch([](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->done(SaveDialog::Saved); });
    EXPECT_FALSE(window->close()) << "closed before the file was written";
    EXPECT_EQ(closing.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&closing] { return closing.count() == 1; }, 60000));
    EXPECT_EQ(watch.seen, QStringList{"Zarvel::PDF::UI::SaveDialog"});
    EXPECT_NE(contents(), before);
}

TEST_F(MainWindowTest, RunningSyncWarnsTheLastWindow) {
    syncRunning = true;
    OpenInWindow(Pdf("a.pdf"));
    QStringList buttons;
    {
        DialogWatch watch([&buttons](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            buttons << box->text() << box->button(QMessageBox::Ok)->text() << box->button(QMessageBox::Cancel)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        EXPECT_FALSE(window->close());
        EXPECT_EQ(watch.seen.size(), 1);
    }
    // The first letter of the Ok text is U+0421, a Cyrillic capital that looks like a Latin C. The
    // comparison goes by code point, so a Latin C typed here would not match.
    EXPECT_EQ(buttons, QStringList({"Sync is still in progress", QString::fromUtf8("\u0421lose Anyway"), "Don't Close"}));
    // Don't Close saves the window, not the document: a.pdf is gone, one start page is left, and
    // the active id is -1.
    EXPECT_EQ(TabCount(), 1);
    EXPECT_EQ(window->GetActiveDocumentId(), -1);

    QSignalSpy closed(windows.get(), &WindowsController::AllWindowsClosed);
    // syncRunning is still true, so the second attempt asks again; Ok lets the window go, and as
    // the last one it brings AllWindowsClosed.
    DialogWatch watch([](QWidget* dialog) { qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click(); });
    EXPECT_TRUE(window->close());
    Settle();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(MainWindowTest, OpeningModeAppliesToTheDocumentsOfOneRequest) {
    const QString a = Pdf("a.pdf");
    const QString b = Pdf("b.pdf");
    using namespace Zarvel::Test::Fixtures;
    // All permissions but Modify are set, so this file opens but may not be edited.
    const QString locked = Encrypted("locked.pdf", "", kAllPermissions & ~Permission::Modify);
    window->openDocumentWithMode({QUrl::fromLocalFile(a), QUrl::fromLocalFile(locked), QUrl::fromLocalFile(b)},
                                 ApplicationWindow::OpenEditMode, "BROWSE");
    Settle();
    ASSERT_EQ(window->GetOpenedDocumentIds().size(), 3);
    EXPECT_EQ(fileOpened->maps.back().value("method"), "BROWSE");
    QList<Edit> modes;
    TabPagesModel* tabs = Tabs(window);
    for (int row = 0; row < tabs->rowCount(); ++row) {
        modes << tabs->index(row, 0).data(TabPagesModel::EditModeRole).value<Edit>();
    }
    ASSERT_EQ(modes.size(), 3);
    EXPECT_EQ(modes.count(Edit::Edit), 2);
    EXPECT_EQ(modes.count(Edit::None), 1) << "the protected document stays in read mode";

    // The mode belongs to the request: after an edit request, this one leaves its document out of
    // edit mode.
    window->openDocumentWithMode({QUrl::fromLocalFile(Pdf("c.pdf"))}, ApplicationWindow::OpenReadMode, "MENU");
    Settle();
    EXPECT_EQ(ActiveState(window)->editMode(), Edit::None);

    window->openDocumentWithMode({QUrl::fromLocalFile(Pdf("d.pdf"))}, ApplicationWindow::OpenFSPPreviewMode, "BROWSE");
    Settle();
    EXPECT_EQ(ActiveState(window)->previewMode(), TabPageState::PreviewMode::FSP);
}

TEST_F(MainWindowTest, DragWindowHasNoMenuBarAndPresentingHides) {
    window->SetFramelessStaysOnTop(true);
    EXPECT_TRUE(window->IsFramelessStaysOnTop());
    EXPECT_FALSE(Bar(window)->isVisible());
    EXPECT_EQ(static_cast<unsigned>(window->windowFlags()), 0x40801u);
    window->SetFramelessStaysOnTop(false);
    EXPECT_TRUE(Bar(window)->isVisible());
    // Not the word of a fresh window, which is 0x8A00F001 in NameSizeAndFlags; the two values
    // can't stand in for each other.
    EXPECT_EQ(static_cast<unsigned>(window->windowFlags()), 0x0800F001u);
    // Qt hides a window when its flags are set, so staying visible here means it was shown again.
    EXPECT_TRUE(window->isVisible());

    window->SetPresenting(true);
    EXPECT_TRUE(window->isHidden());
    window->SetPresenting(false);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, AnOpenDocumentIsShownAgainInsteadOfOpened) {
    const QString a = Pdf("a.pdf");
    const int first = OpenInWindow(a);
    OpenInWindow(Pdf("b.pdf"));
    ASSERT_NE(window->GetActiveDocumentId(), first);
    controller->openDocument({{"url", QUrl::fromLocalFile(a)}});
    Settle();
    EXPECT_EQ(window->GetActiveDocumentId(), first);
    EXPECT_EQ(window->GetOpenedDocumentIds().size(), 2);
}

}  // namespace
}  // namespace Zarvel::PDF::UI
