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
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Zarvel::PDF::ApplicationController;

class HandOverTest : public ::testing::Test {
protected:
    HandOverTest() {
        server.setSocketOptions(QLocalServer::UserAccessOption);
        EXPECT_TRUE(server.listen("FolvaneHandOver-" + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        controller.ServeOtherInstances(&server);
    }

    std::unique_ptr<QLocalSocket> Connect() {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(server.serverName());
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

    QLocalServer server;
    ApplicationController controller{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     std::make_unique<Zarvel::Test::Fakes::Installer>()};
    QSignalSpy opened{&controller, qOverload<QString, QString>(&ApplicationController::openDocument)};
};

TEST_F(HandOverTest, APathInTwoChunksOpensOnceWholeAndItsSenderHearsSo) {
    const QString path = QString::fromUtf8("/home/user/Документы/файл €.pdf");
    const QByteArray bytes = path.toUtf8() + '\0';
    auto socket = Connect();
    Send(*socket, bytes.left(9));  // splits a two-byte character
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.findChildren<QLocalSocket*>().size() == 1; }));
    QCoreApplication::processEvents();
    Send(*socket, bytes.mid(9));
    EXPECT_EQ(opened.count(), 0) << "nothing opens before the path is whole";
    EXPECT_EQ(AnswerOf(*socket), QByteArray(Zarvel::App::kHandOverTaken));
    ASSERT_EQ(opened.count(), 1);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.findChildren<QLocalSocket*>().size() == 50; }));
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
    QStringList paths;
    for (const QVariantList& call : opened) {
        paths << call.at(0).toString();
    }
    paths.sort();
    expected.sort();
    EXPECT_EQ(paths, expected);
    EXPECT_FALSE(log.contains("dropped")) << log.dump();
}

// A loop busy with opening documents comes round seldom: one pass takes every connection that
// waits, not one of them.
TEST_F(HandOverTest, OnePassOfTheLoopTakesEveryWaitingConnection) {
    std::vector<std::unique_ptr<QLocalSocket>> senders;
    for (int i = 0; i < 20; ++i) {
        senders.push_back(Connect());  // into the listen queue: nothing here runs the loop
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.findChildren<QLocalSocket*>().size(), 20);
}

// The start serves hand-overs from a timer, once its start-up files are on their way, while a
// second start's connection already waits: that start is answered and the loop goes on. Taking
// the waiting connection ahead of the server's own notice once left the server blocked in
// accept() until yet another start connected; here a watchdog is that other start.
TEST_F(HandOverTest, AStartWaitingWhenServingBeginsIsAnsweredAndTheLoopGoesOn) {
    QLocalServer starting;
    starting.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(starting.listen("FolvaneHandOver-" + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    QLocalSocket waiting;
    waiting.connectToServer(starting.serverName());
    ASSERT_TRUE(waiting.waitForConnected(5000));
    Send(waiting, "/docs/early.pdf" + QByteArray(1, '\0'));

    std::mutex mutex;
    std::condition_variable answeredChanged;
    bool answered = false;
    std::atomic<bool> rescued{false};
    std::thread watchdog([&, name = starting.fullServerName()] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!answeredChanged.wait_for(lock, std::chrono::seconds(20), [&] { return answered; })) {
            rescued = true;
            QLocalSocket other;
            other.connectToServer(name);
            other.waitForConnected(5000);
        }
    });
    QTimer::singleShot(0, &controller, [&] { controller.ServeOtherInstances(&starting); });
    const QByteArray answer = AnswerOf(waiting);
    {
        std::lock_guard<std::mutex> lock(mutex);
        answered = true;
    }
    answeredChanged.notify_one();
    watchdog.join();
    EXPECT_EQ(answer, QByteArray(Zarvel::App::kHandOverTaken));
    EXPECT_FALSE(rescued) << "the loop stood still until another start connected";
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), "/docs/early.pdf");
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
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), "/docs/real.pdf");
    EXPECT_FALSE(log.contains("dropped")) << "no stalled sender had run out of time yet";
}

}  // namespace
