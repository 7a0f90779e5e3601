// Conversion through the converter layers against mutool, on the render benchmark's document:
// PDF to text and to Word through the conversion service, PDF to PNG pages (150 dpi) through
// the image converter.
//
//   conversion [--pages N]
//
// Every figure is the median of three runs of a child process, opening the file included.
#include <AppUtils/CommandLine.h>
#include "../common/BenchDocument.h"
#include "../common/ChildMeasure.h"

#include <Converters/CloudController.h>
#include <Converters/Pictavo.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <Uniqora/Uniqora.h>

#include <QEventLoop>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

using Bench::Figure;
using namespace Zarvel::PDF;
using Converter::AbstractConverter;

// "--child txt|docx|png FILE": one conversion into a private folder.
int Child(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString format = argv[2];
    const QString file = argv[3];
    QTemporaryDir out;
    auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    std::unique_ptr<AbstractConverter> converter;
    if (format == "png")
        converter = std::make_unique<Converter::Pictavo>(registry);
    else
        converter = std::make_unique<Converter::CloudController>(std::make_shared<Uniqora>());
    QEventLoop loop;
    int status = 3;
    const auto done = [&] {
        status = 0;
        loop.quit();
    };
    using R = AbstractConverter::ResultOptions;
    QObject::connect(converter.get(), &AbstractConverter::Failed, &loop, [&] { loop.quit(); });
    QObject::connect(converter.get(), QOverload<const QString&, const QString&, R>::of(&AbstractConverter::Finished),
                     &loop, done);
    QObject::connect(converter.get(),
                     QOverload<const QString&, const QStringList&, R>::of(&AbstractConverter::Finished), &loop, done);
    if (!converter->ConvertFile({format, file, out.filePath("result." + format), {}}))
        return 2;
    loop.exec();
    return status;
}

const char kUsage[] =
    "Usage: conversion [--pages N]\n"
    "Times conversions of the render benchmark's document (PDF to text, Word and PNG pages) through\n"
    "the converter layers against mutool.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && !std::strcmp(argv[1], "--measure"))
        return Bench::Measure(argv + 2);
    if (argc == 4 && !std::strcmp(argv[1], "--child"))
        return Child(argc, argv);

    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "conversion", kUsage, {"--pages="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const Bench::BenchDocument document(argc, argv);
    if (!document.valid())
        return 0;
    const QString& file = document.file();
    const QString self = QCoreApplication::applicationFilePath();
    const QString mutool = "/usr/bin/mutool";
    QTemporaryDir out;

    std::printf("%d pages\n\n%-22s | %-20s | %-20s | ours/mutool\n", document.pages(), "task", "mutool", "ours");
    const struct {
        const char* name;
        QStringList theirs;
        const char* ours;
    } rows[] = {
        {"PDF to text", {mutool, "convert", "-o", out.filePath("m.txt"), file}, "txt"},
        {"PDF to Word", {mutool, "convert", "-o", out.filePath("m.docx"), file}, "docx"},
        {"PDF to PNG, 150 dpi", {mutool, "draw", "-q", "-r", "150", "-o", out.filePath("m%d.png"), file}, "png"},
    };
    for (const auto& row : rows) {
        const Figure theirs = Bench::Run(self, row.theirs);
        const Figure ours = Bench::Run(self, {self, "--child", row.ours, file});
        std::printf("%-22s | %-20s | %-20s | %s\n", row.name, Bench::Cell(theirs).c_str(), Bench::Cell(ours).c_str(),
                    Bench::Ratio(ours, theirs).c_str());
    }
    return 0;
}
