// The receiving side of the single-instance socket, over a server of the test's own.
#include "AppFakes.h"

#include <Foliandra/App/ApplicationController.h>

#include <TestSupport/LogCapture.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Zarvel::PDF::ApplicationController;

class HandOverTest : public ::testing::Test {
protected:
    HandOverTest() { controller.ServeOtherInstances(Listening(serverName)); }

    static std::unique_ptr<QLocalServer> Listening(const QString& name) {
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        EXPECT_TRUE(server->listen(name));
        return server;
    }
    static QString NewName() { return "FolvaneHandOver-" + QUuid::createUuid().toString(QUuid::WithoutBraces); }

    std::unique_ptr<QLocalSocket> Connect() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(serverName);
        EXPECT_TRUE(socket->waitForConnected(5000));
        return socket;
    }
    void Send(QLocalSocket& socket, const QByteArray& bytes) {
        socket.write(bytes);
        EXPECT_TRUE(socket.waitForBytesWritten(5000));
    }
    // The running program's answer line; empty when the connection ended without one.
    static QByteArray AnswerOf(QLocalSocket& socket) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return socket.canReadLine() || socket.state() != QLocalSocket::ConnectedState; }, 10000));
        return socket.readLine();
    }

    // The paths the GUI thread got, once `count` came.
    QStringList Opened(int count) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened.count() >= count; }, 10000));
        QStringList paths;
        for (const QVariantList& call : opened) {
            paths << call.at(0).toString();
        }
        return paths;
    }

    const QString serverName = NewName();
    ApplicationController controller{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     std::make_unique<Zarvel::Test::Fakes::Installer>()};
    QSignalSpy opened{&controller, qOverload<QString, QString>(&ApplicationController::openDocument)};
};

TEST_F(HandOverTest, APathInTwoChunksOpensOnceWholeAndItsSenderHearsSo) {
    const QString path = QString::fromUtf8("/home/user/Документы/файл €.pdf");
    const QByteArray bytes = path.toUtf8() + '\0';
    auto socket = Connect();
    Send(*socket, bytes.left(9));  // splits a two-byte character
    EXPECT_FALSE(socket->waitForReadyRead(200)) << "nothing is answered before the path is whole";
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.count(), 0) << "nothing opens before the path is whole";
    Send(*socket, bytes.mid(9));
    EXPECT_EQ(AnswerOf(*socket), QByteArray(Zarvel::App::kHandOverTaken));
    EXPECT_EQ(Opened(1), QStringList{path});
    EXPECT_EQ(opened.takeFirst(), QVariantList({path, "CONTEXT"}));
}

TEST_F(HandOverTest, ASilentPeerIsDroppedAfterTheTimeLimitWithoutBlocking) {
    controller.SetHandOverLimits(64 * 1024, 300);
    Zarvel::Test::LogCapture log;
    auto socket = Connect();
    Send(*socket, "/docs/half");
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    EXPECT_EQ(AnswerOf(*socket), QByteArray(Zarvel::App::kHandOverRefused));
    EXPECT_GT(ticks, 3) << "the GUI loop kept running while the peer was silent";
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "dropped a hand-over: no whole path came within 300 ms: "
                                                   "\"/docs/half\" (10 bytes)"))
        << log.dump();
}

// What a sender can get wrong costs it its own hand-over, said in the log, and nothing opens.
TEST_F(HandOverTest, ABadHandOverIsDroppedWithWhy) {
    controller.SetHandOverLimits(16, 5000);
    const struct {
        QByteArray bytes;
        bool thenEnd;
        const char* why;
    } rows[] = {
        {QByteArray(100, 'a'), false, "a path longer than 16 bytes, beginning \"aaaaaaaaaaaaaaaaa\" (17 bytes)"},
        {QByteArray("\0", 1), false, "no absolute path: \"\" (1 bytes)"},
        {QByteArray("docs/a.pdf\0", 11), false, "no absolute path: \"docs/a.pdf"},
        {QByteArray("/a.pdf\0/b.pdf", 13), false, "more bytes came after the path"},
        // As an earlier sender did: the path, then its end, with nothing to mark the path whole.
        {QByteArray("/docs/cut"), true, "the sender ended before its path was whole: \"/docs/cut\" (9 bytes)"},
    };
    for (const auto& row : rows) {
        Zarvel::Test::LogCapture log;
        auto socket = Connect();
        Send(*socket, row.bytes);
        if (row.thenEnd) {
            socket->disconnectFromServer();
            ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("dropped a hand-over"); })) << row.why;
        } else {
            EXPECT_EQ(AnswerOf(*socket), QByteArray(Zarvel::App::kHandOverRefused)) << row.why;
        }
        EXPECT_TRUE(log.contains(google::GLOG_WARNING, row.why)) << log.dump();
        EXPECT_EQ(opened.count(), 0) << row.why;
    }
}

