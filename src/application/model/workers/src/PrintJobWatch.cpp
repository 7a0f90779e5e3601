#include "PrintJobWatch.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <Foundation/DyLib.h>
#include <cups/cups.h>
#include <glog/logging.h>

#include <algorithm>
#include <vector>

namespace Zarvel::PDF {

struct PrintJobWatch::Answer {
    struct Job {
        int id = 0;
        ipp_jstate_t state = IPP_JSTATE_PENDING;
        QByteArray title;
    };
    bool answered = false;
    bool timedOut = false;  // the server took the whole answer time
    std::vector<Job> jobs;
    QByteArray error;

    const Job* Find(int followed, const std::optional<int>& newestBefore, const QByteArray& title) const;
};

namespace {

constexpr int kWatchLimitMs = 30 * 60 * 1000;
// Questions in a row without an answer before the server counts as unreachable.
constexpr int kUnansweredLimit = 3;
// How often a waiting question looks whether its time is up or the watch has gone.
constexpr double kWaitSliceSeconds = 0.1;
// Prints, and cancellations of their jobs, that may ask the server at the same time.
constexpr int kQuestionThreads = 4;

// The threads of the print questions alone: behind the long tasks of the global pool (hashing,
// preview encoding) a question would wait past its time while the print waits for it.
class QuestionThreads : public QThreadPool {
public:
    QuestionThreads() { setMaxThreadCount(kQuestionThreads); }
};
Q_GLOBAL_STATIC(QuestionThreads, questionThreads)

QString Tr(const char* text) { return QCoreApplication::translate("PrintWorker", text); }

struct Patience {
    QDeadlineTimer deadline;
    std::shared_ptr<std::atomic<bool>> abandoned;
};

int KeepWaiting(http_t*, void* data) {
    const auto* patience = static_cast<const Patience*>(data);
    return !patience->abandoned->load() && !patience->deadline.hasExpired() ? 1 : 0;
}

// No question of the watch may ask for a password on the terminal.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// libcups, opened by the first watch rather than mapped at every start with the TLS and Avahi
// libraries it brings. Opened by its name it is the very library Qt's print plug-in uses, so
// the state it keeps per thread (the server, the last error) is the one Qt's calls left.
struct Cups {
    Core::DyLib library;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&cupsSetPasswordCB2) setPasswordCallback = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&httpSetTimeout) setTimeout = nullptr;
    decltype(&httpClose) close = nullptr;
    decltype(&cupsGetJobs2) getJobs = nullptr;
    decltype(&cupsFreeJobs) freeJobs = nullptr;
    decltype(&cupsCancelJob2) cancelJob = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    Cups() {
        library.OpenSystemWith(FOLVANE_CUPS_LIBRARY, "print jobs are not followed after they are handed over",
                               &server, "cupsServer", &port, "ippPort", &encryption, "cupsEncryption",
                               &setPasswordCallback, "cupsSetPasswordCB2", &connect, "httpConnect2",
                               &setTimeout, "httpSetTimeout", &close, "httpClose", &getJobs, "cupsGetJobs2",
                               &freeJobs, "cupsFreeJobs", &cancelJob, "cupsCancelJob2", &lastError, "cupsLastError",
                               &lastErrorString, "cupsLastErrorString");
    }
    bool Usable() const { return server != nullptr; }
    QByteArray LastErrorString() const { return Usable() ? QByteArray(lastErrorString()) : QByteArray("no libcups"); }
};

// Loaded once and kept for the rest of the run.
const Cups& TheCups() {
    static const Cups* cups = new Cups;
    return *cups;
}

}  // namespace

PrintJobWatch::PrintJobWatch(const QString& title_, std::chrono::milliseconds answerTime_, QObject* parent)
    : QObject(parent), title(title_), answerTime(answerTime_) {
    // libcups keeps its server per thread: the worker asks the one this thread prints to.
    if (const Cups& cups = TheCups(); cups.Usable()) {
        server = cups.server();
        port = cups.port();
        encryption = cups.encryption();
    }
    connect(&timer, &QTimer::timeout, this, &PrintJobWatch::Poll);
    timer.setSingleShot(true);
    Ask({}, [this](const Answer& answer) {
        if (serverAnswers)
            return;  // its time ran out first
        // Known only once it came before the job was made; later it may already count the job.
        if (answer.answered && !started) {
            int newest = 0;
            for (const Answer::Job& entry : answer.jobs)
                newest = std::max(newest, entry.id);
            newestBefore = newest;
        }
        serverAnswers = !answer.timedOut;
        emit FirstAnswer(*serverAnswers);
    });
    // The answer time runs from the question, however long it waits for a thread.
    QTimer::singleShot(answerTime, Qt::PreciseTimer, this, [this] {
        if (serverAnswers)
            return;
        LOG(WARNING) << "Zarvel::PDF::PrintJobWatch: the print server gave no answer in " << answerTime.count()
                     << " ms";
        serverAnswers = false;
        emit FirstAnswer(false);
    });
}

