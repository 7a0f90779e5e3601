#include <AppUtils/InstanceHandOver.h>

#include <Foundation/WorkFolder.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <glog/logging.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::App {

namespace {

// How long a hand-over tries to reach a pipe that is not there yet, and the pause between tries.
constexpr int kConnectRetryMs = 5000;
constexpr int kConnectRetryPauseMs = 20;
// Longer than any answer line.
constexpr int kMaxAnswerBytes = 64;
// How much of a dropped hand-over's bytes its log line shows.
constexpr int kShownBytes = 200;

// A socket file of this user that no process listens on any more.
bool IsOwnStaleSocket(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
        return false;
    }
    QLocalSocket probe;
    probe.connectToServer(path);
    return !probe.waitForConnected(1000) && probe.error() == QLocalSocket::ConnectionRefusedError;
}

}  // namespace

QString PrivateRuntimeFolder() {
    const QString folder = Core::PrivateRuntimeFolder();
    if (folder.isEmpty()) {
        LOG(ERROR) << "Zarvel::App::PrivateRuntimeFolder: no runtime folder of this user alone";
    }
    return folder;
}

QString PerUserSocketName(const QString& base) {
    const QString folder = PrivateRuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(base + QString::number(CurrentUid()));
}

HandOverResult SendToRunningInstance(const QString& pipeName, const QString& argument, int timeoutMs,
                                     const PeerCheck& peerCheck) {
    QLocalSocket socket;
    // The instance holding the lock may be a moment from listening, or removing a socket that
    // a killed run left: a refused or missing pipe is tried again for a while.
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        socket.connectToServer(pipeName, QIODevice::ReadWrite);
        if (socket.waitForConnected(timeoutMs)) {
            break;
        }
        const bool notYet = socket.error() == QLocalSocket::ServerNotFoundError ||
                            socket.error() == QLocalSocket::ConnectionRefusedError;
        if (!notYet || elapsed.elapsed() + kConnectRetryPauseMs > std::min(timeoutMs, kConnectRetryMs)) {
            LOG(ERROR) << "Zarvel::App::SendToRunningInstance: Can't connect to applications pipe. Error: "
                       << socket.errorString().toStdString();
            return HandOverResult::NotReached;
        }
        socket.abort();
        QThread::msleep(kConnectRetryPauseMs);
    }
    if (!peerCheck || !peerCheck(socket.socketDescriptor())) {
        LOG(ERROR) << "Zarvel::App::SendToRunningInstance: the applications pipe belongs to another user; "
                      "nothing was sent";
        socket.abort();
        return HandOverResult::NotReached;
    }
    // The running instance may work in another folder; a name that is not UTF-8 keeps its bytes.
    const QString path = QFileInfo(argument).absoluteFilePath();
    socket.write(QFile::encodeName(path) + '\0');
    if (!socket.waitForBytesWritten(timeoutMs)) {
        LOG(ERROR) << "Zarvel::App::SendToRunningInstance: " << path.toStdString()
                   << " could not be written to the applications pipe: " << socket.errorString().toStdString();
        return HandOverResult::NotReached;
    }
    LOG(INFO) << "Zarvel::App::SendToRunningInstance: Bytes were written. Waiting for the answer...";
    // The bytes being in the kernel says nothing: only the answer says the file is in the queue.
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (!answer.contains('\n') && answer.size() <= kMaxAnswerBytes) {
        const qint64 left = timeoutMs - waited.elapsed();
        if (socket.bytesAvailable() == 0 && (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left)))) {
            answer += socket.readAll();  // what came with the end
            break;
        }
        answer += socket.readAll();
    }
    const bool ended = socket.state() != QLocalSocket::ConnectedState;
    socket.abort();
    const QByteArray line = answer.left(answer.indexOf('\n') + 1);
    if (line == kHandOverTaken) {
        LOG(INFO) << "Zarvel::App::SendToRunningInstance: the running instance took " << path.toStdString();
        return HandOverResult::Taken;
    }
    if (line == kHandOverRefused) {
        LOG(ERROR) << "Zarvel::App::SendToRunningInstance: the running instance refused " << path.toStdString()
                   << "; its log says why";
        return HandOverResult::Refused;
    }
    const std::string what = !line.isEmpty() ? std::string("gave an unknown answer")
                             : ended         ? std::string("ended the connection without an answer")
                                             : "gave no answer within " + std::to_string(timeoutMs) + " ms";
    LOG(ERROR) << "Zarvel::App::SendToRunningInstance: the running instance " << what << " for " << path.toStdString();
    return HandOverResult::NotReached;
}

