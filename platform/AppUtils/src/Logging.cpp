#include <AppUtils/Logging.h>

#include <Foundation/CallStack.h>
#include <Foundation/OwnFolder.h>
#include <Foundation/PrivateFiles.h>

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

#include <glog/logging.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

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

// Holds the lines logged before the log file is started, in glog's own format.
class EarlyLines : public google::LogSink {
public:
    void send(google::LogSeverity severity, const char*, const char* baseFilename, int line,
              const google::LogMessageTime& time, const char* message, size_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lines_.size() < kMaxLines) {
            lines_.emplace_back(time.timestamp(), ToString(severity, baseFilename, line, time, message, length) + '\n');
        }
    }

    std::vector<std::pair<time_t, std::string>> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::move(lines_);
    }

private:
    static constexpr size_t kMaxLines = 1000;
    std::mutex mutex_;
    std::vector<std::pair<time_t, std::string>> lines_;
};

struct LogState {
    std::mutex mutex;
    std::string program;  // glog keeps the pointer it is given
    std::string folder;
    EarlyLines* early = nullptr;
};

LogState& logState() {
    static LogState state;
    return state;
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
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.program = baseName(id);
    state.folder = LogFolder(id);

    FLAGS_stderrthreshold = google::GLOG_ERROR;
    // The logs name every file opened.
    FLAGS_logfile_mode = 0600;
    google::InitGoogleLogging(state.program.c_str());
    // No file until StartLogFile: a start that only hands its file over leaves none.
    for (const google::LogSeverity severity :
         {google::GLOG_INFO, google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL}) {
        google::SetLogDestination(severity, "");
    }
    state.early = new EarlyLines;
    google::AddLogSink(state.early);
}

void StartLogFile(int keep) {
    LogState& state = logState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.early) {
        return;
    }
    const QString folder = QString::fromStdString(state.folder);
    google::RemoveLogSink(state.early);
    // A link (or a file) where the folder should be: the log would be written, and pruned,
    // wherever it points.
    if (!Core::MakePrivateFolder(folder)) {
        delete state.early;
        state.early = nullptr;
        LOG(ERROR) << "The logs folder " << state.folder << " is not a folder of the program's own; no log file is written";
        return;
    }
    // One file holds every severity.
    google::SetLogDestination(google::GLOG_INFO, (state.folder + "/" + state.program + ".").c_str());
    google::SetLogSymlink(google::GLOG_INFO, state.program.c_str());
    google::base::Logger* file = google::base::GetLogger(google::GLOG_INFO);
    for (const auto& [timestamp, text] : state.early->Take()) {
        file->Write(false, timestamp, text.data(), text.size());
    }
    file->Flush();
    delete state.early;
    state.early = nullptr;
    Core::StackTrace::SetLogsInitialized();
    PruneLogFiles(folder.toStdString(), state.program, keep);
}

void PruneLogFiles(const std::string& folder, const std::string& program, int keep) {
    // glog names each file <program>.<yyyymmdd>-<hhmmss>.<pid>.
    const QRegularExpression ours(QStringLiteral("^%1\\.\\d{8}-\\d{6}\\.\\d+$")
                                      .arg(QRegularExpression::escape(QString::fromStdString(program))));
    // A logs folder that is a link is left alone: what it points to is not ours to prune.
    const Core::OwnFolder logs(QString::fromStdString(folder));
    std::vector<Core::OwnFolder::Entry> files;
    for (const Core::OwnFolder::Entry& entry : logs.Entries()) {
        if (entry.kind == Core::OwnFolder::Kind::File && ours.match(entry.name).hasMatch()) {
            files.push_back(entry);
        }
    }
    std::sort(files.begin(), files.end(), [](const Core::OwnFolder::Entry& a, const Core::OwnFolder::Entry& b) {
        return a.modifiedNs != b.modifiedNs ? a.modifiedNs > b.modifiedNs : a.name > b.name;
    });
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < files.size(); ++i) {
        logs.Remove(files[i].name);
    }
}

void SetLogBufLevel(int level) { FLAGS_logbuflevel = level; }

}  // namespace Zarvel::App
