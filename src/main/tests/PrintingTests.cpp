// Printing in the composed program: the menu item, its key, the toolbar button, statistics,
// and the message without a printer.
#include "ProgramHarness.h"

#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Print/PrintDialog.h>
#include <Foliandra/View/MenuBar.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <TestSupport/CupsPdfQueue.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

namespace Zarvel::PDF::Testing {
namespace {

namespace F = ::Zarvel::Test::Fixtures;
using ::Zarvel::Test::CupsPdfQueue;

// Finds the print action after emitting aboutToShow on the menus, so its enabled state is fresh
// when the caller reads it. Null without a menu bar or without the item.
QAction* PrintItem(UI::ApplicationWindow* window) {
    auto* bar = window->findChild<UI::MenuBar*>("menuBar");
    if (!bar)
        return nullptr;
    for (QMenu* menu : bar->findChildren<QMenu*>())
        emit menu->aboutToShow();
    return bar->findChild<QAction*>("printMenuItem");
}

// Searches the visible tabs whose QML has loaded, as a hidden tab can hold a button of the same
// name. Null can just mean that loading is not done, so the tests poll this with RunUntil.
QQuickItem* ToolbarPrintButton(UI::ApplicationWindow* window) {
    for (QQuickWidget* tab : window->findChildren<QQuickWidget*>())
        if (tab->isVisible() && tab->rootObject())
            if (auto* button = tab->rootObject()->findChild<QQuickItem*>("printButtonToolbar"))
                return button;
    return nullptr;
}

// Runs the action on the print dialog once it shows (the program keeps other modal windows on
// Qt's stack, so the generic dialog driver cannot be used here).
class PrintDialogWatch : public QObject {
public:
    // Polling starts at once, so the watch is created before the gesture that opens the dialog. A
    // timer also fires inside a modal dialog's own event loop, where the test's next line would
    // not be reached.
    explicit PrintDialogWatch(std::function<void(PrintDialog*)> action_) : action(std::move(action_)) {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<PrintDialog*>(widget); dialog && dialog->isVisible()) {
                    // The timer stops before the action runs: an action that spins the event loop
                    // would otherwise be called again for the same dialog.
                    timer.stop();
                    handled = true;
                    action(dialog);
                    // The action may have closed the dialog, so neither it nor the rest of the
                    // list is touched afterwards.
                    return;
                }
        });
        timer.start();
    }
    // Set just before the action is called, so it tells that the dialog was found, not that the
    // action has finished.
    bool handled = false;

private:
    std::function<void(PrintDialog*)> action;
    QTimer timer;
};

class PrintingTest : public ProgramTest {
protected:
    // Returns the document's id, or -1 if it did not open within ten seconds. It does not wait for
    // the tab's QML, so tests that need the toolbar button wait for that themselves.
    int OpenDocument(const QString& path) {
        QSignalSpy opened(P().model.get(), &ModelController::documentOpened);
        P().model->OpenDocument(path);
        EXPECT_TRUE(opened.count() > 0 || opened.wait(10000));
        return opened.isEmpty() ? -1 : opened.first().at(1).toInt();
    }
    std::vector<Zarvel::Test::RecordingTracker::Call> PrintEvents() const {
        std::vector<Zarvel::Test::RecordingTracker::Call> prints;
        for (const auto& event : tracker->events())
            if (event.name == "PRINT_DOC")
                prints.push_back(event);
        return prints;
    }
};

// Runs the program against a CUPS queue of the test's own, and is skipped where such a queue
// cannot be had.
class PrintingWithQueueTest : public PrintingTest {
protected:
    void SetUp() override {
        if (const QString why = CupsPdfQueue::SkipReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        PrintingTest::SetUp();
        // A skip in the base class returns only from the base's SetUp, so it has to be checked
        // here before going on.
        if (IsSkipped())
            return;
        // The queue comes up before the program does, so the printer is there from the program's
        // first look.
        ASSERT_TRUE(queue.Start()) << queue.Error().toStdString();
        ASSERT_TRUE(Start());
    }
    CupsPdfQueue queue;
    Zarvel::Test::TempDir dir;
};

TEST_F(PrintingWithQueueTest, CtrlPOpensTheDialogAndReturnPrintsTheDocument) {
    ASSERT_GE(OpenDocument(WritePdf("three.pdf", 3)), 0);
    QAction* item = PrintItem(Window());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());

    // Taken before the key is pressed, so that the wait below can tell this job's output from
    // earlier jobs.
    const int before = queue.CompletedJobs();
    PrintDialogWatch watch([](PrintDialog* dialog) {
        // Return is pressed in the copies field without typing a number, so the dialog's default
        // of one copy is what gets printed and reported.
        QTest::keyClick(dialog->findChild<QWidget*>("copyCountSpinbox"), Qt::Key_Return);
    });
    Window()->activateWindow();
    QTest::keySequence(Window(), QKeySequence::Print);
    ASSERT_TRUE(RunUntil([&] { return watch.handled; }));
    const QStringList out = queue.WaitForNewOutput(before);
    ASSERT_EQ(out.size(), 1);
    // Reads the printed PDF back with a registry separate from the program's: three pages in must
    // give three pages out.
    Core::DocumentRegistry reader(nullptr);
    const long long printed = reader.Open(out.front().toStdString()).first;
    EXPECT_EQ(reader.GetView(printed)->GetPageCount(), 3);

    const auto prints = PrintEvents();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].parameters.at("SOURCE"), "HOTKEY") << ::testing::PrintToString(prints[0].parameters);
    EXPECT_EQ(prints[0].parameters.at("COPIES"), "1");
    EXPECT_EQ(prints[0].parameters.at("PAGE_SIZE"), "A4");
}

