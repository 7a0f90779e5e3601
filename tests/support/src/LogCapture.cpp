/*
 * Collects glog messages in memory from construction to destruction so that tests can search them.
 * The sink callback and the readers share one mutex-guarded list, and the queries work on copies
 * of it. ScopedVerbosity sets glog's verbosity flag for its own lifetime.
 */
#include <TestSupport/LogCapture.h>

namespace Zarvel::Test {

LogCapture::LogCapture() { google::AddLogSink(this); }

LogCapture::~LogCapture() { google::RemoveLogSink(this); }

void LogCapture::send(google::LogSeverity severity, const char*, const char*, int,
                      const google::LogMessageTime&, const char* message, size_t messageLength) {
    // The mutex is needed because glog may call the sink from whichever thread logs.
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back({severity, std::string(message, messageLength)});
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

std::vector<LogCapture::Entry> LogCapture::entries(google::LogSeverity severity) const {
    std::vector<Entry> result;
    // entries() takes the lock itself and returns a copy, so moving out of it leaves the capture
    // intact.
    for (auto& entry : entries()) {
        if (entry.severity == severity) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

int LogCapture::count(google::LogSeverity severity, const std::string& part) const {
    int n = 0;
    for (const auto& entry : entries(severity)) {
        // Counts matching entries, not occurrences within an entry.
        n += entry.text.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

bool LogCapture::contains(const std::string& part) const {
    for (const auto& entry : entries()) {
        if (entry.text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool LogCapture::contains(google::LogSeverity severity, const std::string& part) const {
    return count(severity, part) > 0;
}

std::string LogCapture::dump() const {
    std::string text;
    for (const auto& entry : entries()) {
        text += google::GetLogSeverityName(entry.severity);
        text += ": " + entry.text + "\n";
    }
    return text;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

// The old level is saved first, so nested scopes unwind correctly.
ScopedVerbosity::ScopedVerbosity(int level) : previous_(FLAGS_v) { FLAGS_v = level; }

ScopedVerbosity::~ScopedVerbosity() { FLAGS_v = previous_; }

}  // namespace Zarvel::Test