PrintJobWatch::~PrintJobWatch() { abandoned->store(true); }

struct PrintJobWatch::Server {
    QByteArray host;
    int port = 0;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    std::chrono::milliseconds answerTime;
};

namespace {

// A connection whose every wait ends once the answer time is up or the watch has gone; null
// when the server cannot be reached.
http_t* Connect(const QByteArray& host, int port, http_encryption_t encryption, Patience* patience,
                QByteArray* error) {
    const Cups& cups = TheCups();
    if (!cups.Usable()) {
        *error = cups.LastErrorString();
        return nullptr;
    }
    if (patience->deadline.hasExpired()) {
        *error = "no answer in time";
        return nullptr;
    }
    cups.setPasswordCallback(NoPassword, nullptr);
    http_t* http = cups.connect(host.constData(), port, nullptr, AF_UNSPEC, encryption, 1,
                                static_cast<int>(std::max<qint64>(1, patience->deadline.remainingTime())), nullptr);
    if (http == nullptr) {
        *error = cups.LastErrorString();
        return nullptr;
    }
    cups.setTimeout(http, kWaitSliceSeconds, KeepWaiting, patience);
    return http;
}

}  // namespace

// The jobs of this user on `queue` (every queue when empty), asked on the calling thread.
PrintJobWatch::Answer PrintJobWatch::AskServer(const Server& server, const QByteArray& queueName,
                                               QDeadlineTimer deadline, const std::shared_ptr<std::atomic<bool>>& gone) {
    Answer answer;
    Patience patience{deadline, gone};
    http_t* http = Connect(server.host, server.port, server.encryption, &patience, &answer.error);
    if (http == nullptr) {
        answer.timedOut = patience.deadline.hasExpired();
        return answer;
    }
    const Cups& cups = TheCups();
    cups_job_t* jobs = nullptr;
    const int count =
        cups.getJobs(http, &jobs, queueName.isEmpty() ? nullptr : queueName.constData(), 1, CUPS_WHICHJOBS_ALL);
    answer.answered = count >= 0;
    answer.timedOut = !answer.answered && patience.deadline.hasExpired();
    if (count < 0)
        answer.error = answer.timedOut ? QByteArray("no answer in time") : cups.LastErrorString();
    for (int i = 0; i < count; ++i)
        answer.jobs.push_back({jobs[i].id, jobs[i].state, QByteArray(jobs[i].title ? jobs[i].title : "")});
    cups.freeJobs(count, jobs);
    cups.close(http);
    return answer;
}

// Asks for the jobs on a question thread; `then` runs on this thread unless the watch has gone.
void PrintJobWatch::Ask(const QByteArray& queueName, std::function<void(const Answer&)> then) {
    auto* watcher = new QFutureWatcher<Answer>(this);
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(
        questionThreads(), [server = ServerToAsk(), queueName, asked = QDeadlineTimer(answerTime), gone = abandoned] {
            return AskServer(server, queueName, asked, gone);
        }));
}

PrintJobWatch::Server PrintJobWatch::ServerToAsk() const {
    return {server, port, static_cast<http_encryption_t>(encryption), answerTime};
}

// The job this print made among the server's: the one followed, or else one newer than every
// job before the print (one of its title when that is not known), of its title and the newest
// first; null when there is none.
const PrintJobWatch::Answer::Job* PrintJobWatch::Answer::Find(int followed, const std::optional<int>& newestBefore,
                                                              const QByteArray& title) const {
    const Job* mine = nullptr;
    for (const Job& entry : jobs) {
        if (followed != 0) {
            if (entry.id == followed)
                return &entry;
            continue;
        }
        if (newestBefore ? entry.id <= *newestBefore : entry.title != title)
            continue;
        const auto rank = [&title](const Job& j) { return std::make_pair(j.title == title, j.id); };
        if (mine == nullptr || rank(entry) > rank(*mine))
            mine = &entry;
    }
    return mine;
}

