/*
 * Measures how long the event loop was held up: a tick can run only when the loop turns, so the
 * time since the previous tick shows the wait.
 */
#include <Foliandra/Utils/EventLoopWatch.h>

#include <glog/logging.h>

#include <algorithm>

namespace Zarvel::PDF::Util {

namespace {
constexpr int kTickMs = 10;
// A wait this long is logged as it happens.
constexpr qint64 kLateMs = 50;
constexpr qint64 kSummaryMs = 5000;
}  // namespace

void EventLoopWatch::StartIfVerbose(QObject* parent) {
    // The parent owns the watch, so no pointer is kept.
    if (VLOG_IS_ON(1))
        new EventLoopWatch(parent);
}

EventLoopWatch::EventLoopWatch(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, &EventLoopWatch::Tick);
    sinceTick_.start();
    sinceSummary_.start();
    timer_.start();
    LOG(INFO) << "Event loop watch: ticks every " << kTickMs << " ms, waits over " << kLateMs << " ms logged";
}

void EventLoopWatch::Tick() {
    // Includes the timer's own 10 ms; a wait of 50 ms is not logged singly, 51 is.
    const qint64 waited = sinceTick_.restart();
    ++ticks_;
    longestMs_ = std::max(longestMs_, waited);
    if (waited > kLateMs)
        LOG(INFO) << "Event loop watch: the event loop waited " << waited << " ms";
    // Looked at only on a tick, so a long block delays the summary but is counted in its longest
    // wait.
    if (sinceSummary_.elapsed() >= kSummaryMs) {
        LOG(INFO) << "Event loop watch: longest wait " << longestMs_ << " ms over " << ticks_ << " ticks";
        longestMs_ = 0;
        ticks_ = 0;
        sinceSummary_.restart();
    }
}

}  // namespace Zarvel::PDF::Util
