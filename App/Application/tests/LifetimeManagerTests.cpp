/*
 * Drives LifetimeManager through a subclass that records quits and program starts, so no test ends
 * or respawns the test process. Observers append "name.event" strings to one shared log, and the
 * tests compare the whole log, which checks the events and their order together. The first tests
 * cover start, quit and veto; the RestartTest fixture covers restart, which runs as question, poll
 * of the observers, program start, quit notice and quit. A refusal at one step must leave no trace
 * of the later ones.
 */
#include <Application/LifetimeManager.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPixmap>

#include <string>
#include <vector>

using Zarvel::App::ILifetimeObserver;
using Zarvel::App::LifetimeManager;
using Zarvel::App::LifetimeObserver;
using Zarvel::App::WorkingMode;
using Zarvel::Test::LogCapture;
using Zarvel::Test::ModalDialogDriver;

namespace {

// Captures the quit and the started process instead of doing them.
class TestLifetimeManager : public LifetimeManager {
public:
    // Returns to the caller, so a test goes on after a quit and can read the manager's state or
    // ask it to quit again.
    void quitImpl() override { ++quits; }

    // The attempt is recorded before the result is returned, so a start that is made to fail still
    // shows up in the list.
    bool startDetached(const QString& program, const QStringList& arguments) override {
        started.push_back({program, arguments});
        return startSucceeds;
    }

    struct Start {
        QString program;
        QStringList arguments;
    };
    int quits = 0;
    std::vector<Start> started;
    // Set to false to make the next restart fail at the program start, after the observers have
    // agreed.
    bool startSucceeds = true;
};

// Holds the log by reference, so the log must be declared before the observer and outlive it.
class Observer : public LifetimeObserver {
public:
    Observer(std::string name, std::vector<std::string>& log, bool vetoes = false)
        : name_(std::move(name)), log_(log), vetoes_(vetoes) {}

