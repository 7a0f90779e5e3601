// The conversion sandbox: converts one document through the engine's converter in a process
// of its own, so a source that crashes the reader, loops or takes all memory ends this
// process only. The caller sets its limits.

#include "SandboxProtocol.h"

#include <AppUtils/CommandLine.h>
#include <Pagiron/Core/DocumentConverter.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

const char kUsage[] =
    "Usage: ConverterSandbox INPUT INPUT-FORMAT OUTPUT OUTPUT-FORMAT FOLDER TITLE\n"
    "Converts one document in a process of its own, under the limits its caller sets. Folvane's\n"
    "conversion service starts it with all six; it is not meant to be run by hand.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    namespace S = Zarvel::PDF::Converter::Sandbox;
    using Result = Zarvel::PDF::Core::DocumentConverter::Result;
    // The caller's six arguments are paths and names it chose, never options.
    if (argc != 7) {
        const int answered = Zarvel::App::AnswerCommandLine(Zarvel::App::ParseCommandLine(argc, argv),
                                                            QStringLiteral("ConverterSandbox"), kUsage);
        if (answered >= 0)
            return answered;
        std::fputs(kUsage, stderr);
        return S::kUsage;
    }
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
