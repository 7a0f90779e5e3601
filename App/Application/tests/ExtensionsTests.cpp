/*
 * Tests the work done around program start: recording the program folder and bitness, asking for
 * an update after a delay, offering the email dialog, and waiting for a window of the process to
 * appear. Settings come from sandboxes, while dialogs, the gateway and most window lists come from
 * doubles that count or record calls. The timed tests run a real Qt event loop with shortened
 * delays, so they need an application object, and the one that shows a widget needs a
 * QApplication.
 */
#include "Fakes.h"

#include <Application/Extensions/AutoUpdateRequester.h>
#include <Application/Extensions/EmailCollector.h>
#include <Application/Extensions/InstallerUpdater.h>
#include <Application/Extensions/InstanciaUpdater.h>
#include <Application/Extensions/OpenWindowWaiter.h>
#include <ProductServices/EmailDialog.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <WinCompat/WindowEnumerator.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

namespace {

using namespace Zarvel;
using namespace Zarvel::App;
using Zarvel::Test::LogCapture;
using Zarvel::Test::SettingsSandbox;

TEST(SettingsUpdatersTest, WriteTheProgramFolderAndBits) {
    SettingsSandbox settings;
    InstanciaUpdater(settings.product()).onStart();
    InstallerUpdater(settings.product()).onStart();
    // applicationDirPath gives the folder without a closing slash, so the expected value adds one.
    EXPECT_EQ(settings.product()->GetString("Path", ""), (QCoreApplication::applicationDirPath() + "/").toStdString());
    // The expected text follows the pointer size of the test build itself: 8 bytes gives "x64",
    // anything else "x32".
    EXPECT_EQ(settings.product()->GetString("ArchitectBits", ""), sizeof(void*) == 8 ? "x64" : "x32");

    EXPECT_THROW(InstanciaUpdater(nullptr), std::logic_error);
    EXPECT_THROW(InstallerUpdater(nullptr), std::logic_error);
}

class AutoUpdateRequesterTest : public ::testing::Test {
protected:
    // Returns a requester that has not been started. The delay is cut to 20 ms before the caller
    // runs onStart, and the callback captures the fixture, which outlives the requesters because
    // they are locals of the test bodies.
    std::unique_ptr<AutoUpdateRequester> MakeRequester(bool autoUpdate) {
        settings.product()->SetBool("autoUpdate", autoUpdate);
        auto requester = std::make_unique<AutoUpdateRequester>(settings.customization(), settings.product());
        requester->setRequestDelay(std::chrono::milliseconds(20));
        requester->setAutoUpdateRequestCallback([this] { ++requests; });
        return requester;
    }
    // Runs the event loop until well past the shortened delay.
    void RunEvents() {
        // The 100 ms timer is five times the shortened delay, so a request that was going to come
        // has come by the time the flag is set.
        bool passed = false;
        QTimer::singleShot(100, [&passed] { passed = true; });
        ASSERT_TRUE(QTest::qWaitFor([&passed] { return passed; }));
    }

    SettingsSandbox settings;
    int requests = 0;
};

TEST_F(AutoUpdateRequesterTest, RequestsOnceAfterTheDelay) {
    EXPECT_EQ(AutoUpdateRequester::kRequestDelay, std::chrono::milliseconds(5000));
    auto requester = MakeRequester(true);
    requester->onStart();
    // Nothing may be requested inside onStart itself; the request has to wait for the event loop.
    EXPECT_EQ(requests, 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return requests > 0; }, 5000));
    // A further stretch of events would reveal a timer that repeats, since the wait above ends at
    // the first request.
    RunEvents();
    EXPECT_EQ(requests, 1);
}

TEST_F(AutoUpdateRequesterTest, NoRequestWhenSwitchedOffOrGone) {
    auto off = MakeRequester(false);
    off->onStart();
    auto gone = MakeRequester(true);
    gone->onStart();
    // The requester is destroyed while its delay is still running and before events are processed,
    // so the pending request must end with it.
    gone.reset();
    auto silent = MakeRequester(true);
    // Calling an empty std::function throws, so the requester has to cope with having no callback
    // when its delay ends.
    silent->setAutoUpdateRequestCallback({});
    silent->onStart();
    RunEvents();
    EXPECT_EQ(requests, 0);
}

TEST_F(AutoUpdateRequesterTest, RefusesMissingServices) {
    EXPECT_THROW(AutoUpdateRequester(nullptr, settings.product()), std::logic_error);
    EXPECT_THROW(AutoUpdateRequester(settings.customization(), nullptr), std::logic_error);
}

// Records every stimulus and runs none until asked.
class RecordingGateway : public ExternalStimulus::IGateway {
public:
    // The stimulus is copied and stays in the list, which lets a test run the same action several
    // times. It also means that IsPending remains true after an action has run.
    void Submit(const ExternalStimulus::Stimulus& stimulus) override { stimuli.push_back(stimulus); }
    void Cancel(const std::string&) override {}
    bool IsPending(const std::string&) override { return !stimuli.empty(); }
    std::vector<ExternalStimulus::Stimulus> stimuli;
};