    void OnLifetimeStarted() override { log_.push_back(name_ + ".started"); }
    // Logs before calling veto, so an observer that refuses still leaves its "asked" entry.
    void OnQuitRequested(const std::function<void()>& veto) override {
        log_.push_back(name_ + ".asked");
        if (vetoes_) {
            veto();
        }
    }
    void OnQuitting() override { log_.push_back(name_ + ".quitting"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
    bool vetoes_;
};

using Log = std::vector<std::string>;

// Observers and plain callbacks share one queue: registered as A, 1, B, 2, they run in just that
// order and not grouped by kind.
TEST(LifetimeManagerTest, StartRunsObserversAndCallbacksInRegistrationOrderOnce) {
    TestLifetimeManager manager;
    Log log;
    Observer a("A", log);
    Observer b("B", log);
    manager.RegisterEventHandler(&a);
    manager.addOnStartCallback([&log] { log.push_back("1"); });
    // A null callback is accepted and leaves no entry; the start must not try to call it.
    manager.addOnStartCallback(nullptr);
    manager.RegisterEventHandler(&b);
    manager.addOnStartCallback([&log] { log.push_back("2"); });
    EXPECT_FALSE(manager.isStarted());

    manager.start();
    EXPECT_TRUE(manager.isStarted());
    EXPECT_EQ(log, (Log{"A.started", "1", "B.started", "2"}));

    // Emptied so that anything a second start runs would show up by itself.
    log.clear();
    manager.start();
    EXPECT_TRUE(log.empty());
    // The spent start handlers are gone from the list: only the observers hear the quit.
    EXPECT_TRUE(manager.tryToQuit());
    // Quitting takes two passes: both observers are asked before either is told, so nobody hears
    // "quitting" while a veto is still possible.
    EXPECT_EQ(log, (Log{"A.asked", "B.asked", "A.quitting", "B.quitting"}));
    manager.UnregisterEventHandler(&a);
    manager.UnregisterEventHandler(&b);
}

TEST(LifetimeManagerTest, CallbackQueuedAfterStartNeverRunsAndIsLogged) {
    TestLifetimeManager manager;
    manager.start();
    // Opened after the first start, so the one warning counted below comes from the late
    // registration or the repeated start.
    LogCapture capture;
    bool ran = false;
    manager.addOnStartCallback([&ran] { ran = true; });
    manager.start();
    EXPECT_FALSE(ran);
    EXPECT_EQ(capture.entries(google::GLOG_WARNING).size(), 1u) << capture.dump();
}

// The veto comes from the middle observer. C is still asked after it, and nobody gets the
// "quitting" notice.
TEST(LifetimeManagerTest, VetoAsksEveryObserverAndQuitsNothing) {
    TestLifetimeManager manager;
    Log log;
    Observer a("A", log);
    Observer b("B", log, true);
    Observer c("C", log);
    for (Observer* observer : {&a, &b, &c}) {
        manager.RegisterEventHandler(observer);
    }
    EXPECT_FALSE(manager.tryToQuit());
    EXPECT_EQ(log, (Log{"A.asked", "B.asked", "C.asked"}));
    EXPECT_FALSE(manager.isQuitting());
    EXPECT_EQ(manager.quits, 0);
    for (Observer* observer : {&a, &b, &c}) {
        manager.UnregisterEventHandler(observer);
    }
}

// A quit needs neither a start nor observers. Since quitImpl returns here, the test can go on to
// show that the manager stays usable while it is quitting.
TEST(LifetimeManagerTest, QuitWithoutObserversOrStartAndStaysQuitting) {
    TestLifetimeManager manager;
    EXPECT_TRUE(manager.tryToQuit());
    EXPECT_EQ(manager.quits, 1);
    EXPECT_TRUE(manager.isQuitting());
    EXPECT_FALSE(manager.isStarted());

    Log log;
    Observer a("A", log);
    manager.RegisterEventHandler(&a);
    manager.start();
    // Starting does not clear the quitting state left by the first quit.
    EXPECT_TRUE(manager.isQuitting());
    EXPECT_TRUE(manager.tryToQuit());
    EXPECT_EQ(log, (Log{"A.started", "A.asked", "A.quitting"}));
    // The quitting state does not block another request: observers are polled again and quitImpl
    // runs a second time.
    EXPECT_EQ(manager.quits, 2);
    manager.UnregisterEventHandler(&a);
}

// The observer is registered once all members are built, and unregistered in the destructor body,
// while manager and observer both still exist.
class RestartTest : public testing::Test {
protected:
    RestartTest() { manager.RegisterEventHandler(&observer); }
    ~RestartTest() override { manager.UnregisterEventHandler(&observer); }

    TestLifetimeManager manager;
    Log log;
    Observer observer{"A", log};
};

TEST_F(RestartTest, CancelledQuestionPollsNobodyAndStartsNothing) {
    ModalDialogDriver driver;
    // The answer is prepared before tryToRestart, because the modal question holds that call until
    // it is answered.
    driver.clickOnNext(QMessageBox::Cancel);
    EXPECT_FALSE(manager.tryToRestart(WorkingMode::Interactive, QPixmap(), "x y"));
    EXPECT_TRUE(driver.handled());
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager.started.empty());
    EXPECT_FALSE(manager.isQuitting());
}

TEST_F(RestartTest, AcceptedQuestionStartsTheProgramWithSplitArguments) {
    ModalDialogDriver driver;
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    // Runs while the box is open, inside tryToRestart, so the box can be inspected before the
    // click on Ok answers it.
    driver.onNext([](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Attention");
        EXPECT_EQ(box->text(),
                  "<b>This will restart the application.</b><br>Do you want to continue?");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box->iconPixmap().size(), QSize(16, 16));
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_TRUE(manager.tryToRestart(WorkingMode::Interactive, icon, "x y"));
    EXPECT_TRUE(driver.handled());
    EXPECT_EQ(log, (Log{"A.asked", "A.quitting"}));
    EXPECT_TRUE(manager.isQuitting());
    EXPECT_EQ(manager.quits, 1);
    ASSERT_EQ(manager.started.size(), 1u);
    EXPECT_EQ(manager.started[0].program, QCoreApplication::applicationFilePath());
    // The argument text is split at the space: "x y" gives two arguments.
    EXPECT_EQ(manager.started[0].arguments, (QStringList{"x", "y"}));
}

// Quotes group words and are then dropped: "a b" in quotes is one argument, and a quoted semicolon
// is plain text inside its argument. Empty text still restarts, with no arguments. Silent mode
// shows no question, so no dialog driver is needed.
TEST_F(RestartTest, QuotedArgumentStaysOneArgument) {
    const struct {
        const char* text;
        QStringList arguments;
    } cases[] = {
        {"\"a b\"", {"a b"}},
        {"", {}},
        {"\"; rm -rf /\" --x", {"; rm -rf /", "--x"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        // The manager is shared by all cases and is already quitting after the first, yet each
        // restart must start the program once more.
        manager.started.clear();
        EXPECT_TRUE(manager.tryToRestart(WorkingMode::Silent, QPixmap(), item.text));
        ASSERT_EQ(manager.started.size(), 1u);
        EXPECT_EQ(manager.started[0].program, QCoreApplication::applicationFilePath());
        EXPECT_EQ(manager.started[0].arguments, item.arguments);
    }
}

// The poll comes before the program start, so a veto leaves the list of starts empty, even in
// silent mode.
TEST_F(RestartTest, VetoedRestartStartsNothing) {
    Observer vetoer("V", log, true);
    manager.RegisterEventHandler(&vetoer);
    EXPECT_FALSE(manager.tryToRestart(WorkingMode::Silent, QPixmap(), "x"));
    EXPECT_EQ(log, (Log{"A.asked", "V.asked"}));
    EXPECT_TRUE(manager.started.empty());
    EXPECT_FALSE(manager.isQuitting());
    manager.UnregisterEventHandler(&vetoer);
}

// The program is started between the poll and the quit notice. When that start fails, the observer
// has been asked but never hears "quitting", and the manager is not left in the quitting state.
TEST_F(RestartTest, FailedStartKeepsTheProgramRunning) {
    manager.startSucceeds = false;
    LogCapture capture;
    EXPECT_FALSE(manager.tryToRestart(WorkingMode::Silent, QPixmap(), "x"));
    EXPECT_EQ(manager.started.size(), 1u);
    EXPECT_EQ(capture.entries(google::GLOG_ERROR).size(), 1u) << capture.dump();
    EXPECT_FALSE(manager.isQuitting());
    EXPECT_EQ(manager.quits, 0);
    EXPECT_EQ(log, (Log{"A.asked"}));
}

}  // namespace
