// The conversion sandbox: converts one document through the engine's converter in a process
// of its own, so a source that crashes the reader, loops or takes all memory ends this
// process only. The caller sets its limits.

#include "SandboxProtocol.h"

#include <AppUtils/CommandLine.h>
#include <Converters/PageImage.h>
#include <Foundation/WorkFolder.h>
#include <Pagiron/Core/DocumentConverter.h>

#include <QFile>
#include <QImageWriter>
#include <QString>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

const char kUsage[] =
    "Usage: ConverterSandbox INPUT INPUT-FORMAT OUTPUT OUTPUT-FORMAT FOLDER TITLE [\"FIRST COUNT\"]\n"
    "Converts one document in a process of its own, under the limits its caller sets. Folvane's\n"
    "conversion service starts it with the six, and with the pages to draw when it draws a document\n"
    "a slice at a time; it is not meant to be run by hand.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

// Writes one line to stderr, which is where the caller listens: the prefix and "7 120" for step 7
// of 120, or the prefix and "7" alone when `total` is negative. The flush sends the line off at
// once, so it is not held back until the process ends.
void Report(const char* what, int done, int total) {
    if (total >= 0)
        std::fprintf(stderr, "%s%d %d\n", what, done, total);
    else
        std::fprintf(stderr, "%s%d\n", what, done);
    std::fflush(stderr);
}

// Only these two extensions differ from the writer's format name; any other is passed on as it
// stands. The file itself keeps the extension asked for, so "jpg" gives a .jpg file written as
// "jpeg".
QByteArray WriterFormat(const QString& extension) {
    if (extension == "jpg")
        return "jpeg";
    if (extension == "tif")
        return "tiff";
    return extension.toLatin1();
}

// Pages `range` ("first count") of a PDF to images in `folder`, each told once it is whole.
int DrawPages(const std::string& input, const QString& folder, const QString& format, const QString& base,
              const QString& range) {
    namespace S = Zarvel::PDF::Converter::Sandbox;
    using Converter = Zarvel::PDF::Core::DocumentConverter;
    const QStringList numbers = range.split(' ');
    bool firstRead = false, countRead = false;
    // A missing number reads as an empty string, which fails toInt, so "25" alone is refused along
    // with "25 x" and "25 0". The first page counts from zero: "25 25" means pages 26 to 50.
    const int first = numbers.value(0).toInt(&firstRead), count = numbers.value(1).toInt(&countRead);
    if (numbers.size() != 2 || !firstRead || !countRead || first < 0 || count <= 0)
        return S::kUsage;
    // Refusing a page only tells the engine to stop. This flag keeps the reason, and it is looked
    // at before the engine's result so that a full disk is not reported as some other failure.
    bool noRoom = false;
    const Converter::Result result = Converter::DrawPages(
        input, first, count,
        [](double width, double height) { return Zarvel::PDF::Converter::PageImageSize(width, height); },
        [&](int index, const QImage& drawn, double width, double height) {
            // Room for the page uncompressed is asked for before it is written.
            if (!Zarvel::Core::HasRoomFor(folder, qint64(drawn.width()) * drawn.height() * 4)) {
                // The room asked for is four bytes a pixel, counted in 64 bits: a page of 1240 x
                // 1754 pixels needs 8,699,840 bytes.
                noRoom = true;
                return false;
            }
            QImage image = drawn;
            Zarvel::PDF::Converter::TagPageResolution(image, width, height);
            // DrawPageImages in the caller builds this same name to find the file, so the two must
            // change together. The index counts from zero and the name from one.
            const QString file = folder + "/" + base + "_" + QString::number(index + 1) + "." + format;
            QImageWriter writer(file, WriterFormat(format));
            if (!writer.write(image)) {
                // A write that failed midway may leave part of an image, which must not stay under
                // a page's name.
                QFile::remove(file);
                return false;
            }
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            // Told last, once the file is written and has its mode, because the caller moves the
            // file away as soon as it reads this line.
            Report(S::kPageLine, index + 1, -1);
            return true;
        },
        [](int done, int total) { Report(S::kProgressLine, done, total); }, nullptr);
    if (noRoom)
        return S::kNotEnoughSpace;
    switch (result) {
    case Converter::Result::Done:
        return S::kDone;
    case Converter::Result::InvalidSource:
        return S::kInvalidSource;
    case Converter::Result::WriteFailed:
        return S::kWriteFailed;
    case Converter::Result::TooLarge:
        return S::kTooLarge;
    default:
        return S::kFailed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    namespace S = Zarvel::PDF::Converter::Sandbox;
    using Result = Zarvel::PDF::Core::DocumentConverter::Result;
    // The caller's six arguments are paths and names it chose, never options.
    if (argc != 7 && argc != 8) {
        // Options are looked at only when the argument count is wrong, so a title such as "--help"
        // in a proper call stays a title.
        const int answered = Zarvel::App::AnswerCommandLine(Zarvel::App::ParseCommandLine(argc, argv),
                                                            QStringLiteral("ConverterSandbox"), kUsage);
        if (answered >= 0)
            return answered;
        std::fputs(kUsage, stderr);
        return S::kUsage;
    }
    // These are read before the change of folder but used after it: a relative path would then be
    // looked up in FOLDER.
    const std::string input = argv[1], inputFormat = argv[2], output = argv[3], outputFormat = argv[4];
    // The document's references resolve against the folder it came from, and only there.
    if (::chdir(argv[5]) != 0)
        return S::kInvalidSource;
    // With the pages given, the arguments mean other things: the third is the folder for the
    // images and the sixth the base of their names. The input format is not read, since the source
    // is taken as a PDF.
    if (argc == 8)
        return DrawPages(input, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                         QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[7]));
    const Result result = Zarvel::PDF::Core::DocumentConverter::Convert(
        input, inputFormat, output, outputFormat,
        [](int done, int total) { Report(S::kProgressLine, done, total); },
        nullptr, argv[6]);
    // The exit code is all the caller learns of the reason, so each result it tells apart needs a
    // code of its own; the rest end as kFailed.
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