TEST_F(PrintingWithQueueTest, ToolbarButtonOpensTheSameDialog) {
    ASSERT_GE(OpenDocument(WritePdf("three.pdf", 3)), 0);
    QQuickItem* button = nullptr;
    // The lambda both stores and tests the pointer, so the button is not null once the wait has
    // succeeded.
    ASSERT_TRUE(RunUntil([&] { return (button = ToolbarPrintButton(Window())) != nullptr; }));
    EXPECT_TRUE(button->isEnabled());
    // Separate from the enabled state: a button with fakeDisabled set can still answer a click,
    // which is how a protected file gets its message.
    EXPECT_FALSE(button->property("fakeDisabled").toBool());
    PrintDialogWatch watch([](PrintDialog* dialog) { dialog->findChild<QPushButton*>("cancelButton")->click(); });
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(RunUntil([&] { return watch.handled; }));
    EXPECT_TRUE(PrintEvents().empty());
}

TEST_F(PrintingWithQueueTest, PrintProtectedDocumentCannotBePrinted) {
    const std::string path = dir.filePathUtf8("noprint.pdf");
    // Copy is the only permission granted, so the document opens but withholds printing.
    ASSERT_TRUE(F::WriteEncryptedPdf(path, 2, "", "owner", F::Copy));
    ASSERT_GE(OpenDocument(QString::fromStdString(path)), 0);
    QAction* item = PrintItem(Window());
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    QQuickItem* button = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (button = ToolbarPrintButton(Window())) != nullptr; }));
    EXPECT_TRUE(button->property("fakeDisabled").toBool());
    const int before = queue.CompletedJobs();
    QTest::keySequence(Window(), QKeySequence::Print);
    // Nothing signals that a dialog stayed away, so the key gets a short time to take effect
    // before the windows are checked.
    QTest::qWait(50);
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<PrintDialog*>(widget) && widget->isVisible());
    EXPECT_EQ(queue.CompletedJobs(), before);
}

// The toolbar's button and the key give one answer on a document that forbids printing.
TEST_F(PrintingTest, TheButtonAndTheKeySayAlikeThatTheFileIsProtected) {
    // Started here because the plain fixture does not do it. No queue is needed, since the refusal
    // comes before any printing.
    ASSERT_TRUE(Start());
    Zarvel::Test::TempDir dir;
    const std::string path = dir.filePathUtf8("noprint.pdf");
    ASSERT_TRUE(F::WriteEncryptedPdf(path, 2, "", "owner", F::Copy));
    ASSERT_GE(OpenDocument(QString::fromStdString(path)), 0);
    QQuickItem* button = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (button = ToolbarPrintButton(Window())) != nullptr; }));
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"toolbar", [button] { QMetaObject::invokeMethod(button, "clicked"); }},
        {"key", [this] {
             Window()->activateWindow();
             QTest::keySequence(Window(), QKeySequence::Print);
         }},
    };
    for (const auto& [road, take] : roads) {
        SCOPED_TRACE(road);
        // Counts the protected-file notices that name printing as their source. The count() test
        // comes first because at() throws for a missing key.
        const auto notices = [this] {
            int count = 0;
            for (const auto& event : tracker->events())
                count += event.name == "NOTIFICATION_PROTECTED_FILE" && event.parameters.count("SOURCE") &&
                         event.parameters.at("SOURCE") == "PRINT";
            return count;
        };
        // The tracker is not cleared between the roads, so each is measured against its own start:
        // the toolbar takes the count from 0 to 1, the key from 1 to 2.
        const int before = notices();
        take();
        QWindow* error = nullptr;
        ASSERT_TRUE(RunUntil([&] {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible() && window->property("descriptionText").toString() == "File is protected")
                    error = window;
            return error != nullptr;
        }));
        error->close();
        EXPECT_EQ(notices(), before + 1);
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<PrintDialog*>(widget) && widget->isVisible());
        // The box must be gone before the next road runs, or that road's search would find this
        // one and pass without a message of its own.
        ASSERT_TRUE(RunUntil([&] { return !error->isVisible(); }));
    }
    EXPECT_TRUE(PrintEvents().empty());
}

class PrintingWithoutPrinterTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        if (IsSkipped())
            return;
        // Set before the program starts, with a socket path in the test's own folder where nothing
        // listens. The optional delays this until the base SetUp has run; being declared after
        // dir, it is also destroyed before the folder.
        noServer.emplace(dir.filePath(QStringLiteral("no-cups.sock")));
        ASSERT_TRUE(Start());
    }
    Zarvel::Test::TempDir dir;
    std::optional<Zarvel::Test::PrintServerScope> noServer;
};

TEST_F(PrintingWithoutPrinterTest, SaysThePrinterIsNotSetAndGoesOn) {
    ASSERT_GE(OpenDocument(WritePdf("three.pdf", 3)), 0);
    QTest::keySequence(Window(), QKeySequence::Print);
    QQuickWindow* error = nullptr;
    // Polls for the box by its text. The cast leaves the pointer null for a window of another
    // kind, so the wait would go on.
    ASSERT_TRUE(RunUntil([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && window->property("descriptionText").toString() == QStringLiteral("Printer is not set."))
                error = qobject_cast<QQuickWindow*>(window);
        return error != nullptr;
    }));
    error->close();
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(PrintEvents().empty());
    // The item stays enabled without a printer: the lack is told when printing is tried, unlike a
    // protected document, which disables the item.
    EXPECT_TRUE(PrintItem(Window())->isEnabled());
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