// Under a locale whose file names are not UTF-8, the path is taken as the file system's bytes.
TEST_F(HandOverTest, APathArrivesAsTheFileSystemsBytes) {
    QTextCodec* const previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QByteArray bytes("/home/user/caf\xe9 \xff.pdf");
    auto socket = Connect();
    Send(*socket, bytes + '\0');
    const bool arrived = opened.wait(5000);
    QTextCodec::setCodecForLocale(previous);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(opened.at(0).at(0).toString(), QString::fromLatin1(bytes));
}

// Fifty senders that wrote their whole path while the GUI thread was busy for longer than the
// limit: every path still opens, each once, and each sender hears it taken.
TEST_F(HandOverTest, ABurstOfHandOversAllOpenAfterABusySpell) {
    // Long enough for all fifty to be taken before the first runs out of time.
    const int limitMs = 1000;
    controller.SetHandOverLimits(64 * 1024, limitMs);
    Zarvel::Test::LogCapture log;
    std::vector<std::unique_ptr<QLocalSocket>> senders;
    for (int i = 0; i < 50; ++i) {
        senders.push_back(Connect());
    }
    QStringList expected;
    for (int i = 0; i < 50; ++i) {
        expected << QStringLiteral("/docs/file %1.pdf").arg(i);
        Send(*senders[i], expected.last().toUtf8() + '\0');
    }
    // What opening the first documents does to the GUI thread under load.
    QThread::msleep(limitMs * 3 / 2);
    for (const auto& sender : senders) {
        EXPECT_EQ(AnswerOf(*sender), QByteArray(Zarvel::App::kHandOverTaken)) << log.dump();
    }
    QStringList paths = Opened(50);
    paths.sort();
    expected.sort();
    EXPECT_EQ(paths, expected);
    EXPECT_FALSE(log.contains("dropped")) << log.dump();
}

// The GUI thread may spend seconds making a tab: starts that hand over meanwhile are answered
// from the receiver's own thread, and their files open in their order once it comes round.
TEST_F(HandOverTest, StartsAreAnsweredWhileTheGuiThreadIsHeld) {
    using Zarvel::App::HandOverResult;
    const QStringList paths = {"/docs/held 1.pdf", "/docs/held 2.pdf", "/docs/held 3.pdf"};
    auto starts = std::async(std::launch::async, [&] {
        std::vector<HandOverResult> results;
        for (const QString& path : paths) {
            results.push_back(Zarvel::App::SendToRunningInstance(serverName, path, 5000));
        }
        return results;
    });
    starts.wait();  // holds the GUI thread until every start has its answer or gave up
    EXPECT_EQ(opened.count(), 0) << "the GUI thread has not come round yet";
    EXPECT_EQ(starts.get(), std::vector<HandOverResult>(paths.size(), HandOverResult::Taken));
    EXPECT_EQ(Opened(3), paths);
}

// As the program ends: a sender still waiting hears the end without an answer, and a later one
// finds nobody, so neither counts a file as taken that would never open.
TEST_F(HandOverTest, OnceServingStopsNothingIsAnswered) {
    Zarvel::Test::LogCapture log;
    auto waiting = Connect();
    Send(*waiting, "/docs/half");
    controller.StopServingOtherInstances();
    EXPECT_EQ(AnswerOf(*waiting), QByteArray());
    EXPECT_NE(waiting->state(), QLocalSocket::ConnectedState);
    QLocalSocket later;
    later.connectToServer(serverName);
    EXPECT_FALSE(later.waitForConnected(1000));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_FALSE(log.contains("dropped")) << log.dump();
}

