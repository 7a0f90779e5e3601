#pragma once

#include <Foundation/ioPath.h>

#include <functional>
#include <list>
#include <string>

namespace Zarvel::PDF::Service {

// Merges PDFs and images, in order, into one PDF while the event loop goes on.
class IMergeWorker {
public:
    struct File {
        ioPath path;
        std::string password;
    };
    struct Task {
        ioPath output;  // empty: the merger picks a fresh file of its own
        std::list<File> files;
    };
    struct Result {
        ioPath path;  // the merged PDF; empty on failure
        std::list<ioPath> files;  // on failure, the inputs
        ioPath unusable;          // on failure, the input that could not be used, when one was the cause
        bool tooComplex = false;  // that input was too large or too complex to convert
    };
    using Done = std::function<void(const Result&)>;

    virtual ~IMergeWorker() = default;
    // Starts the merge; `done` gets its result once, from the event loop, unless Cancel runs
    // first. A new merge cancels one still running.
    virtual void MergeDocs(const Task& task, Done done) = 0;
    // Ends a running merge: nothing is made and nothing is called back.
    virtual void Cancel() = 0;
};

}  // namespace Zarvel::PDF::Service