bool ListenForInstances(QLocalServer& server, const QString& pipeName) {
    if (pipeName.isEmpty()) {
        return false;
    }
    // The folder is the user's alone. Qt's access options would bind elsewhere and rename over
    // the name, silently taking a live listener's place; a plain bind fails on a taken name.
    server.setSocketOptions(QLocalServer::NoOptions);
    bool listening = server.listen(pipeName);
    if (!listening && server.serverError() == QAbstractSocket::AddressInUseError && IsOwnStaleSocket(pipeName)) {
        LOG(INFO) << "Zarvel::App::ListenForInstances: removing a stale instances pipe";
        server.close();
        QLocalServer::removeServer(pipeName);
        listening = server.listen(pipeName);
    }
    if (!listening) {
        LOG(WARNING) << "Zarvel::App::ListenForInstances: cannot listen on the instances pipe: "
                     << server.errorString().toStdString();
        return false;
    }
    chmod(QFile::encodeName(server.fullServerName()).constData(), 0600);
    return true;
}

struct HandOverReceiver::Impl {
    HandOverReceiver* owner = nullptr;
    Take take;

    // Set from the owner's thread, read by the serving thread for each connection.
    std::mutex settingsMutex;
    PeerCheck peerCheck = IsSameUserPeer;
    int maxBytes = 64 * 1024;
    // As long as a second start waits for each of its steps: a start slowed by a loaded machine
    // still gets its file through.
    int timeoutMs = 30000;

    // The paths taken and not yet given to `take`, oldest first.
    std::mutex inboxMutex;
    QStringList inbox;

    QThread thread;
    // Lives on `thread`, with the server and the connections below it.
    QObject* station = nullptr;
    bool taking = false;

    void Put(const QString& path);
    void Drain();
    void TakeConnections(QLocalServer& server, bool acceptWaiting);
    void Read(QLocalSocket* socket);
};

void HandOverReceiver::Impl::Put(const QString& path) {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(inboxMutex);
        first = inbox.isEmpty();
        inbox.append(path);
    }
    // One call drains all that came before it runs.
    if (first) {
        QMetaObject::invokeMethod(owner, [this] { Drain(); }, Qt::QueuedConnection);
    }
}

void HandOverReceiver::Impl::Drain() {
    QStringList paths;
    {
        std::lock_guard<std::mutex> lock(inboxMutex);
        paths.swap(inbox);
    }
    for (const QString& path : paths) {
        take(path);
    }
}

HandOverReceiver::HandOverReceiver(Take take, QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    impl_->take = std::move(take);
    impl_->thread.setObjectName(QStringLiteral("HandOverReceiver"));
}

HandOverReceiver::~HandOverReceiver() { Stop(); }

void HandOverReceiver::SetLimits(int maxBytes, int timeoutMs) {
    std::lock_guard<std::mutex> lock(impl_->settingsMutex);
    impl_->maxBytes = maxBytes;
    impl_->timeoutMs = timeoutMs;
}

void HandOverReceiver::SetPeerCheck(PeerCheck check) {
    std::lock_guard<std::mutex> lock(impl_->settingsMutex);
    impl_->peerCheck = std::move(check);
}

void HandOverReceiver::Serve(std::unique_ptr<QLocalServer> server) {
    if (!server || impl_->station) {
        return;
    }
    Impl* impl = impl_.get();
    impl->station = new QObject;
    QLocalServer* served = server.release();
    served->setParent(impl->station);
    impl->station->moveToThread(&impl->thread);
    impl->thread.start();
    QMetaObject::invokeMethod(impl->station, [impl, served] {
        QObject::connect(served, &QLocalServer::newConnection, impl->station,
                         [impl, served] { impl->TakeConnections(*served, true); });
        impl->TakeConnections(*served, false);
    });
}

void HandOverReceiver::Stop() {
    Impl* impl = impl_.get();
    if (!impl->station) {
        return;
    }
    // Taken down on its own thread, after what that thread has still to do.
    QMetaObject::invokeMethod(impl->station, [station = impl->station] {
        // Their senders see the end without an answer; nothing of theirs is logged as dropped.
        for (QLocalSocket* socket : station->findChildren<QLocalSocket*>()) {
            socket->disconnect();
            socket->abort();
        }
        delete station;
        QThread::currentThread()->quit();
    });
    impl->thread.wait();
    impl->station = nullptr;
    // Answered as taken, but the GUI thread did not come round to open them before the end.
    std::lock_guard<std::mutex> lock(impl->inboxMutex);
    for (const QString& path : impl->inbox) {
        LOG(WARNING) << "Zarvel::App::HandOverReceiver: hand-over of " << path.toStdString()
                     << " dropped: the program ended before it could open the file";
    }
    impl->inbox.clear();
}