void PrintJobWatch::Withdraw(const QString& printer) {
    started = true;
    timer.stop();
    abandoned->store(true);  // no answer of a question on its way counts any more
    const QByteArray queueName = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    // Left to run when the watch goes; each of its questions is bounded by the answer time.
    QtConcurrent::run(questionThreads(), [server = ServerToAsk(), queueName, asked = QDeadlineTimer(answerTime),
                                          followed = job, newest = newestBefore, title = title.toUtf8()] {
        const auto stay = std::make_shared<std::atomic<bool>>(false);
        const Answer answer = AskServer(server, queueName, asked, stay);
        const Answer::Job* mine = answer.Find(followed, newest, title);
        if (mine == nullptr || mine->state >= IPP_JSTATE_CANCELED) {
            LOG(INFO) << "Zarvel::PDF::PrintJobWatch::Withdraw: no job to withdraw on " << queueName.toStdString();
            return;
        }
        Patience patience{QDeadlineTimer(server.answerTime.count()), stay};
        QByteArray error;
        http_t* http = Connect(server.host, server.port, server.encryption, &patience, &error);
        const Cups& cups = TheCups();
        const bool cancelled = http && cups.cancelJob(http, queueName.constData(), mine->id, 0) == IPP_STATUS_OK;
        if (http)
            cups.close(http);
        LOG(INFO) << "Zarvel::PDF::PrintJobWatch::Withdraw: job " << mine->id
                  << (cancelled ? " withdrawn" : " could not be withdrawn: ")
                  << (cancelled ? QByteArray() : http ? cups.LastErrorString() : error).toStdString();
    });
}

void PrintJobWatch::Start(const QString& printer, int intervalMs) {
    started = true;
    // Jobs are kept by the queue; an instance is only a set of options of its queue.
    queue = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    timer.setInterval(intervalMs);
    deadline.setRemainingTime(kWatchLimitMs);
    // Qt hands the job over with this thread's libcups, which keeps the answer.
    const Cups& cups = TheCups();
    const ipp_status_t handOver = cups.Usable() ? cups.lastError() : IPP_STATUS_OK;
    if (handOver >= IPP_STATUS_ERROR_BAD_REQUEST) {
        // Refused by the server (a client error, or a queue that takes no jobs), or not heard
        // at all: no connection, no answer.
        const bool refused = handOver < IPP_STATUS_ERROR_INTERNAL || handOver == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
        End(refused ? Fate::Gone : Fate::Unreachable, cups.LastErrorString());
        return;
    }
    Poll();
}

void PrintJobWatch::Poll() {
    Ask(queue, [this](const Answer& answer) { Judge(answer); });
}

void PrintJobWatch::Judge(const Answer& answer) {
    if (!answer.answered) {
        if (++unanswered >= kUnansweredLimit)
            End(Fate::Unreachable, answer.error);
        else
            timer.start();
        return;
    }
    unanswered = 0;
    const Answer::Job* mine = answer.Find(job, newestBefore, title.toUtf8());
    const bool keepsHistory = std::any_of(answer.jobs.begin(), answer.jobs.end(),
                                          [](const Answer::Job& entry) { return entry.state >= IPP_JSTATE_CANCELED; });
    if (mine == nullptr) {
        // A server that keeps no history drops a finished job at once: only one that keeps
        // finished jobs can have lost a job it accepted.
        if (job == 0 && newestBefore && keepsHistory)
            End(Fate::Gone, "the server has no such job");
        else
            End(Fate::Done, {});
        return;
    }
    job = mine->id;
    switch (mine->state) {
    case IPP_JSTATE_COMPLETED:
        End(Fate::Done, {});
        return;
    case IPP_JSTATE_ABORTED:
        End(Fate::Aborted, "the job was aborted");
        return;
    case IPP_JSTATE_CANCELED:
        End(Fate::Cancelled, "the job was cancelled");
        return;
    default:
        if (deadline.hasExpired())
            End(Fate::Done, {});
        else
            timer.start();
        return;
    }
}

void PrintJobWatch::End(Fate fate, const QByteArray& why) {
    timer.stop();
    QString message;
    switch (fate) {
    case Fate::Done:
        break;
    case Fate::Gone:
        message = Tr("The print job of \"%1\" did not reach the printer.").arg(title);
        break;
    case Fate::Aborted:
        message = Tr("The printer aborted the print job of \"%1\"; it will not print.").arg(title);
        break;
    case Fate::Cancelled:
        message = Tr("The print job of \"%1\" was cancelled on the print server.").arg(title);
        break;
    case Fate::Unreachable:
        message = Tr("The print server cannot be reached; \"%1\" may not print.").arg(title);
        break;
    }
    if (!message.isEmpty()) {
        LOG(ERROR) << "Zarvel::PDF::PrintJobWatch: job " << job << " on printer " << queue.toStdString()
                   << " is lost: " << why.toStdString();
        emit Lost(message);
    }
    emit Finished();
}

}  // namespace Zarvel::PDF