// A file taken while the GUI thread was busy, just before the program ends, never opens: it is
// logged as dropped, with why, and the GUI thread opens nothing afterwards.
TEST_F(HandOverTest, AFileTakenJustBeforeTheEndIsLoggedAsDropped) {
    Zarvel::Test::LogCapture log;
    auto start = std::async(std::launch::async, [&] {
        return Zarvel::App::SendToRunningInstance(serverName, "/docs/at the end.pdf", 5000);
    });
    ASSERT_EQ(start.get(), Zarvel::App::HandOverResult::Taken);  // the GUI thread held meanwhile
    controller.StopServingOtherInstances();
    EXPECT_TRUE(log.contains("hand-over of /docs/at the end.pdf dropped: the program ended")) << log.dump();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.count(), 0);
}

// The start serves hand-overs from a timer, once its start-up files are on their way, while a
// second start's connection already waits: that start is answered and the loop goes on. Taking
// the waiting connection ahead of the server's own notice once left the server blocked in
// accept() until yet another start connected; here a watchdog is that other start.
TEST_F(HandOverTest, AStartWaitingWhenServingBeginsIsAnsweredAndTheLoopGoesOn) {
    std::unique_ptr<QLocalServer> starting = Listening(NewName());
    const QString name = starting->fullServerName();
    QLocalSocket waiting;
    waiting.connectToServer(name);
    ASSERT_TRUE(waiting.waitForConnected(5000));
    Send(waiting, "/docs/early.pdf" + QByteArray(1, '\0'));

    std::mutex mutex;
    std::condition_variable answeredChanged;
    bool answered = false;
    std::atomic<bool> rescued{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!answeredChanged.wait_for(lock, std::chrono::seconds(20), [&] { return answered; })) {
            rescued = true;
            QLocalSocket other;
            other.connectToServer(name);
            other.waitForConnected(5000);
        }
    });
    ApplicationController late{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               std::make_unique<Zarvel::Test::Fakes::Installer>()};
    QSignalSpy lateOpened{&late, qOverload<QString, QString>(&ApplicationController::openDocument)};
    QTimer::singleShot(0, &late, [&] { late.ServeOtherInstances(std::move(starting)); });
    const QByteArray answer = AnswerOf(waiting);
    {
        std::lock_guard<std::mutex> lock(mutex);
        answered = true;
    }
    answeredChanged.notify_one();
    watchdog.join();
    EXPECT_EQ(answer, QByteArray(Zarvel::App::kHandOverTaken));
    EXPECT_FALSE(rescued) << "the loop stood still until another start connected";
    ASSERT_TRUE(QTest::qWaitFor([&] { return lateOpened.count() == 1; }));
    EXPECT_EQ(lateOpened.at(0).at(0).toString(), "/docs/early.pdf");
}

// Two hundred senders that send half a path and stall hold up nobody: a whole hand-over that
// comes after them opens at once, long before their time runs out.
TEST_F(HandOverTest, StalledSendersHoldUpNoOtherHandOver) {
    controller.SetHandOverLimits(64 * 1024, 20000);
    Zarvel::Test::LogCapture log;
    std::vector<std::unique_ptr<QLocalSocket>> stalled;
    for (int i = 0; i < 200; ++i) {
        stalled.push_back(Connect());
        Send(*stalled.back(), "/docs/half of a pa");
        QCoreApplication::processEvents();  // the server takes it, so the listen queue never fills
    }
    auto real = Connect();
    Send(*real, "/docs/real.pdf" + QByteArray(1, '\0'));
    EXPECT_EQ(AnswerOf(*real), QByteArray(Zarvel::App::kHandOverTaken));
    EXPECT_EQ(Opened(1), QStringList{"/docs/real.pdf"});
    EXPECT_FALSE(log.contains("dropped")) << "no stalled sender had run out of time yet";
}

}  // namespace
