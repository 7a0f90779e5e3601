#include "PrintJobWatch.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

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
    std::vector<Job> jobs;
    QByteArray error;
};

namespace {

constexpr int kWatchLimitMs = 30 * 60 * 1000;
// Questions in a row without an answer before the server counts as unreachable.
constexpr int kUnansweredLimit = 3;
// How often a waiting question looks whether its time is up or the watch has gone.
constexpr double kWaitSliceSeconds = 0.1;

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

}  // namespace

PrintJobWatch::PrintJobWatch(const QString& title_, std::chrono::milliseconds answerTime_, QObject* parent)
    : QObject(parent), title(title_), answerTime(answerTime_) {
    // libcups keeps its server per thread: the worker asks the one this thread prints to.
    server = cupsServer();
    port = ippPort();
    encryption = cupsEncryption();
    connect(&timer, &QTimer::timeout, this, &PrintJobWatch::Poll);
    timer.setSingleShot(true);
    Ask({}, [this](const Answer& answer) {
        // Known only once it came before the job was made; later it may already count the job.
        if (!answer.answered || started)
            return;
        int newest = 0;
        for (const Answer::Job& entry : answer.jobs)
            newest = std::max(newest, entry.id);
        newestBefore = newest;
    });
}

PrintJobWatch::~PrintJobWatch() { abandoned->store(true); }

// Asks for the jobs of this user on `queue` (every queue when empty) on a worker thread;
// `then` runs on this thread unless the watch has gone.
void PrintJobWatch::Ask(const QByteArray& queueName, std::function<void(const Answer&)> then) {
    auto* watcher = new QFutureWatcher<Answer>(this);
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then(watcher->result());
    });
    const QByteArray host = server;
    const int hostPort = port;
    const auto mode = static_cast<http_encryption_t>(encryption);
    const std::chrono::milliseconds time = answerTime;
    watcher->setFuture(QtConcurrent::run([host, hostPort, mode, queueName, time, gone = abandoned] {
        Answer answer;
        cupsSetPasswordCB2(NoPassword, nullptr);
        Patience patience{QDeadlineTimer(time.count()), gone};
        http_t* http = httpConnect2(host.constData(), hostPort, nullptr, AF_UNSPEC, mode, 1,
                                    static_cast<int>(time.count()), nullptr);
        if (http == nullptr) {
            answer.error = cupsLastErrorString();
            return answer;
        }
        httpSetTimeout(http, kWaitSliceSeconds, KeepWaiting, &patience);
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(http, &jobs, queueName.isEmpty() ? nullptr : queueName.constData(), 1,
                                       CUPS_WHICHJOBS_ALL);
        answer.answered = count >= 0;
        if (count < 0)
            answer.error = patience.deadline.hasExpired() ? QByteArray("no answer in time") : QByteArray(cupsLastErrorString());
        for (int i = 0; i < count; ++i)
            answer.jobs.push_back({jobs[i].id, jobs[i].state, QByteArray(jobs[i].title ? jobs[i].title : "")});
        cupsFreeJobs(count, jobs);
        httpClose(http);
        return answer;
    }));
}

void PrintJobWatch::Start(const QString& printer, int intervalMs) {
    started = true;
    // Jobs are kept by the queue; an instance is only a set of options of its queue.
    queue = printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    timer.setInterval(intervalMs);
    deadline.setRemainingTime(kWatchLimitMs);
    // Qt hands the job over with this thread's libcups, which keeps the answer.
    const ipp_status_t handOver = cupsLastError();
    if (handOver >= IPP_STATUS_ERROR_BAD_REQUEST) {
        // Refused by the server (a client error, or a queue that takes no jobs), or not heard
        // at all: no connection, no answer.
        const bool refused = handOver < IPP_STATUS_ERROR_INTERNAL || handOver == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
        End(refused ? Fate::Gone : Fate::Unreachable, cupsLastErrorString());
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
    const QByteArray ownTitle = title.toUtf8();
    const Answer::Job* mine = nullptr;
    bool keepsHistory = false;
    for (const Answer::Job& entry : answer.jobs) {
        keepsHistory = keepsHistory || entry.state >= IPP_JSTATE_CANCELED;
        if (job != 0) {
            if (entry.id == job)
                mine = &entry;
            continue;
        }
        // Not found yet: one newer than every job before the print (one of its title when
        // that is not known), of its title and the newest first.
        if (newestBefore ? entry.id <= *newestBefore : entry.title != ownTitle)
            continue;
        const auto rank = [&ownTitle](const Answer::Job& j) { return std::make_pair(j.title == ownTitle, j.id); };
        if (mine == nullptr || rank(entry) > rank(*mine))
            mine = &entry;
    }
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
