#include "SingleInstanceStep.h"
#include "SmallServices.h"

#include <Application/DirectCallGateway.h>
#include <Application/ICrashTracker.h>
#include <Customization/LinksManager.h>
#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Facetta/IIPCController.h>
#include <TestSupport/LogCapture.h>
#include <TestSupport/SettingsSandbox.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QMainWindow>
#include <QTest>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace Zarvel;
using namespace Zarvel::PDF;

namespace {

// Answers with recognisable values, so a forwarded "session-7" cannot be mistaken for the empty
// string that the proxy gives when it has no tracker.
class FixedCrashTracker : public App::ICrashTracker {
public:
    bool HasUnreportedCrash() const override { return true; }
    void ClearHistory() override {}
    void StopSession() override {}
    void InterruptSession(std::uint64_t) override {}
    std::string SessionId() override { return "session-7"; }
    std::deque<std::string> BadSessionsList() const override { return {"s1", "s2"}; }
    std::deque<std::string> InterruptedSessions() const override { return {}; }
};

TEST(ProxyCrashTrackerTest, ForwardsAndAnswersEmptyWithoutATracker) {
    const ProxyCrashTracker none(nullptr);
    EXPECT_EQ(none.SessionId(), "");
    EXPECT_TRUE(none.BadSessionsList().empty());

    const ProxyCrashTracker proxy(std::make_shared<FixedCrashTracker>());
    EXPECT_EQ(proxy.SessionId(), "session-7");
    EXPECT_EQ(proxy.BadSessionsList(), (std::deque<std::string>{"s1", "s2"}));
}

TEST(FindStartupFilesTest, EveryFileNamedCountsInItsOrder) {
    Zarvel::Test::TempDir dir;
    const QString folder = dir.path();
    ASSERT_TRUE(QDir().mkpath(folder + "/sub"));
    // Only these three files exist. The names "x" and "missing.pdf" in the cases below have no
    // file, yet are expected in the result, since existence is not a condition for being listed.
    for (const char* name : {"/sub/doc.pdf", "/-dash.pdf", "/b.pdf"}) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The current folder belongs to the whole process and relative arguments resolve against it,
    // so it is remembered here and restored after the cases.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));

    const QString doc = folder + "/sub/doc.pdf";
    // Each row pairs a full command line with the files expected from it. A leading dash makes an
    // option unless "--" came before it, so "-dash.pdf" gives nothing while "--", "-dash.pdf"
    // gives the file. The value of an option is no file either: "-style", "fusion", "sub/doc.pdf"
    // leaves only the document. A name given twice, like "b.pdf", stays twice.
    const struct {
        QStringList arguments;
        QStringList expected;
    } cases[] = {
        {{"prog"}, {}},
        // Kept, to be told why it does not open.
        {{"prog", folder + "/sub"}, {folder + "/sub"}},
        // Absolute: the model, the recent list and the settings know the file by one name.
        {{"prog", "sub/doc.pdf", "x"}, {doc, folder + "/x"}},
        {{"prog", "sub/../sub/doc.pdf"}, {doc}},
        {{"prog", "-dash.pdf"}, {}},
        {{"prog", "--", "-dash.pdf"}, {folder + "/-dash.pdf"}},
        {{"prog", "./-dash.pdf"}, {folder + "/-dash.pdf"}},
        {{"prog", "--ipc-started-for-action=Linkora:magiclink"}, {}},
        {{"prog", "-style", "fusion", "sub/doc.pdf"}, {doc}},
        {{"prog", "x", "sub/doc.pdf"}, {folder + "/x", doc}},
        {{"prog", "b.pdf", "missing.pdf", "sub/doc.pdf", "b.pdf"},
         {folder + "/b.pdf", folder + "/missing.pdf", doc, folder + "/b.pdf"}},
        {{"prog", doc}, {doc}},
    };
    for (const auto& c : cases) {
        // The parser takes the arguments without the program's name, hence mid(1): {"prog", "x",
        // "sub/doc.pdf"} is parsed as {"x", "sub/doc.pdf"}.
        EXPECT_EQ(FindStartupFiles(ParseProgramArguments(c.arguments.mid(1)).operands), c.expected)
            << c.arguments.join(' ').toStdString();
    }
    QDir::setCurrent(previous);
}

// Counts the file-open events that reach it.
class FileOpenCounter : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::FileOpen) {
            // The path is copied out because Qt deletes a posted event once it has been delivered.
            // Returning true marks it as handled; other event types go on to QObject.
            paths.push_back(static_cast<QFileOpenEvent*>(event)->file());
            return true;
        }
        return QObject::event(event);
    }
    std::vector<QString> paths;
};

