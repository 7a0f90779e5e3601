#pragma once

#include <functional>
#include <memory>

namespace Zarvel::PDF::Core {

class WorkerPool;

// How many workers one document's pages are drawn on. Where MuPDF's process-wide locks and the
// document lock leave threads nothing to gain, drawing pages side by side costs more than
// drawing them one after another; the gauge compares what a page costs drawn alone with what it
// costs per page drawn beside others, in time and in processor time, and narrows to one worker
// when the others do not pay: side by side must save time, and more of it than it adds in
// processor time (threads waiting for MuPDF's locks, or for cores the machine lacks). The
// machine's load changes, so the trial is run again every so many pages.
class WidthGauge {
public:
    explicit WidthGauge(unsigned widest);

    unsigned Width() const { return width; }
    // One page drawn in `seconds`, of which the drawing thread ran `cpuSeconds`, while
    // `together` pages of the document were being drawn.
    void Record(unsigned together, double seconds, double cpuSeconds);
    // One page drawn on a page worker of its own: workers share no lock, so every one draws.
    // The next page timed on the shared path starts a new trial.
    void RecordApart();

    // Pages timed alone before the others join, then pages timed beside others before deciding.
    static constexpr int kAloneSamples = 6;
    static constexpr int kBesideSamples = 12;
    // Side by side must save this much of the time alone per page to be kept.
    static constexpr double kKeepBelow = 0.9;
    // Pages drawn on the chosen width before the next trial.
    static constexpr int kTrialEvery = 200;

private:
    void StartTrial();

    const unsigned widest;
    unsigned width = 1;
    bool decided = false;
    bool apart = false;  // the last page was drawn on a page worker
    int sinceDecided = 0;
    int alone = 0, beside = 0;
    double aloneSeconds = 0, besideSeconds = 0;  // the latter per page: time over pages drawn together
    double aloneCpu = 0, besideCpu = 0;
};

// A document's share of the worker pool: its drawing jobs run in order on at most the gauge's
// width of workers at once. A job answers how it drew its page.
class RenderLane {
public:
    explicit RenderLane(WorkerPool& pool);
    ~RenderLane();
    RenderLane(const RenderLane&) = delete;
    RenderLane& operator=(const RenderLane&) = delete;

    enum class Drawn {
        Untimed,  // nothing, or a page whose time says little
        Shared,   // on the shared context, timed for the gauge
        Apart,    // on a page worker of the document's own
    };
    void Submit(std::function<Drawn()> job);

private:
    struct Shared;  // outlives the lane while its workers finish
    std::shared_ptr<Shared> shared;
};

}  // namespace Zarvel::PDF::Core
