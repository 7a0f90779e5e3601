/*
 * Exercises the registry of command-line tests from construction to start. Building a registry, or
 * adding a test to it, applies the options at once, while the OnStart calls wait until the shared
 * lifetime manager is started. Timers land in the registry's list instead of running, so a test
 * reads delays without waiting for them. The SSL preference is shared by the whole process, and
 * for that reason the fixture sets it to true before and after each test.
 */
#include "TestModeRegistry.h"

#include <QtUtils/SslUsage.h>

#include <TestSupport/LogCapture.h>
#include <TestSupport/ModalDialogDriver.h>
#include <TestSupport/UrlRecorder.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>

#include <stdexcept>

using namespace Zarvel;
using namespace Zarvel::App;
using namespace Zarvel::App::TestMode;

namespace {

// Records what reaches it, and when the help box was still open.
struct RecordingTest : public virtual ITest {
    // Not owned: the list belongs to the test body and has to outlive every call the registry
    // makes on this object.
    QStringList* events;
    explicit RecordingTest(QStringList* events) : events(events) {}
    void ApplyOptions(QCommandLineParser&) override { events->append("apply"); }
    void OnStart(QCommandLineParser&) override {
        events->append(QApplication::activeModalWidget() ? "start with a box open" : "start");
    }
    QList<QCommandLineOption> Options() const override { return {QCommandLineOption("test-record")}; }
};

// OnStart throws whatever the flag says; the flag only decides whether ApplyOptions throws before
// it. Passing true therefore gives a test that fails at registration and would fail again at the
// start.
struct ThrowingTest : public virtual ITest {
    bool throwOnApply;
    explicit ThrowingTest(bool onApply) : throwOnApply(onApply) {}
    void ApplyOptions(QCommandLineParser&) override {
        if (throwOnApply) {
            throw std::runtime_error("apply");
        }
    }
    void OnStart(QCommandLineParser&) override { throw std::runtime_error("start"); }
    QList<QCommandLineOption> Options() const override { return {}; }
};

class TestingTest : public ::testing::Test {
protected:
    void SetUp() override { Util::SetDefaultSslUsage(true); }
    void TearDown() override { Util::SetDefaultSslUsage(true); }
};

TEST_F(TestingTest, WithoutTestOptionsNothingActs) {
    // Set to false, the opposite of the fixture's value, so that a registry writing the preference
    // without being asked would show.
    Util::SetDefaultSslUsage(false);
    QFile::remove(DumpPath());
    // Created before the registry: a link handler installed later for the same scheme would
    // replace this one, and the link opened at the end would not arrive here.
    Zarvel::Test::UrlRecorder browser("https");
    Services services;
    Registry registry({"/tmp/a.pdf", "--other", "-x"}, &services);
    registry.lifetime->start();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Util::DefaultSslUsage()) << "the preference is left as it was";
    EXPECT_TRUE(registry.scheduled.empty());
    EXPECT_FALSE(QFileInfo::exists(DumpPath()));
    EXPECT_TRUE(services.lookAndFeel->setLocales.empty());
    QDesktopServices::openUrl(QUrl("https://www.zarvel.example/"));
    EXPECT_EQ(browser.urls().size(), 1) << "no handler of the registry took the link";
}

TEST_F(TestingTest, TheConstructorRegistersHelpSslAndCrashAndInitializeTheUrlTest) {
    Services services;
    Registry registry({});
    // Both spellings of an option count as separate names and stand side by side, in the order of
    // registration.
    const QStringList core{"test-help", "test-ssl-disable", "ssl-disable", "test-ssl-enable", "ssl-enable",
                           "test-crash-after"};
    EXPECT_EQ(registry.testing.getCommandLineArgumentsString(), core);
    registry.testing.initialize(services.sandbox.customization(), services.lookAndFeel, services.links);
    const QStringList url{"test-dump-urls", "test-open-urls", "test-log-urls", "test-open-urls-delay",
                          "test-custom-locales"};
    EXPECT_EQ(registry.testing.getCommandLineArgumentsString(), core + url);
}

