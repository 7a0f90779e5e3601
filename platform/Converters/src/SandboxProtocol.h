#pragma once

// What the conversion sandbox program (sandbox/main.cpp) and its caller agree on. Arguments:
// input, input format, output, output format, the source's own folder, the title for an EPUB
// without one of its own (the source's base name). Progress comes as
// "progress <done> <total>" lines on standard error; the result is the exit code.
// PDF pages to images (png, jpg, bmp, tif) take a seventh argument, "<first> <count>" (pages
// from 0): OUTPUT is then a folder, where each page goes as <TITLE>_<page from 1>.<format>,
// told by a "page <page from 1>" line once it is whole.
namespace Zarvel::PDF::Converter::Sandbox {

constexpr int kDone = 0;
constexpr int kUsage = 1;
constexpr int kInvalidSource = 2;
constexpr int kWriteFailed = 3;
constexpr int kFailed = 4;
constexpr int kTooLarge = 5;
constexpr int kNotEnoughSpace = 6;

constexpr char kProgressLine[] = "progress ";
constexpr char kPageLine[] = "page ";

}  // namespace Zarvel::PDF::Converter::Sandbox