class EmailCollectorTest : public ::testing::Test {
protected:
    EmailCollectorTest() {
        // The factory is installed through a static call and captures this fixture, so it must be
        // taken out before the fixture dies; the destructor does that.
        EmailDialogCreator::SetFactory([this](const auto& settings, const auto& links, QWidget*) {
            ++dialogsMade;
            EXPECT_EQ(settings, mail());
            EXPECT_EQ(links, this->links);
            // The counter above has already gone up, so dialogsMade counts requests for a dialog,
            // including those answered with null.
            return makeNullDialog ? nullptr : std::unique_ptr<AbstractEmailDialog>(new CountingDialog(runs));
        });
    }
    ~EmailCollectorTest() override { EmailDialogCreator::SetFactory({}); }

    class CountingDialog : public AbstractEmailDialog {
    public:
        // Holds a reference to the fixture's counter, so the number of runs survives the dialog
        // that made them.
        explicit CountingDialog(int& runs) : runs_(runs) {}
        void Run() override { ++runs_; }

    private:
        int& runs_;
    };

    std::shared_ptr<ISettingsManager> mail() const { return settings->mail(); }

    std::shared_ptr<EmailCollector> MakeCollector(const std::shared_ptr<ExternalStimulus::IGateway>& gateway) {
        return std::make_shared<EmailCollector>(settings->customization(), links, settings->mail(), launchType,
                                                gateway);
    }

    // Held by pointer so that a test can swap in a sandbox with other contents. Collectors take
    // their services on construction, so one made before a swap is not given the new ones.
    std::unique_ptr<SettingsSandbox> settings =
        std::make_unique<SettingsSandbox>("[Product]\nRegisterEmailOnFirstStart=true\n");
    std::shared_ptr<ILinksManager> links = std::make_shared<Fakes::Links>();
    std::shared_ptr<Fakes::LaunchType> launchType = std::make_shared<Fakes::LaunchType>(FirstLaunch);
    int dialogsMade = 0;
    int runs = 0;
    bool makeNullDialog = false;
};

TEST_F(EmailCollectorTest, ShowsTheDialogOnlyWhenItIsDue) {
    // Of the 12 combinations only two are due: a first launch with registration switched on, and a
    // registered value of "" or "11". The value "11" checks that "1" is matched whole and not as a
    // prefix.
    for (const LaunchType type : {FirstLaunch, RegularLaunch}) {
        for (const bool registerEmail : {true, false}) {
            for (const char* registered : {"", "1", "11"}) {
                settings = std::make_unique<SettingsSandbox>(
                    QByteArray("[Product]\nRegisterEmailOnFirstStart=") + (registerEmail ? "true" : "false"));
                launchType->type = type;
                // For the empty case the key is left unset instead of being written, so the
                // collector has to handle an absent value.
                if (*registered) {
                    settings->mail()->SetString("IsRegUser", registered);
                }
                dialogsMade = runs = 0;
                const bool due = type == FirstLaunch && registerEmail && std::string(registered) != "1";
                // Without a gateway the dialog runs directly inside onStart, so the counters can
                // be checked right after it.
                auto collector = MakeCollector(nullptr);
                EXPECT_EQ(collector->needCollectEmail(), due);
                collector->onStart();
                EXPECT_EQ(dialogsMade, due ? 1 : 0) << type << registerEmail << registered;
                EXPECT_EQ(runs, dialogsMade);
            }
        }
    }
}

TEST_F(EmailCollectorTest, GatewayRunsTheDialogLaterAndOnlyWhileTheCollectorLives) {
    auto gateway = std::make_shared<RecordingGateway>();
    auto collector = MakeCollector(gateway);
    collector->onStart();
    ASSERT_EQ(gateway->stimuli.size(), 1u);
    EXPECT_EQ(gateway->stimuli[0].name, "EMAIL_DIALOG");
    EXPECT_EQ(dialogsMade, 0);
    gateway->stimuli[0].action();
    EXPECT_EQ(runs, 1);

    // Due no more by the time the gateway runs the action: nothing is shown.
    settings->mail()->SetString("IsRegUser", "1");
    gateway->stimuli[0].action();
    EXPECT_EQ(dialogsMade, 1);

    // Overwriting the "1" leaves the collector's absence as the only reason for the next action to
    // show nothing.
    settings->mail()->SetString("IsRegUser", "");
    // This drops the last strong reference. Had the stored action kept one of its own, the
    // collector would still be alive and a second dialog would be made.
    collector.reset();
    gateway->stimuli[0].action();
    EXPECT_EQ(dialogsMade, 1) << "the collector is gone";
}

