/*
 * Builds the fixture for tests that drive the application's main windows, along with a watcher
 * that answers modal dialogs so that a test cannot hang on one. The constructor prepares the
 * engine, the recorded statistics and the window geometry, and MakeWindows then creates the
 * windows controller from them, so settings meant for the first window have to be changed between
 * the two. The lookups search the application's top-level widgets and their children instead of
 * asking the controller, so they see whatever window objects are still alive.
 */
#include "WindowsHarness.h"

#include <Foliandra/GuiController/GuiController.h>
#include <Foliandra/Model/FilesModel.h>
#include <Foliandra/QML/FontListModel.h>
#include <Foliandra/Model/WindowsController.h>
#include <Foliandra/Settings/MainWindowSettings.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Statistics/ICrashTracker.h>
#include <Foliandra/Statistics/StatisticsController.h>
#include <Foliandra/View/ApplicationWindow.h>
#include <Foliandra/View/MenuBar.h>
#include <Foliandra/View/TabPageState.h>
#include <Foliandra/View/TabPagesModel.h>
#include <QmlTestSupport/QmlTestKit.h>

#include <QApplication>
#include <QDialog>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>

#include <algorithm>

namespace Zarvel::PDF::UI {

namespace {

// Gives the statistics controller a fixed session id and no bad sessions, so results do not depend
// on crash records from earlier runs.
class NoCrashes : public ICrashTracker {
public:
    std::string SessionId() const override { return "session"; }
    std::deque<std::string> BadSessionsList() const override { return {}; }
};

}  // namespace

// A modal dialog blocks its caller in a nested event loop, but timer events are still delivered
// there. Polling every 10 ms therefore reaches the dialog while the test's own code is stuck
// inside the call that opened it.
DialogWatch::DialogWatch(Action action) : action_(std::move(action)), timer_(startTimer(10)) {}

DialogWatch::~DialogWatch() { killTimer(timer_); }

void DialogWatch::timerEvent(QTimerEvent*) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    // Noted before it is answered, since the action may close or delete the dialog. A dialog that
    // the action leaves open is met and recorded again at the next tick.
    seen << modal->metaObject()->className();
    if (action_) {
        action_(modal);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        // Rejecting hides the dialog, so the next tick does not count it twice. A modal widget
        // that is not a QDialog is recorded but stays open unless an action is given.
        dialog->reject();
    }
}

MenuBar* WindowsTest::Bar(ApplicationWindow* window) { return window->findChild<MenuBar*>("menuBar"); }

TabPagesModel* WindowsTest::Tabs(ApplicationWindow* window) {
    // Only direct children are searched, so list models owned by deeper objects of the window are
    // not considered.
    for (QAbstractListModel* model : window->findChildren<QAbstractListModel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* tabs = dynamic_cast<TabPagesModel*>(model)) {
            return tabs;
        }
    }
    return nullptr;
}

// Goes from the active row of the tab model to its tab id, then to the state object with that id.
// The id alone is not enough: the state must also be the active view. Null when there is no tab
// model, no active tab or no matching state.
TabPageState* WindowsTest::ActiveState(ApplicationWindow* window) {
    TabPagesModel* tabs = Tabs(window);
    const QModelIndex active = tabs ? tabs->FindActive() : QModelIndex();
    if (!active.isValid()) {
        return nullptr;
    }
    const int tabId = active.data(TabPagesModel::TabIdRole).toInt();
    for (TabPageState* state : window->findChildren<TabPageState*>()) {
        if (state->GetTabId() == tabId && state->isActiveView()) {
            return state;
        }
    }
    return nullptr;
}