TEST_F(TestingTest, HelpListsEveryOptionInOneBoxAndTheLaterTestsStartAfterIt) {
    Services services;
    Registry registry({"--test-help", "--test-record", "--test-ssl-disable"}, &services);
    QStringList events;
    registry.testing.addTest(std::make_shared<RecordingTest>(&events));
    Zarvel::Test::ModalDialogDriver driver;
    QString title, text;
    int buttons = 0;
    bool sslWhileShown = true;
    // The callback has to be in place before start(), because the box is modal and start() does
    // not return until something closes it.
    driver.onNext([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        // Read while the box is still open, so the value cannot come from a test that starts after
        // the help.
        sslWhileShown = Util::DefaultSslUsage();
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons().size();
        box->button(QMessageBox::Ok)->click();
    });
    registry.lifetime->start();
    EXPECT_TRUE(driver.handled());
    EXPECT_FALSE(sslWhileShown) << "the SSL switch acted at registration, before the start";
    EXPECT_EQ(title, " ") << "no title, and none of the program's internal names either";
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(text,
              "--test-help Show help for test options\n"
              "--test-ssl-disable Use http when possible\n"
              "--test-ssl-enable Use https when possible\n"
              "--test-crash-after Set crash after timeout in ms\n"
              "--test-dump-urls Write URLs to dump file\n"
              "--test-open-urls Open URLs in browser\n"
              "--test-log-urls Log opened URLs to file\n"
              "--test-open-urls-delay Set open url delay in ms\n"
              "--test-custom-locales Set locales: en_US,ru_RU\n"
              "--test-record \n");
    // The plain "start" entry shows that no modal widget was left when this test started;
    // otherwise the longer text would have been recorded.
    EXPECT_EQ(events, QStringList({"apply", "start"}));
}

TEST_F(TestingTest, ASingleDashIsNoOptionAndTheAliasCounts) {
    Registry single({"-test-help"});
    single.lifetime->start();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The registry is never started here, as constructing it is enough for the SSL option to take
    // effect.
    Registry alias({"--ssl-disable"});
    EXPECT_FALSE(Util::DefaultSslUsage());
}

TEST_F(TestingTest, ATestAddedAfterTheStartIsAppliedButNeverStarted) {
    Registry registry({});
    registry.lifetime->start();
    QStringList events;
    registry.testing.addTest(std::make_shared<RecordingTest>(&events));
    EXPECT_EQ(events, QStringList({"apply"}));
}

TEST_F(TestingTest, ThrowingTestsStayListedAndStopTheStartsAfterThem) {
    Registry registry({});
    // The exception leaves addTest only after the test has been stored, which is why start() below
    // still reaches it and throws a second time.
    EXPECT_THROW(registry.testing.addTest(std::make_shared<ThrowingTest>(true)), std::runtime_error);
    // This counts options, not names: each SSL option has two names but counts once, and the
    // throwing test adds none because its option list is empty.
    EXPECT_EQ(registry.testing.getCommandLineArguments().size(), 4) << "listed: help, two SSL options, crash";
    QStringList events;
    registry.testing.addTest(std::make_shared<RecordingTest>(&events));
    // Tests start in the order they were added. The throwing one comes first and its exception
    // ends the loop, so the recorder has "apply" but no "start".
    EXPECT_THROW(registry.lifetime->start(), std::runtime_error);
    EXPECT_EQ(events, QStringList({"apply"})) << "the test after the throwing one did not start";
}

