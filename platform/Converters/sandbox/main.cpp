// The conversion sandbox: converts one document through the engine's converter in a process
// of its own, so a source that crashes the reader, loops or takes all memory ends this
// process only. The caller sets its limits.

#include "SandboxProtocol.h"

#include <Pagiron/Core/DocumentConverter.h>

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    namespace S = Zarvel::PDF::Converter::Sandbox;
    using Result = Zarvel::PDF::Core::DocumentConverter::Result;
    if (argc != 7)
        return S::kUsage;
    const std::string input = argv[1], inputFormat = argv[2], output = argv[3], outputFormat = argv[4];
    // The document's references resolve against the folder it came from, and only there.
    if (::chdir(argv[5]) != 0)
        return S::kInvalidSource;
    const Result result = Zarvel::PDF::Core::DocumentConverter::Convert(
        input, inputFormat, output, outputFormat,
        [](int done, int total) {
            std::fprintf(stderr, "%s%d %d\n", S::kProgressLine, done, total);
            std::fflush(stderr);
        },
        nullptr, argv[6]);
    switch (result) {
    case Result::Done:
        return S::kDone;
    case Result::InvalidSource:
        return S::kInvalidSource;
    case Result::WriteFailed:
        return S::kWriteFailed;
    case Result::TooLarge:
        return S::kTooLarge;
    case Result::Failed:
    case Result::Cancelled:
        break;
    }
    return S::kFailed;
}