TEST_F(EmailCollectorTest, LogsWhenNoDialogCanBeMade) {
    makeNullDialog = true;
    LogCapture log;
    MakeCollector(nullptr)->onStart();
    EXPECT_EQ(dialogsMade, 1);
    EXPECT_EQ(log.count(google::GLOG_ERROR), 1);
    EXPECT_TRUE(log.contains(google::GLOG_ERROR, "Failed to create Email Dialog Impl"));
}

TEST_F(EmailCollectorTest, RefusesMissingServices) {
    const auto customization = settings->customization();
    const auto mailSettings = settings->mail();
    EXPECT_THROW(EmailCollector(nullptr, links, mailSettings, launchType, nullptr), std::logic_error);
    EXPECT_THROW(EmailCollector(customization, nullptr, mailSettings, launchType, nullptr), std::logic_error);
    EXPECT_THROW(EmailCollector(customization, links, nullptr, launchType, nullptr), std::logic_error);
    EXPECT_THROW(EmailCollector(customization, links, mailSettings, nullptr, nullptr), std::logic_error);
    // Only the gateway may be null, as the collector then runs the dialog itself.
    EXPECT_NO_THROW(EmailCollector(customization, links, mailSettings, launchType, nullptr));
}

// Shows a visible window of this process from the given pass on (counted from 1); 0: never.
class ScriptedWindows : public WinCompat::IWindowEnumerator {
public:
    explicit ScriptedWindows(int visibleFrom) : visibleFrom_(visibleFrom) {}
    std::vector<WinCompat::TopLevelWindow> TopLevelWindows() const override {
        // The counter is atomic because the waiter calls this from its worker thread while the
        // test reads it, and mutable because the method is const. Incrementing first makes the
        // first pass number 1.
        const int pass = ++passes;
        const bool visible = visibleFrom_ > 0 && pass >= visibleFrom_;
        // The first window belongs to this process but is hidden, and the second is visible but
        // belongs to another. Neither may end the wait, so only the third one can.
        return {{1, false, QCoreApplication::applicationPid()},
                {2, true, QCoreApplication::applicationPid() + 1},  // another process
                {3, visible, QCoreApplication::applicationPid()}};
    }
    mutable std::atomic<int> passes{0};

private:
    int visibleFrom_;
};

TEST(OpenWindowWaiterTest, FinishesOnceAWindowIsVisibleOrThePassesRunOut) {
    const struct {
        int visibleFrom;
        // With visibleFrom 3 the waiter stops at pass 3. With 0 no window ever qualifies, so it
        // uses up kPasses and still has to report Finished.
        int passes;
    } cases[] = {{3, 3}, {0, OpenWindowWaiter::kPasses}};
    for (const auto& c : cases) {
        auto windows = std::make_shared<ScriptedWindows>(c.visibleFrom);
        std::atomic<int> finished{0};
        {
            OpenWindowWaiter waiter(windows, std::chrono::milliseconds(1));
            // A lambda connected without a context object runs in whichever thread emits the
            // signal, hence the atomic counter.
            QObject::connect(&waiter, &OpenWindowWaiter::Finished, [&finished] { ++finished; });
            waiter.Start();
            ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished > 0; }, 10000));
        }  // the worker thread has ended here
        // Compared only after the waiter is gone, when no second Finished can arrive unnoticed.
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(windows->passes, c.passes);
    }
    EXPECT_EQ(OpenWindowWaiter::kPassInterval, std::chrono::milliseconds(300));
}

TEST(OpenWindowWaiterTest, SeesAShownWidgetOfThisProcess) {
    QWidget window;
    window.show();
    // Counts the passes over the real enumeration.
    struct Counting : WinCompat::IWindowEnumerator {
        std::vector<WinCompat::TopLevelWindow> TopLevelWindows() const override {
            ++passes;
            return windows->TopLevelWindows();
        }
        std::shared_ptr<WinCompat::IWindowEnumerator> windows = WinCompat::ProcessWindows();
        mutable std::atomic<int> passes{0};
    };
    auto counting = std::make_shared<Counting>();
    std::atomic<int> finished{0};
    {
        OpenWindowWaiter waiter(counting, std::chrono::milliseconds(1));
        QObject::connect(&waiter, &OpenWindowWaiter::Finished, [&finished] { ++finished; });
        waiter.Start();
        ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished > 0; }, 10000));
    }
    // The widget was shown before the waiter started, so the first pass must already find it.
    EXPECT_EQ(counting->passes, 1);
}

TEST(OpenWindowWaiterTest, DestroyingAWaitingWaiterStopsIt) {
    auto windows = std::make_shared<ScriptedWindows>(0);
    {
        OpenWindowWaiter waiter(windows, std::chrono::milliseconds(5));
        waiter.Start();
        // Waits for at least one pass, so that the destructor meets a waiter that is really at
        // work.
        ASSERT_TRUE(QTest::qWaitFor([&windows] { return windows->passes > 0; }));
    }
    // Fewer than kPasses passes shows that destruction cut the wait short and did not sit through
    // it.
    EXPECT_LT(windows->passes, OpenWindowWaiter::kPasses);
}

}  // namespace
