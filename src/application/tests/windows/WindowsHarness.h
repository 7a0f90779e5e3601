#pragma once

#include "../app/AppFakes.h"
#include "../modelController/Harness.h"

#include <Foliandra/UI/ConvertWindowController.h>
#include <Foliandra/UI/MergeWindowController.h>
#include <TestSupport/FakeLookAndFeel.h>
#include <TestSupport/RecordingTracker.h>
#include <Tracking/ApplicationTrackerFactory.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStringList>

#include <ostream>

// Readable texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

#include <functional>
#include <memory>
#include <vector>

namespace Zarvel::PDF {
class FilesModel;
class GuiController;
namespace QML {
class FontListModel;
}
namespace Statistics {
class StatisticsController;
}
}  // namespace Zarvel::PDF

namespace Zarvel::Test {
class QmlTestEngine;
}

namespace Zarvel::PDF::UI {

class ApplicationWindow;
class MenuBar;
class TabPageState;
class TabPagesModel;
class WindowsController;

// Answers every modal dialog while it lives with the given action (reject by default) and
// records the class names of the dialogs it met, for tests that expect none or several.
class DialogWatch : public QObject {
public:
    using Action = std::function<void(QWidget* dialog)>;
    explicit DialogWatch(Action action = {});
    ~DialogWatch() override;

    QStringList seen;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Action action_;
    int timer_ = 0;
};

// Records the show calls of a convert or merge window controller: "ShowWindow",
// "ShowWindowAndAppendFiles <urls>", "ShowWindowAndAppendTempFile <url>", with their parents.
template <typename Controller>
class RecordingWindowController : public Controller {
public:
    template <typename... Args>
    explicit RecordingWindowController(Args&&... args) : Controller(std::forward<Args>(args)...) {}

    void ShowWindow(QWidget* parent) override { Note("ShowWindow", parent); }
    void ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget* parent) override {
        QStringList paths;
        for (const QUrl& url : urls) {
            paths << url.toLocalFile();
        }
        Note("ShowWindowAndAppendFiles " + paths.join(','), parent);
    }
    void ShowWindowAndAppendTempFile(const QUrl& url, QWidget* parent) override {
        Note("ShowWindowAndAppendTempFile " + url.toLocalFile(), parent);
    }

    QStringList calls;
    std::vector<QWidget*> parents;

private:
    void Note(const QString& call, QWidget* parent) {
        calls << call;
        parents.push_back(parent);
    }
};

using RecordingConvert = RecordingWindowController<ConvertWindowController>;
using RecordingMerge = RecordingWindowController<MergeWindowController>;

// The windows controller and its windows over a real model controller and engine, with the
// tab pages standing in for the page QML, statistics recorded and the dialogs answered by
// the test.
class WindowsTest : public Testing::ControllerTest {
protected:
    // The tab pages stand in for the page QML unless the real pages are asked for.
    explicit WindowsTest(bool realPages = false);
    ~WindowsTest() override;

    // The controller and its first window; the sync test is the controller's when given.
    void MakeWindows(std::function<bool()> isSyncRunning = {});

    // The open windows by id.
    ApplicationWindow* Window(int id) const;
    std::vector<ApplicationWindow*> Windows() const;
    void Activate(ApplicationWindow* window);
    // Opens the file through the model controller; the document id.
    int OpenInWindow(const QString& path);
    static MenuBar* Bar(ApplicationWindow* window);
    static TabPagesModel* Tabs(ApplicationWindow* window);
    // The view state of the window's active tab.
    static TabPageState* ActiveState(ApplicationWindow* window);
    // The "NEW_WINDOW_OPENED" events as "SOURCE OPENED_WINDOWS".
    QStringList NewWindowEvents() const;
    // Every recorded event name.
    QStringList EventNames() const;

    Zarvel::Test::QmlTestEngine* qml = nullptr;
    boost::intrusive_ptr<Zarvel::Test::RecordingTracker> tracker{new Zarvel::Test::RecordingTracker};
    std::unique_ptr<Tracking::ApplicationTrackerFactory::ScopedOverride> trackerOverride;
    std::shared_ptr<Zarvel::Test::Fakes::Links> links = std::make_shared<Zarvel::Test::Fakes::Links>();
    std::shared_ptr<Zarvel::Test::FakeLookAndFeel> lookAndFeel =
        std::make_shared<Zarvel::Test::FakeLookAndFeel>(std::list<std::string>{"en_US"}, "en_US");
    std::shared_ptr<Statistics::StatisticsController> statistics;
    std::shared_ptr<GuiController> gui;
    std::shared_ptr<RecordingConvert> convert =
        std::make_shared<RecordingConvert>(nullptr, nullptr, nullptr, nullptr);
    std::shared_ptr<RecordingMerge> merge = std::make_shared<RecordingMerge>(nullptr, nullptr, nullptr, nullptr, nullptr);
    std::unique_ptr<WindowsController> windows;
    // For the real pages only.
    std::unique_ptr<FilesModel> recentFiles;
    std::unique_ptr<QML::FontListModel> fonts;
    std::unique_ptr<QObject> applicationController;
};

// The visible top-level window of that host class; null when there is none.
template <typename Host>
Host* VisibleHost() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* host = qobject_cast<Host*>(widget); host && host->isVisible())
            return host;
    }
    return nullptr;
}

// A test around one window host class: its visible window and the requests of its QML.
template <typename Host>
class HostWindowTest : public WindowsTest {
public:  // the tables of close paths reach the window through the test
    Host* Window() const { return VisibleHost<Host>(); }
    // Emits a signal of the window's QML root, as the user's action there would.
    template <typename... Args>
    void FromQml(const char* signal, Args... args) {
        Host* host = Window();
        ASSERT_TRUE(host && host->rootObject() && QMetaObject::invokeMethod(host->rootObject(), signal, args...))
            << signal;
    }

    // Hands two temporary documents in one after the other, closes the window by the QML's
    // close request or the system's close (and a second time), and expects both documents
    // gone and one closing. The shown window, for further checks, before it closes.
    template <typename Controller, typename Closing>
    void ExpectEveryCloseRemovesBothCopies(Controller& controller, Closing closing, const char* qmlClose,
                                           const std::function<void()>& whileOpen = {}) {
        for (const bool bySystem : {false, true}) {
            SCOPED_TRACE(bySystem ? "system close" : qmlClose);
            const QUrl one = QUrl::fromLocalFile(Pdf(QString("copy %1 1.pdf").arg(bySystem)));
            const QUrl two = QUrl::fromLocalFile(Pdf(QString("copy %1 2.pdf").arg(bySystem)));
            QSignalSpy closings(&controller, closing);
            controller.ShowWindowAndAppendTempFile(one, nullptr);
            controller.ShowWindowAndAppendTempFile(two, nullptr);
            Host* window = Window();
            ASSERT_NE(window, nullptr);
            if (whileOpen)
                whileOpen();
            if (bySystem)
                window->close();
            else
                FromQml(qmlClose);
            window->close();  // a second close of the same window reports nothing
            EXPECT_EQ(closings.count(), 1);
            EXPECT_FALSE(QFile::exists(one.toLocalFile()));
            EXPECT_FALSE(QFile::exists(two.toLocalFile()));
            Settle();
            EXPECT_EQ(Window(), nullptr);
        }
    }
};

// The merge window controller with its list in reach.
class ReachableMergeController : public MergeWindowController {
public:
    using MergeWindowController::Files;
    using MergeWindowController::MergeWindowController;
};

}  // namespace Zarvel::PDF::UI
