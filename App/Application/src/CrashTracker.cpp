#include <Application/CrashTracker.h>

#include "BuildInfo.h"

#include <QtUtils/AppInfo.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <future>

namespace Zarvel::App {
namespace {

QString OwnKey() { return QString::number(QCoreApplication::applicationPid()); }

// yyMMdd-HHmmss-NNNNNN; the number comes from the system's random source, so runs started
// in the same second still get different ids.
std::string MakeSessionId() {
    const quint32 number = QRandomGenerator::system()->bounded(100000u, 1000000u);
    const QString stamp = QDateTime::currentDateTime().toString("yyMMdd-HHmmss");
    return (stamp + QString("-%1").arg(number)).toStdString();
}

}  // namespace

struct CrashTracker::Impl {
    // Every write of the shared file waits for the disk (its lock file and the file itself);
    // the start's write goes on a thread of its own, and everything after it waits for it.
    void WaitUntilRecorded() {
        if (recorded.valid())
            recorded.get();
    }

    void RemoveOwnRecord() {
        WaitUntilRecorded();
        QSettings settings(SessionFilePath(), QSettings::IniFormat);
        settings.remove(OwnKey());
        settings.sync();
    }

    std::string sessionId = MakeSessionId();
    std::deque<std::string> badSessions;
    std::deque<std::string> interruptedSessions;
    std::future<void> recorded;  // this run's record written, the ended runs' removed
};

QString CrashTracker::SessionFilePath() {
    const QString productFolder = QString("%1 %2.%3")
                                      .arg(BuildInfo::ProductId, BuildInfo::MajorVersion, BuildInfo::VersionSuffix);
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/" +
           BuildInfo::OrganizationName + "/" + productFolder + "/" +
           QFileInfo(QCoreApplication::applicationFilePath()).baseName() + ".ini";
}

CrashTracker::CrashTracker(QCoreApplication*) : impl_(std::make_unique<Impl>()) {
    const QString path = SessionFilePath();
    const QString program = QCoreApplication::applicationFilePath();
    QStringList ended;
    const QSettings settings(path, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        const unsigned long processId = key.toUInt(nullptr, 10);
        if (Util::IsProcessRunning(processId, program)) {
            continue;  // another instance of this program
        }
        impl_->badSessions.push_back(settings.value(key).toString().toStdString());
        ended.push_back(key);
    }
    impl_->recorded = std::async(std::launch::async, [path, ended, own = OwnKey(),
                                                      session = QString::fromStdString(impl_->sessionId)] {
        QSettings file(path, QSettings::IniFormat);
        for (const QString& key : ended)
            file.remove(key);
        file.setValue(own, session);
        file.sync();
    });
}

CrashTracker::~CrashTracker() { impl_->RemoveOwnRecord(); }

bool CrashTracker::HasUnreportedCrash() const { return !impl_->badSessions.empty(); }

void CrashTracker::ClearHistory() { impl_->badSessions.clear(); }

void CrashTracker::StopSession() { impl_->RemoveOwnRecord(); }

void CrashTracker::InterruptSession(std::uint64_t processId) {
    impl_->WaitUntilRecorded();
    const QString key = QString::number(processId);
    QSettings settings(SessionFilePath(), QSettings::IniFormat);  // with what other instances wrote
    if (!settings.contains(key)) {
        LOG(WARNING) << "The interrupted process does not have an open session";
        return;
    }
    impl_->interruptedSessions.push_back(settings.value(key).toString().toStdString());
    settings.remove(key);
    settings.sync();
}

void CrashTracker::WaitUntilRecorded() const { impl_->WaitUntilRecorded(); }

std::string CrashTracker::SessionId() { return impl_->sessionId; }

std::deque<std::string> CrashTracker::BadSessionsList() const { return impl_->badSessions; }

std::deque<std::string> CrashTracker::InterruptedSessions() const { return impl_->interruptedSessions; }

}  // namespace Zarvel::App