WindowsTest::WindowsTest(bool realPages) {
    answerPasswordPrompts = false;  // the windows controller's own prompt answers
    auto testEngine = std::make_unique<Zarvel::Test::QmlTestEngine>();
    if (!realPages) {
        testEngine->redirect("TabPageContent.qml", QUrl("qrc:/windowsTests/TabPageStandIn.qml"));
    }
    // Keeps the test engine's own type in reach; ownership moves to the engine member on the next
    // line, so this pointer must not be deleted.
    qml = testEngine.get();
    engine = std::move(testEngine);
    MakeController();
    if (realPages) {
        // The program's names that the real pages read beyond the stand-ins of the test engine.
        QQmlContext* root = engine->rootContext();
        root->setContextProperty("settingsController", settings.get());
        recentFiles = std::make_unique<FilesModel>(nullptr);
        root->setContextProperty("recentFilesModel", recentFiles.get());
        fonts = std::make_unique<QML::FontListModel>();
        root->setContextProperty("fontsModel", fonts.get());
        QQmlComponent component(engine.get(), QUrl("qrc:/windowsTests/ApplicationControllerStandIn.qml"));
        applicationController.reset(component.create());
        EXPECT_NE(applicationController, nullptr) << component.errorString().toStdString();
        root->setContextProperty("applicationController", applicationController.get());
    }

    settingsSandbox.product()->SetBool("sendStatistics", true);
    // In place before the statistics controller is made, and held as a member so that the override
    // lasts as long as the fixture.
    trackerOverride = std::make_unique<Tracking::ApplicationTrackerFactory::ScopedOverride>(tracker);
    statistics = std::make_shared<Statistics::StatisticsController>(
        lookAndFeel, settingsSandbox.product(), settingsSandbox.customization(), std::make_shared<NoCrashes>(),
        false);
    gui = std::make_shared<GuiController>(links, lookAndFeel, settingsSandbox.customization(), nullptr);
    // Drops whatever was recorded during the setup, so a test's event lists start empty.
    tracker->clear();

    // On the screen: the offscreen platform nudges windows that start left of or above it.
    const auto geometry = settings->GetMainWindowSettings();
    geometry->SetXPosition(40);
    geometry->SetYPosition(30);
    geometry->SetWidth(640);
    geometry->SetHeight(600);
}

WindowsTest::~WindowsTest() {
    // Goes first, while the controllers, settings and engine it was given still exist.
    windows.reset();
    Settle();
    // The windows go by deleteLater, which no event loop runs here: left alive, they would
    // answer the next case's lookups by name.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// On a second call the new controller is built before the old one is destroyed, so both exist for
// a moment.
void WindowsTest::MakeWindows(std::function<bool()> isSyncRunning) {
    windows = std::make_unique<WindowsController>(engine.get(), merge, convert, controller, settings,
                                                  settingsSandbox.customization(), lookAndFeel, gui, nullptr,
                                                  statistics, gsHelper, isSyncRunning);
    Settle();
}

std::vector<ApplicationWindow*> WindowsTest::Windows() const {
    std::vector<ApplicationWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<ApplicationWindow*>(widget)) {
            found.push_back(window);
        }
    }
    std::sort(found.begin(), found.end(), [](const ApplicationWindow* a, const ApplicationWindow* b) {
        // The prefix "DoxentaMainWindow" has 17 characters, so "DoxentaMainWindow12" yields 12.
        // Comparing numbers puts window 2 before window 10, which comparing the names as text
        // would not. The prefix here and in Window must change together.
        return a->objectName().mid(17).toInt() < b->objectName().mid(17).toInt();
    });
    return found;
}

ApplicationWindow* WindowsTest::Window(int id) const {
    for (ApplicationWindow* window : Windows()) {
        if (window->objectName() == QString("DoxentaMainWindow%1").arg(id)) {
            return window;
        }
    }
    return nullptr;
}

void WindowsTest::Activate(ApplicationWindow* window) {
    QApplication::setActiveWindow(window);
    // Activation is asynchronous, so the wait is needed before anything relies on the active
    // window. A timeout marks the test as failed but does not stop it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    Settle();
}

int WindowsTest::OpenInWindow(const QString& path) {
    const int id = OpenId(path);
    Settle();
    return id;
}

QStringList WindowsTest::NewWindowEvents() const {
    QStringList found;
    for (const auto& call : tracker->events()) {
        if (call.name == "NEW_WINDOW_OPENED") {
            // A source "menu" with 2 opened windows becomes "menu 2", so a test can compare the
            // whole list at once.
            found << QString::fromStdString(call.parameters.at("SOURCE") + " " + call.parameters.at("OPENED_WINDOWS"));
        }
    }
    return found;
}

QStringList WindowsTest::EventNames() const {
    QStringList names;
    for (const auto& call : tracker->events()) {
        names << QString::fromStdString(call.name);
    }
    return names;
}

}  // namespace Zarvel::PDF::UI