void HandOverReceiver::Impl::TakeConnections(QLocalServer& server, bool acceptWaiting) {
    // Taking one below announces the next one again: this call takes it.
    if (taking) {
        return;
    }
    taking = true;
    PeerCheck check;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        check = peerCheck;
    }
    do {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            if (!check || !check(socket->socketDescriptor())) {
                LOG(WARNING) << "Zarvel::App::HandOverReceiver: refused a connection from another user";
                socket->abort();
                socket->deleteLater();
                continue;
            }
            Read(socket);
        }
        // The server accepts one connection each time the event loop comes round: within the
        // server's own announcement every connection waiting is taken, so a burst of starts is
        // not answered one per pass. Only there: the server accepts on a blocking socket
        // whenever the loop has seen it ready, so a connection taken ahead of that, from a timer
        // of the same pass, would leave it an accept() that holds the thread until some other
        // start connects.
    } while (acceptWaiting && server.isListening() && server.waitForNewConnection(0));
    taking = false;
}

void HandOverReceiver::Impl::Read(QLocalSocket* socket) {
    // Each connection is read on its own: nothing here waits for another one.
    socket->setParent(station);
    struct State {
        QByteArray bytes;
        bool ended = false;
    };
    auto state = std::make_shared<State>();
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    int maxBytes = 0;
    int timeoutMs = 0;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        maxBytes = this->maxBytes;
        timeoutMs = this->timeoutMs;
    }
    Impl* impl = this;

    const auto answer = [socket, state](const char* line) {
        state->ended = true;
        if (socket->state() == QLocalSocket::ConnectedState) {
            socket->write(line);
            socket->flush();
            socket->disconnectFromServer();
        }
        if (socket->state() == QLocalSocket::UnconnectedState) {
            socket->deleteLater();
        }
    };
    const auto drop = [state, answer](const std::string& why) {
        LOG(WARNING) << "Zarvel::App::HandOverReceiver: dropped a hand-over: " << why;
        answer(kHandOverRefused);
    };
    // The path as far as it came, and all the bytes that did.
    const auto shown = [state] {
        const QByteArray& bytes = state->bytes;
        const int end = bytes.contains('\0') ? bytes.indexOf('\0') : bytes.size();
        return "\"" + QFile::decodeName(bytes.left(std::min(end, kShownBytes))).toStdString() +
               (end > kShownBytes ? "…" : "") + "\" (" + std::to_string(bytes.size()) + " bytes)";
    };
    const auto read = [socket, state, deadline, maxBytes, impl, answer, drop, shown] {
        if (state->ended) {
            return;
        }
        // Never more than the limit and the byte after it are held; a socket that has ended
        // and holds nothing more is not read.
        const qint64 wanted = std::min<qint64>(socket->bytesAvailable(), maxBytes + 1 - state->bytes.size());
        if (wanted > 0) {
            state->bytes += socket->read(wanted);
        }
        const int end = state->bytes.indexOf('\0');
        if (end < 0) {
            if (state->bytes.size() > maxBytes) {
                drop("a path longer than " + std::to_string(maxBytes) + " bytes, beginning " + shown());
            }
            return;
        }
        if (end + 1 < state->bytes.size() || socket->bytesAvailable() > 0) {
            drop("more bytes came after the path " + shown());
            return;
        }
        const QString path = QFile::decodeName(state->bytes.left(end));
        // Whole: nothing that comes while it is taken reads it again.
        state->ended = true;
        deadline->stop();
        if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
            drop("no absolute path: " + shown());
        } else if (!impl->take) {
            drop(path.toStdString() + " was not taken into the open queue");
        } else {
            // In the inbox the file is the running program's: the GUI thread opens it in its
            // turn, and the sender need not wait for that thread to come round.
            impl->Put(path);
            LOG(INFO) << "Bytes were read. Try to open file: " << path.toStdString();
            answer(kHandOverTaken);
        }
    };
    const auto ended = [state, read, drop, shown] {
        read();
        if (!state->ended) {
            drop("the sender ended before its path was whole: " + shown());
        }
    };

    QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, ended);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(deadline, &QTimer::timeout, socket, [socket, state, read, drop, shown, timeoutMs] {
        // A busy thread can see the timer before the socket's own events: what the sender
        // wrote, and its end, are taken first.
        socket->waitForReadyRead(0);
        read();
        if (!state->ended) {
            drop("no whole path came within " + std::to_string(timeoutMs) + " ms: " + shown());
        }
    });
    deadline->start(timeoutMs);
    // Bytes and the end may have come before the connections were made.
    if (socket->state() == QLocalSocket::UnconnectedState) {
        ended();
    } else {
        read();
    }
}

}  // namespace Zarvel::App
