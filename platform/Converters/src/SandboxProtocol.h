#pragma once

// What the conversion sandbox program (sandbox/main.cpp) and its caller agree on. Arguments:
// input, input format, output, output format, the source's own folder, the title for an EPUB
// without one of its own (the source's base name). Progress comes as
// "progress <done> <total>" lines on standard error; the result is the exit code.
namespace Zarvel::PDF::Converter::Sandbox {

constexpr int kDone = 0;
constexpr int kUsage = 1;
constexpr int kInvalidSource = 2;
constexpr int kWriteFailed = 3;
constexpr int kFailed = 4;
constexpr int kTooLarge = 5;

constexpr char kProgressLine[] = "progress ";

}  // namespace Zarvel::PDF::Converter::Sandbox
