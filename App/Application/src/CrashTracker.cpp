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
    Impl() : settings(SessionFilePath(), QSettings::IniFormat), sessionId(MakeSessionId()) {}

    void RemoveOwnRecord() {
        settings.remove(OwnKey());
        settings.sync();
    }

    QSettings settings;
    std::string sessionId;
    std::deque<std::string> badSessions;
    std::deque<std::string> interruptedSessions;
};

QString CrashTracker::SessionFilePath() {
    const QString productFolder = QString("%1 %2.%3")
                                      .arg(BuildInfo::ProductId, BuildInfo::MajorVersion, BuildInfo::VersionSuffix);
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/" +
           BuildInfo::OrganizationName + "/" + productFolder + "/" +
           QFileInfo(QCoreApplication::applicationFilePath()).baseName() + ".ini";
}

CrashTracker::CrashTracker(QCoreApplication*) : impl_(std::make_unique<Impl>()) {
    QSettings& settings = impl_->settings;
    const QString program = QCoreApplication::applicationFilePath();
    for (const QString& key : settings.allKeys()) {
        const unsigned long processId = key.toUInt(nullptr, 10);
        if (Util::IsProcessRunning(processId, program)) {
            continue;  // another instance of this program
        }
        impl_->badSessions.push_back(settings.value(key).toString().toStdString());
        settings.remove(key);
    }
    settings.setValue(OwnKey(), QString::fromStdString(impl_->sessionId));
    settings.sync();
}

CrashTracker::~CrashTracker() { impl_->RemoveOwnRecord(); }

bool CrashTracker::HasUnreportedCrash() const { return !impl_->badSessions.empty(); }

void CrashTracker::ClearHistory() { impl_->badSessions.clear(); }

void CrashTracker::StopSession() { impl_->RemoveOwnRecord(); }

void CrashTracker::InterruptSession(std::uint64_t processId) {
    const QString key = QString::number(processId);
    QSettings& settings = impl_->settings;
    settings.sync();  // records written by other instances since the last write
    if (!settings.contains(key)) {
        LOG(WARNING) << "The interrupted process does not have an open session";
        return;
    }
    impl_->interruptedSessions.push_back(settings.value(key).toString().toStdString());
    settings.remove(key);
    settings.sync();
}

std::string CrashTracker::SessionId() { return impl_->sessionId; }

std::deque<std::string> CrashTracker::BadSessionsList() const { return impl_->badSessions; }

std::deque<std::string> CrashTracker::InterruptedSessions() const { return impl_->interruptedSessions; }

}  // namespace Zarvel::App
