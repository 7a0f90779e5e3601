#include "PrintJobWatch.h"

#include <QCoreApplication>

#include <cups/cups.h>
#include <glog/logging.h>

#include <algorithm>

namespace Zarvel::PDF {

namespace {

constexpr int kWatchLimitMs = 30 * 60 * 1000;

QString Tr(const char* text) { return QCoreApplication::translate("PrintWorker", text); }

// The jobs of this user on the printer, newest last; false when the server does not answer.
template <typename Visit>
bool ForEachJob(const QString& printer, Visit visit) {
    cups_job_t* jobs = nullptr;
    const QByteArray name = printer.toUtf8();
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
    if (count < 0)
        return false;
    for (int i = 0; i < count; ++i)
        visit(jobs[i]);
    cupsFreeJobs(count, jobs);
    return true;
}

}  // namespace

PrintJobWatch::PrintJobWatch(const QString& printer_, const QString& title_, QObject* parent)
    : QObject(parent), printer(printer_), title(title_) {
    ForEachJob(printer, [this](const cups_job_t& entry) { newestBefore = std::max(newestBefore, entry.id); });
    connect(&timer, &QTimer::timeout, this, &PrintJobWatch::Poll);
}

PrintJobWatch::Fate PrintJobWatch::Check() {
    bool found = false;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    const bool answered = ForEachJob(printer, [&](const cups_job_t& entry) {
        // The job made by this print: the one seen before, else the first newer one.
        if (found || (job != 0 ? entry.id != job : entry.id <= newestBefore))
            return;
        found = true;
        job = entry.id;
        state = entry.state;
    });
    if (!answered)
        return Fate::Unreachable;
    if (!found)
        return Fate::Gone;
    switch (state) {
    case IPP_JSTATE_COMPLETED:
        return Fate::Done;
    case IPP_JSTATE_ABORTED:
        return Fate::Aborted;
    case IPP_JSTATE_CANCELED:
        return Fate::Cancelled;
    default:
        return Fate::Printing;
    }
}

bool PrintJobWatch::Withdraw() {
    if (Check() != Fate::Printing)
        return false;
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), job, 0) == IPP_STATUS_OK;
}

void PrintJobWatch::Start(int intervalMs) {
    deadline.setRemainingTime(kWatchLimitMs);
    timer.setInterval(intervalMs);
    if (Poll())
        timer.start();
}

bool PrintJobWatch::Poll() {
    const Fate fate = Check();
    if (fate == Fate::Printing && !deadline.hasExpired())
        return true;
    timer.stop();
    QString message;
    const char* why = "";
    switch (fate) {
    case Fate::Printing:
    case Fate::Done:
        break;
    case Fate::Gone:
        message = Tr("The print job of \"%1\" did not reach the printer.").arg(title);
        why = "the server has no such job";
        break;
    case Fate::Aborted:
        message = Tr("The printer aborted the print job of \"%1\"; it will not print.").arg(title);
        why = "the job was aborted";
        break;
    case Fate::Cancelled:
        message = Tr("The print job of \"%1\" was cancelled on the print server.").arg(title);
        why = "the job was cancelled";
        break;
    case Fate::Unreachable:
        message = Tr("The print server cannot be reached; \"%1\" may not print.").arg(title);
        why = cupsLastErrorString();
        break;
    }
    if (!message.isEmpty()) {
        LOG(ERROR) << "Zarvel::PDF::PrintJobWatch: job " << job << " on printer " << printer.toStdString()
                   << " is lost: " << why;
        emit Lost(message);
    }
    emit Finished();
    return false;
}

}  // namespace Zarvel::PDF