TEST_F(TestingTest, AnEmptyLifetimeManagerTestOrServiceIsRefused) {
    const auto expectRefused = [](const std::function<void()>& action) {
        try {
            action();
            ADD_FAILURE() << "accepted";
        } catch (const std::logic_error& error) {
            // The whole message is compared, so its wording must stay exactly as the null check
            // produces it.
            EXPECT_STREQ(error.what(), "NotNull can not initialized by null");
        }
    };
    // The null manager is refused in the constructor itself; the empty argument list and empty
    // timer function play no part.
    expectRefused([] { Testing testing(nullptr, {}, {}); });
    Services services;
    Registry registry({});
    expectRefused([&] { registry.testing.addTest(std::shared_ptr<ITest>()); });
    expectRefused([&] { registry.testing.initialize(nullptr, services.lookAndFeel, services.links); });
    expectRefused([&] { registry.testing.initialize(services.sandbox.customization(), nullptr, services.links); });
    expectRefused([&] { registry.testing.initialize(services.sandbox.customization(), services.lookAndFeel, nullptr); });
}

TEST_F(TestingTest, SslOptionsSetThePreferenceOrRefuseTheirCombination) {
    struct Case {
        QStringList arguments;
        bool expected;
        int warnings;
        bool throws;
    };
    // Each row gives the arguments, the preference expected afterwards, the number of plain-http
    // warnings and whether construction throws.
    const Case cases[] = {
        {{"--test-ssl-disable"}, false, 1, false},
        {{"--ssl-disable"}, false, 1, false},
        {{"--test-ssl-enable"}, true, 0, false},
        {{"--ssl-enable"}, true, 0, false},
        {{"--test-ssl-disable", "--ssl-enable"}, true, 0, true},
    };
    for (const Case& row : cases) {
        // Starting from the opposite value proves that the option did the change. For
        // "--ssl-disable" the preference goes from true to false.
        Util::SetDefaultSslUsage(!row.expected);
        Zarvel::Test::LogCapture log;
        if (row.throws) {
            // The refused combination has to leave the preference alone: it is true before the
            // attempt and must still be true after the exception, with no warning logged, so
            // neither half of the pair may act first.
            Util::SetDefaultSslUsage(true);
            try {
                Registry registry(row.arguments);
                ADD_FAILURE() << row.arguments.join(' ').toStdString();
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "Invalid options combination: test-ssl-disable and test-ssl-enable");
            }
        } else {
            Registry registry(row.arguments);
        }
        EXPECT_EQ(Util::DefaultSslUsage(), row.expected) << row.arguments.join(' ').toStdString();
        EXPECT_EQ(log.count(google::GLOG_WARNING, "plain http is never used for hosts other than this machine"),
                  row.warnings);
    }
}

TEST_F(TestingTest, TheCrashTimerIsArmedOnlyByItsOption) {
    struct Case {
        QStringList arguments;
        int scheduled;
        int delayMs;
    };
    // The first row mixes in other options to show that none of them arms the timer. "200" is used
    // as given, "abc" is no number and gives 0, and an option standing last without a value gives
    // 1000.
    const Case cases[] = {
        {{"--test-ssl-enable", "--other", "--test-dump-urls", "--test-custom-locales=xx_XX"}, 0, 0},
        {{"--test-crash-after=200"}, 1, 200},
        {{"--test-crash-after", "abc"}, 1, 0},
        {{"--test-crash-after"}, 1, 1000},
    };
    Services services;
    for (const Case& row : cases) {
        Registry registry(row.arguments, &services);
        registry.lifetime->start();
        // Fatal on purpose, since front() below needs at least one recorded timer.
        ASSERT_EQ(static_cast<int>(registry.scheduled.size()), row.scheduled) << row.arguments.join(' ').toStdString();
        if (row.scheduled) {
            EXPECT_EQ(registry.scheduled.front().delayMs, row.delayMs);
            // A timer with a context object is dropped when that object dies. With none, the crash
            // stays due even after the registry is gone.
            EXPECT_EQ(registry.scheduled.front().context, nullptr) << "nothing cancels the crash";
        }
    }
}

}  // namespace
