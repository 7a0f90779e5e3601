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

#include <memory>
#include <vector>

namespace {

using Zarvel::PDF::ApplicationController;

class HandOverTest : public ::testing::Test {
protected:
    HandOverTest() {
        server.setSocketOptions(QLocalServer::UserAccessOption);
        EXPECT_TRUE(server.listen("FolvaneHandOver-" + QUuid::createUuid().toString(QUuid::WithoutBraces)));
        QObject::connect(&server, &QLocalServer::newConnection, &controller,
                         [this] { controller.HandleOtherInstances(&server); });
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

    QLocalServer server;
    ApplicationController controller{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     std::make_unique<Zarvel::Test::Fakes::Installer>()};
    QSignalSpy opened{&controller, qOverload<QString, QString>(&ApplicationController::openDocument)};
};

TEST_F(HandOverTest, APathInTwoChunksArrivesWholeOnDisconnect) {
    const QString path = QString::fromUtf8("/home/user/Документы/файл €.pdf");
    const QByteArray bytes = path.toUtf8();
    auto socket = Connect();
    Send(*socket, bytes.left(9));  // splits a two-byte character
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.findChildren<QLocalSocket*>().size() == 1; }));
    QCoreApplication::processEvents();
    Send(*socket, bytes.mid(9));
    EXPECT_EQ(opened.count(), 0) << "nothing opens before the sender is done";
    socket->disconnectFromServer();
    ASSERT_TRUE(opened.wait(5000));
    EXPECT_EQ(opened.takeFirst(), QVariantList({path, "CONTEXT"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(HandOverTest, ASilentPeerIsDroppedAfterTheTimeLimitWithoutBlocking) {
    controller.SetHandOverLimits(64 * 1024, 300);
    Zarvel::Test::LogCapture log;
    auto socket = Connect();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(20);
    QSignalSpy dropped(socket.get(), &QLocalSocket::disconnected);
    ASSERT_TRUE(dropped.wait(5000));
    EXPECT_GT(ticks, 3) << "the GUI loop kept running while the peer was silent";
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "too long")) << log.dump();
}

TEST_F(HandOverTest, APayloadOverTheCapIsDropped) {
    controller.SetHandOverLimits(16, 5000);
    Zarvel::Test::LogCapture log;
    auto socket = Connect();
    Send(*socket, QByteArray(100, 'a'));
    socket->disconnectFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("too long"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.count(), 0);
}

// Under a locale whose file names are not UTF-8, the path is taken as the file system's bytes.
TEST_F(HandOverTest, APathArrivesAsTheFileSystemsBytes) {
    QTextCodec* const previous = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    const QByteArray bytes("/home/user/caf\xe9 \xff.pdf");
    auto socket = Connect();
    Send(*socket, bytes);
    socket->disconnectFromServer();
    const bool arrived = opened.wait(5000);
    QTextCodec::setCodecForLocale(previous);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(opened.at(0).at(0).toString(), QString::fromLatin1(bytes));
}

// Fifty senders that wrote their whole path and closed while the GUI thread was busy for longer
// than the limit: every path still opens, each once.
TEST_F(HandOverTest, ABurstOfHandOversAllOpenAfterABusySpell) {
    // Long enough for all fifty to be taken before the first falls silent for too long.
    const int limitMs = 1000;
    controller.SetHandOverLimits(64 * 1024, limitMs);
    Zarvel::Test::LogCapture log;
    std::vector<std::unique_ptr<QLocalSocket>> senders;
    for (int i = 0; i < 50; ++i) {
        senders.push_back(Connect());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.findChildren<QLocalSocket*>().size() == 50; }));
    QStringList expected;
    for (int i = 0; i < 50; ++i) {
        expected << QStringLiteral("/docs/file %1.pdf").arg(i);
        Send(*senders[i], expected.last().toUtf8());
        senders[i]->disconnectFromServer();
    }
    // What opening the first documents does to the GUI thread under load.
    QThread::msleep(limitMs * 3 / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() >= 50; }, 10000)) << log.dump();
    QStringList paths;
    for (const QVariantList& call : opened) {
        paths << call.at(0).toString();
    }
    paths.sort();
    expected.sort();
    EXPECT_EQ(paths, expected);
    EXPECT_FALSE(log.contains("too long")) << log.dump();
}

// Peers that end in another order than they connected: the files open in the order of the
// connections, and one that never ends holds the later ones only until it is dropped.
TEST_F(HandOverTest, HandOversOpenInTheOrderTheirPeersConnected) {
    controller.SetHandOverLimits(64 * 1024, 500);
    Zarvel::Test::LogCapture log;
    std::vector<std::unique_ptr<QLocalSocket>> senders;
    for (int i = 0; i < 4; ++i) {
        senders.push_back(Connect());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.findChildren<QLocalSocket*>().size() == 4; }));
    for (const int i : {3, 2, 1}) {
        Send(*senders[i], QStringLiteral("/docs/%1.pdf").arg(i).toUtf8());
        senders[i]->disconnectFromServer();
        QTest::qWait(20);
    }
    QTest::qWait(100);
    EXPECT_EQ(opened.count(), 0) << "the first peer has not ended yet";
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 3; }, 5000)) << log.dump();
    EXPECT_TRUE(log.contains(google::GLOG_WARNING, "too long")) << "the silent first peer was dropped";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(opened.at(i).at(0).toString(), QStringLiteral("/docs/%1.pdf").arg(i + 1));
    }
}

TEST_F(HandOverTest, AnEmptyPayloadOpensNothing) {
    auto empty = Connect();
    empty->disconnectFromServer();
    auto next = Connect();  // served after the empty one
    Send(*next, "/docs/next.pdf");
    next->disconnectFromServer();
    ASSERT_TRUE(opened.wait(5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), "/docs/next.pdf");
}

}  // namespace
