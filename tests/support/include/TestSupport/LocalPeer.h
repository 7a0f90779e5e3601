#pragma once

#include <AppUtils/InstanceHandOver.h>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace Zarvel::Test {

// A running instance for the tests of the sending side, which waits for its answer: listens on
// `pipe` (through ListenForInstances) on a thread of its own, reads each connection until the
// path's end or the sender's, and answers as told. Needs Qt5::Network and AppUtils.
class HandOverStandIn {
public:
    enum class Answer {
        Take,    // "taken"
        Refuse,  // "refused"
        Close,   // closes without a word
        Silent,  // keeps the connection open and never answers
    };

    explicit HandOverStandIn(const QString& pipe, Answer answer = Answer::Take) : pipe_(pipe), answer_(answer) {
        thread_.reset(QThread::create([this] { Serve(); }));
        thread_->start();
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }
    ~HandOverStandIn() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        thread_->wait();
    }
    HandOverStandIn(const HandOverStandIn&) = delete;
    HandOverStandIn& operator=(const HandOverStandIn&) = delete;

    bool Listening() const { return listening_; }
    // How many connections have come so far.
    std::size_t Connections() {
        std::lock_guard<std::mutex> lock(mutex_);
        return connections_;
    }

    // What the next connection sent, without the path's end; "<no connection>" when none came
    // within five seconds.
    QByteArray Next() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !received_.empty(); })) {
            return "<no connection>";
        }
        const QByteArray bytes = received_.front();
        received_.pop_front();
        return bytes;
    }

private:
    bool Stopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    void Serve() {
        QLocalServer server;
        listening_ = App::ListenForInstances(server, pipe_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            started_ = true;
        }
        changed_.notify_all();
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        while (listening_ && !Stopping()) {
            if (!server.waitForNewConnection(20)) {
                continue;
            }
            std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
            QByteArray bytes;
            while (!bytes.contains('\0') && socket->state() == QLocalSocket::ConnectedState &&
                   socket->waitForReadyRead(5000)) {
                bytes += socket->readAll();
            }
            bytes += socket->readAll();
            if (bytes.endsWith('\0')) {
                bytes.chop(1);
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.push_back(bytes);
                ++connections_;
            }
            changed_.notify_all();
            if (answer_ == Answer::Silent) {
                silent.push_back(std::move(socket));
                continue;
            }
            if (answer_ != Answer::Close) {
                socket->write(answer_ == Answer::Take ? App::kHandOverTaken : App::kHandOverRefused);
                socket->waitForBytesWritten(5000);
            }
            socket->disconnectFromServer();
        }
    }

    const QString pipe_;
    const Answer answer_;
    std::unique_ptr<QThread> thread_;
    bool listening_ = false;  // set before started_
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool stopping_ = false;
    std::deque<QByteArray> received_;
    std::size_t connections_ = 0;
};

}  // namespace Zarvel::Test
