#pragma once

#include <Foundation/ioPath.h>

#include <list>
#include <string>

namespace Zarvel::PDF::Service {

// Merges PDFs and images, in order, into one PDF.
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

    virtual ~IMergeWorker() = default;
    virtual Result MergeDocs(const Task& task) = 0;
};

}  // namespace Zarvel::PDF::Service
