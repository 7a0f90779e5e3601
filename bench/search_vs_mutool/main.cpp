// Text search and extraction of the engine against mutool's text output.
//
//   search_vs_mutool [--file PATH | --pages N] [--word WORD]
//
// The word is "quick" (on every line of the generated document), or "the" in a real file.
//
// Every figure is the median of runs of a child process from its start, opening the file
// included; ours is search_vs_mutool_child.
#include <AppUtils/CommandLine.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include "../common/BenchDocument.h"
#include "../common/ChildMeasure.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <thread>

using Bench::Figure;
using namespace Zarvel::PDF;

namespace {

const char kUsage[] =
    "Usage: search_vs_mutool [--file PATH | --pages N] [--word WORD]\n"
    "Times text search and extraction of the engine against mutool's text output.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && !std::strcmp(argv[1], "--measure"))
        return Bench::Measure(argv + 2);

    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "search_vs_mutool", kUsage,
                                                            {"--file=", "--pages=", "--word="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const Bench::BenchDocument document(argc, argv);
    if (!document.valid())
        return 0;
    const QString& file = document.file();
    const QString self = QCoreApplication::applicationFilePath();
    // Our side runs in a program of the engine alone: this one also carries the test fixtures'
    // own copy of MuPDF, which no program of ours loads.
    const QString child = QCoreApplication::applicationDirPath() + "/search_vs_mutool_child";
    const QString mutool = "/usr/bin/mutool";
    const Core::DocumentRegistry probe(nullptr);
    const QString pool = QString::number(probe.RenderThreadCount());

    const char* word = Bench::Option(argc, argv, "--word");
    const QString query = word ? QString::fromLocal8Bit(word) : QString(Bench::Option(argc, argv, "--file") ? "the" : "quick");
    std::printf("%s; worker pool of %s thread(s) on %u cores; searching \"%s\"\n\n", document.Describe().c_str(),
                qPrintable(pool), std::thread::hardware_concurrency(), qPrintable(query));
    std::printf("%-28s | %-30s | %-30s | %-30s\n", "task", "mutool", "ours, 1 thread",
                ("ours, pool of " + pool).toUtf8().constData());

    const Figure txt = Bench::Run(self, {mutool, "draw", "-q", "-F", "txt", "-o", "/dev/null", file});
    const Figure single = Bench::Run(self, {child, "search", file, "1", query});
    const Figure pooled = Bench::Run(self, {child, "search", file, pool, query});
    std::printf("%-28s | %-30s | %-30s | %-30s\n", "search a word on every page", Bench::Cell(txt).c_str(),
                Bench::Cell(single).c_str(), Bench::Cell(pooled).c_str());
    std::printf("%-28s   ours/mutool: %s with 1 thread (goal <= 1.1), %s with the pool (goal < 0.6)\n", "",
                Bench::Ratio(single, txt).c_str(), Bench::Ratio(pooled, txt).c_str());

    const Figure stext = Bench::Run(self, {mutool, "draw", "-q", "-F", "stext", "-o", "/dev/null", file});
    const Figure text = Bench::Run(self, {child, "text", file, "1", query});
    std::printf("%-28s | %-30s | %-30s |\n", "text of every page", Bench::Cell(stext).c_str(),
                Bench::Cell(text).c_str());
    std::printf("%-28s   ours/mutool: %s\n", "", Bench::Ratio(text, stext).c_str());
    return 0;
}
