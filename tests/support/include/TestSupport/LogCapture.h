#pragma once

#include <glog/logging.h>

#include <mutex>
#include <string>
#include <vector>

namespace Zarvel::Test {

// Records what glog logs while it exists, from any thread.
class LogCapture : public google::LogSink {
public:
    struct Entry {
        google::LogSeverity severity;
        std::string text;  // the message without glog's prefix
    };

    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void send(google::LogSeverity severity, const char* fullFilename, const char* baseFilename,
              int line, const google::LogMessageTime& time, const char* message,
              size_t messageLength) override;

    std::vector<Entry> entries() const;
    std::vector<Entry> entries(google::LogSeverity severity) const;
    // Number of entries of that severity whose text contains the given part.
    int count(google::LogSeverity severity, const std::string& part = {}) const;
    bool contains(const std::string& part) const;
    bool contains(google::LogSeverity severity, const std::string& part) const;
    // All captured text, one entry a line, for failure messages.
    std::string dump() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Sets glog's verbosity for a scope.
class ScopedVerbosity {
public:
    explicit ScopedVerbosity(int level);
    ~ScopedVerbosity();
    ScopedVerbosity(const ScopedVerbosity&) = delete;
    ScopedVerbosity& operator=(const ScopedVerbosity&) = delete;

private:
    int previous_;
};

}  // namespace Zarvel::Test
