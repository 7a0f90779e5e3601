/*
 * Turns usage events into lines of JSON in a local file. Initialize reads the sink and the user id
 * from a string; after that each Track call asks IsRecording, builds one record and passes it to
 * Append, which makes the folder, rotates a full log and writes the line. A few flags decide
 * whether events are taken, and a failed write or a shutdown closes the tracker for good. Standard
 * exceptions are caught and logged, so they do not reach the caller.
 */
#include "EventLogTracker.h"

#include <Foundation/PrivateFiles.h>

#include <QDateTime>
#include <QStandardPaths>

#include <glog/logging.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Zarvel::Tracking {

namespace {

constexpr const char* kSinkKey = "SINK";
constexpr const char* kJsonLinesSink = "jsonl";
constexpr const char* kLogName = "events.jsonl";
constexpr const char* kRotatedLogName = "events.1.jsonl";

// "KEY=value#KEY=value#" into its pairs; a pair without "=" is skipped.
IApplicationTracker::Parameters parseInitString(const std::string& text) {
    IApplicationTracker::Parameters pairs;
    std::size_t start = 0;
    // For "SINK=jsonl#UID=7" the first "#" is at 10, giving the pair "SINK=jsonl"; the search goes
    // on at 11, finds no "#" and takes the rest up to 16.
    while (start < text.size()) {
        std::size_t end = text.find('#', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string pair = text.substr(start, end - start);
        if (const auto equals = pair.find('='); equals != std::string::npos) {
            // Split at the first "=", so the value may contain more of them. A repeated key keeps
            // its last value.
            pairs[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
        start = end + 1;
    }
    return pairs;
}

ioPath defaultFolder() {
    return ioPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString()) /
           "statistics";
}

// One write of the whole line, so lines of two writers never interleave.
bool appendLine(const std::string& file, const std::string& line, std::string& error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The mode given to open counts only when the file is created, so an existing log with wider
    // rights is narrowed here. A partial write counts as a failure too.
    bool written = ::fchmod(fd, 0600) == 0;
    written = written && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    if (!written) {
        error = std::strerror(errno);
    }
    ::close(fd);
    return written;
}

}  // namespace

EventLogTracker::EventLogTracker(UserIdSource userId, std::shared_ptr<const App::ISettingsManager> productSettings,
                                 EventLogOptions options)
    : userIdSource_(std::move(userId)), productSettings_(std::move(productSettings)), options_(std::move(options)) {
    if (options_.folder.empty()) {
        options_.folder = defaultFolder();
    }
}

void EventLogTracker::Initialize(const std::string& initString, const Core::Version& /*productVersion*/,
                                 const std::string& /*reserved1*/, const std::string& /*reserved2*/,
                                 const std::shared_ptr<void>& /*reserved3*/) {
    try {
        const Parameters pairs = parseInitString(initString);
        const auto sink = pairs.find(kSinkKey);
        sinkKnown_ = sink != pairs.end() && sink->second == kJsonLinesSink;
        if (!sinkKnown_) {
            LOG(WARNING) << "Zarvel::Tracking::EventLogTracker::Initialize: unknown statistics sink \""
                         << (sink == pairs.end() ? std::string() : sink->second) << "\"; no event is recorded";
        }
        // An id in the string wins over the source, which is then not called.
        const auto userId = pairs.find(USER_ID);
        if (userId != pairs.end()) {
            userId_ = userId->second;
        } else if (userIdSource_) {
            userId_ = userIdSource_();
        }
        // Set last: if the id source throws during the first call, the tracker stays uninitialised
        // and records nothing.
        initialized_ = true;
    } catch (const std::exception& error) {
        LOG(WARNING) << "Zarvel::Tracking::EventLogTracker::Initialize: " << error.what();
    }
}

// Nothing resets this flag, so a later Initialize does not start the recording again.
void EventLogTracker::Shutdown() { shutDown_ = true; }

void EventLogTracker::SetGlobalParameters(const Parameters& parameters) {
    try {
        // Copied first and then swapped, so if the copy throws the earlier parameters stay whole.
        Parameters copy = parameters;
        global_.swap(copy);
    } catch (const std::exception& error) {
        LOG(WARNING) << "Zarvel::Tracking::EventLogTracker::SetGlobalParameters: " << error.what();
    }
}

bool EventLogTracker::IsRecording() const {
    if (!initialized_ || shutDown_ || !sinkKnown_ || writeFailed_) {
        return false;
    }
    // Asked anew for each event, so a change of the setting takes effect at the next Track. The
    // locked pointer keeps the settings alive during the check.
    const auto settings = productSettings_.lock();
    return settings && settings->GetBool("sendStatistics", false);
}

void EventLogTracker::Track(const std::string& event, const Parameters& parameters) {
    try {
        if (!IsRecording()) {
            return;
        }
        const nlohmann::json record = {
            {"time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
            {"event", event},
            {"params", parameters},
            {"global", global_},
        };
        // An indent of -1 puts the record on one line, and line breaks inside strings are escaped,
        // so the added newline is the only one. Invalid UTF-8 is replaced instead of throwing.
        Append(record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n');
    } catch (const std::exception& error) {
        LOG(WARNING) << "Zarvel::Tracking::EventLogTracker::Track: " << error.what();
    }
}

void EventLogTracker::Append(const std::string& line) {
    const ioPath file = options_.folder / kLogName;
    std::string error;
    bool written = Core::MakePrivateFolder(QString::fromStdString(options_.folder.utf8string()));
    if (!written) {
        error = "cannot make the folder " + options_.folder.utf8string() + " for the user alone";
    }
    if (written) {
        const std::uint64_t size = file.file_size();
        // Checked before writing: with the default limit of 5242880, a log of 5242800 bytes and a
        // line of 100 would make 5242900, so the log is renamed first. An empty log is not
        // rotated, so a line longer than the limit is still written.
        if (size > 0 && size + line.size() > options_.maxFileBytes) {
            std::rename(file.utf8string().c_str(), (options_.folder / kRotatedLogName).utf8string().c_str());
        }
        written = appendLine(file.utf8string(), line, error);
    }
    if (!written) {
        // Stops all later events, so a lasting fault is logged once and not for each event.
        writeFailed_ = true;
        LOG(WARNING) << "Zarvel::Tracking::EventLogTracker::Append: cannot write " << file << ": " << error
                     << "; statistics events are dropped";
    }
}

}  // namespace Zarvel::Tracking
