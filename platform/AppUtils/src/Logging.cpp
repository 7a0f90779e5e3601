#include <AppUtils/Logging.h>

#include <Foundation/CallStack.h>

#include <QDir>
#include <QStandardPaths>

#include <glog/logging.h>

namespace Zarvel::App {

namespace {

// File names take the id's letters, digits, dots, dashes and underscores.
std::string baseName(const std::string& id) {
    std::string name;
    for (const char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name.empty() ? std::string("log") : name;
}

}  // namespace

std::string LogFolder(const std::string& id) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QString::fromStdString(baseName(id)) + QStringLiteral("/logs")).toStdString();
}

void InitGlog(const std::string& id) {
    if (google::IsGoogleLoggingInitialized()) {
        return;
    }
    // glog keeps the pointer it is given.
    static const std::string program = baseName(id);
    const std::string folder = LogFolder(id);
    QDir().mkpath(QString::fromStdString(folder));

    FLAGS_stderrthreshold = google::GLOG_ERROR;
    google::InitGoogleLogging(program.c_str());
    // One file holds every severity.
    google::SetLogDestination(google::GLOG_INFO, (folder + "/" + program + ".").c_str());
    google::SetLogDestination(google::GLOG_WARNING, "");
    google::SetLogDestination(google::GLOG_ERROR, "");
    google::SetLogDestination(google::GLOG_FATAL, "");
    google::SetLogSymlink(google::GLOG_INFO, program.c_str());
    Core::StackTrace::SetLogsInitialized();
}

void SetLogBufLevel(int level) { FLAGS_logbuflevel = level; }

}  // namespace Zarvel::App
