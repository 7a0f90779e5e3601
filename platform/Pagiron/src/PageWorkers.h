#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace Zarvel::PDF::Core {

// Page images of a document drawn side by side without MuPDF's process-wide locks. Each worker
// has a context of its own (its own store and glyph cache, no locks) and its own read-only copy
// of the document's file, opened the first time more pages are drawn at once than workers are
// open, and kept until Stop. Drawing on a worker is only right while the document in memory is
// what the file holds; the caller decides that, the workers check that the file is the one
// opened and that each page is where the document has it.
class PageWorkers {
public:
    // Up to `most` workers for the document (id for its log lines) opened from path.
    PageWorkers(long long documentId, std::string path, unsigned most);
    ~PageWorkers();
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    // Each worker's store holds at most this much of fonts, images and other resources.
    static constexpr size_t kStoreBytes = size_t(32) << 20;

    // Draws the page at index, which must be the file's object pageObject, scaled into the
    // white BGRA buffer. False (the buffer then undefined) when no worker could draw it: the
    // workers are stopped, none could be opened, the page is elsewhere in the file or MuPDF
    // failed on it.
    bool Draw(int index, int pageObject, bool print, int width, int height, unsigned char* data,
              std::ptrdiff_t stride);

    // Aborts the pages being drawn and closes every worker; none opens after it.
    void Stop();

    // Workers open now.
    unsigned Open() const;

private:
    struct Worker;
    Worker* Take();
    void GiveBack(Worker* worker);
    bool OpenWorker(Worker* worker) const;

    const long long documentId;
    const std::string path;
    const unsigned most;
    struct stat file {};  // as the document was opened from it
    bool fileKnown = false;

    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Worker>> workers;
    bool stopped = false;
    bool failed = false;  // a worker could not open the file: the shared path from now on
};

}  // namespace Zarvel::PDF::Core