TEST(PostStartupFileOpenTest, DeliversAFileOpenEventPerFileInOrderOnceTheLoopRuns) {
    FileOpenCounter receiver;
    PostStartupFileOpen(0, &receiver, {"/docs/a.pdf", "/docs/b.pdf"});
    EXPECT_TRUE(receiver.paths.empty()) << "nothing before the event loop runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !receiver.paths.empty(); }, 5000));
    // The wait above ends with the first event. These further 20 ms let the second one arrive, and
    // would also show a surplus one, before the whole list is compared.
    QTest::qWait(20);
    EXPECT_EQ(receiver.paths, (std::vector<QString>{"/docs/a.pdf", "/docs/b.pdf"}));
}

TEST(UpdateCheckerTest, HandsTheModeAndTheFiveServicesToTheUpdateLayer) {
    Zarvel::Test::SettingsSandbox settings;
    const std::shared_ptr<ExternalStimulus::IGateway> gateway = std::make_shared<ExternalStimulus::DirectCallGateway>();
    const std::shared_ptr<App::ILookAndFeelManager> lookAndFeel = CreateLookAndFeelManager();
    const std::shared_ptr<App::ILinksManager> links = std::make_shared<App::LinksManager>(
        settings.customization(), lookAndFeel, settings.mail(), settings.product(), settings.installer());
    UpdateChecker checker(gateway, settings.customization(), settings.product(), links, lookAndFeel);
    std::vector<App::UpdateManager::Initializer> calls;
    // Puts a recorder in place of the real check, so the two runs below only store the initializer
    // they were given.
    checker.SetCheckFunction([&](const App::UpdateManager::Initializer& init) { calls.push_back(init); });

    QMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The checker is never handed this window, yet the calls must name it as their parent. It is
    // therefore shown, exposed and activated before the first check runs.
    window.activateWindow();
    checker.RunUpdateCheck(App::UpdateManager::Silent);
    checker.RunUpdateCheck(App::UpdateManager::NotSilent);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].silentMode, App::UpdateManager::Silent);
    EXPECT_EQ(calls[1].silentMode, App::UpdateManager::NotSilent);
    for (const auto& call : calls) {
        EXPECT_EQ(call.parent, &window);
        EXPECT_FALSE(call.callback);
        EXPECT_EQ(call.gateway, gateway);
        EXPECT_EQ(call.customization, settings.customization());
        EXPECT_EQ(call.productSettings, settings.product());
        EXPECT_EQ(call.links, links);
        EXPECT_EQ(call.lookAndFeel, lookAndFeel);
    }
}

TEST(CreateIpcControllerTest, AFailedConstructionIsLoggedAndGivesNoController) {
    // One row for each kind of throw: an exception with a what() text, which the log line must
    // carry, and a plain int, which has no text to add.
    struct Row {
        std::function<void()> fail;
        const char* line;
    };
    const Row rows[] = {
        {[] { throw std::runtime_error("unsafe socket folder"); },
         "Couldn't create IPCController - unsafe socket folder"},
        {[] { throw 42; }, "Couldn't create IPCController"},
    };
    for (const Row& row : rows) {
        SetIpcControllerMaker([&row](const auto&) -> std::shared_ptr<IIPCController> {
            row.fail();
            return nullptr;
        });
        // A new capture for each row, so the count of exactly one error line covers this row's
        // failure and not the one before.
        Zarvel::Test::LogCapture log;
        EXPECT_EQ(CreateIpcController(nullptr), nullptr) << row.line;
        EXPECT_EQ(log.count(google::GLOG_ERROR), 1) << log.dump();
        EXPECT_TRUE(log.contains(google::GLOG_ERROR, row.line)) << log.dump();
    }
    // The last maker still refers to a row of this test's local array, so it must not stay
    // installed after the test returns.
    SetIpcControllerMaker(nullptr);
}

}  // namespace
