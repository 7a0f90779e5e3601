/*
 * Moves the crash reports of earlier runs into the log and keeps a text copy of each in the crash
 * folder. InitializeCrashSender takes the reports, logs each as an error and hands the same
 * message to KeepTextCopy, which writes one file and then trims the older copies. Logging comes
 * before the copy, so a copy that fails does not keep the report out of the log.
 */
#include <Crashwell/CrashSender.h>

#include <Crashwell/CrashFilter.h>
#include <Foundation/OwnFolder.h>

#include <glog/logging.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::App {

namespace {

constexpr int kKeptCopies = 10;

void KeepTextCopy(const QString& folder, const Core::CrashReport& report, const std::string& message) {
    const Core::OwnFolder crashes(folder);
    if (!crashes.IsOpen()) {
        return;
    }
    const QString name = QStringLiteral("crash-%1-%2.txt")
                             .arg(QDateTime::fromSecsSinceEpoch(report.time).toString(QStringLiteral("yyyyMMdd-HHmmss")))
                             .arg(report.pid);
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    // A pipe by that name is never waited on, nor written into: only a regular file takes the copy.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    struct stat st {};
    // O_NONBLOCK makes the open of a pipe without a reader fail at once; a pipe that has a reader
    // opens but is turned away here. Truncating comes last, so a file is emptied only once it is
    // known to be a regular one.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        LOG(WARNING) << "Crash report: cannot keep a copy in " << path.constData();
        return;
    }
    const bool written = ::write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
    ::close(fd);
    if (!written) {
        LOG(WARNING) << "Crash report: the copy " << path.constData() << " is incomplete";
    }
    // The names sort by time: the oldest go first.
    QStringList copies;
    for (const Core::OwnFolder::Entry& entry : crashes.Entries()) {
        if (entry.kind == Core::OwnFolder::Kind::File && entry.name.startsWith(QLatin1String("crash-")) &&
            entry.name.endsWith(QLatin1String(".txt"))) {
            copies << entry.name;
        }
    }
    // The copy just written counts too: with eleven matching names one is removed and ten stay.
    while (copies.size() > kKeptCopies) {
        crashes.Remove(copies.takeFirst());
    }
}

}  // namespace

void InitializeCrashSender(const std::string& crashFolder) {
    for (const Core::CrashReport& report : Core::TakeCrashReports(crashFolder)) {
        LOG(INFO) << "An earlier run crashed: process " << report.pid << " at "
                  << QDateTime::fromSecsSinceEpoch(report.time).toString(Qt::ISODate).toStdString();
        const std::string message = report.text + " StackDebugInfo:\n" + report.markers + ". Flushing log";
        google::LogMessage("CrashHandler/posix/CrashReport", 0, google::GLOG_ERROR).stream() << message;
        KeepTextCopy(QString::fromStdString(crashFolder), report, message);
    }
    google::FlushLogFiles(google::GLOG_INFO);
}

}  // namespace Zarvel::App
