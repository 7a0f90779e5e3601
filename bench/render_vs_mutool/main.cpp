// Rendering speed and memory of the engine against mutool on the same document.
//
//   render_vs_mutool [--file PATH | --pages N] [--threads N] [--edited] [--widths N]
//
// The pool has the engine's own width (the processors the process may use, less one) unless
// --threads gives it; the N-process mutool anchor uses as many processes. --edited turns the
// document's last page first, so our side draws every page on the shared context (what an
// edited document costs). Ours is also given in processor milliseconds per page, with --widths
// for every pool width from 1 to N.
// Every figure is the median of three runs of a child process, opening the file included.
#include <AppUtils/CommandLine.h>
#include "../common/BenchDocument.h"
#include "../common/ChildDocument.h"
#include "../common/ChildMeasure.h"
#include "../common/QuietInformer.h"

#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bench::Figure;

using namespace Zarvel::PDF;

constexpr int kThumbWidth = 116, kThumbHeight = 162, kThumbPages = 200;

class Counter : public QuietInformer {
public:
    explicit Counter(int expected_) : expected(expected_) {}
    void OnPageImageRendered(unsigned, ViewType, const QImage&) override {
        if (++received == expected)
            loop.quit();
    }
    QEventLoop loop;
    int expected;
    int received = 0;
};

// "--child full|thumbs FILE THREADS file|edited": our side of one run.
int Child(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argv[2];
    const ChildDocument document(argv[3], argv[4], !std::strcmp(argv[5], "edited"));
    const auto& view = document.View();
    if (!view)
        return 2;
    const int pages = mode == "thumbs" ? std::min(kThumbPages, view->GetPageCount()) : view->GetPageCount();
    Counter counter(pages);
    view->AddChangeInformer(&counter);
    for (int i = 0; i < pages; ++i) {
        auto page = view->GetPage(i);
        if (mode == "thumbs") {
            page->RequestImage(QSizeF(kThumbWidth, kThumbHeight), ViewType::Preview);
        } else {
            const auto info = page->GeneratePageInfo();
            page->RequestImage(QSizeF(std::round(info.width * 150 / 72), std::round(info.height * 150 / 72)), ViewType::Page);
        }
    }
    if (pages > 0)
        counter.loop.exec();
    view->RemoveChangeInformer(&counter);
    return counter.received == pages ? 0 : 3;
}

// "--mutool-ranges N PAGES MUTOOL DRAW-ARGS… FILE": N mutool processes side by side, each drawing
// its share of the pages; what the machine gives processes that share no lock.
int MutoolRanges(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int processes = std::max(1, std::atoi(argv[2]));
    const int pages = std::max(1, std::atoi(argv[3]));
    QStringList arguments;
    for (int i = 5; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    std::vector<std::unique_ptr<QProcess>> running;
    for (int k = 0; k < processes; ++k) {
        const int first = pages * k / processes + 1, last = pages * (k + 1) / processes;
        if (first > last)
            continue;
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QString::fromLocal8Bit(argv[4]),
                       arguments + QStringList{QString::number(first) + "-" + QString::number(last)});
        running.push_back(std::move(process));
    }
    bool ok = true;
    for (auto& process : running)
        ok = process->waitForFinished(-1) && process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 && ok;
    return ok ? 0 : 3;
}

const char kUsage[] =
    "Usage: render_vs_mutool [--file PATH | --pages N] [--threads N]\n"
    "Times rendering and measures the memory of the engine against mutool on the same document.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 5 && !std::strcmp(argv[1], "--mutool-ranges"))
        return MutoolRanges(argc, argv);
    if (argc > 2 && !std::strcmp(argv[1], "--measure"))
        return Bench::Measure(argv + 2);
    if (argc == 6 && !std::strcmp(argv[1], "--child"))
        return Child(argc, argv);

    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "render_vs_mutool", kUsage,
                                                            {"--file=", "--pages=", "--threads="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const Bench::BenchDocument document(argc, argv);
    if (!document.valid())
        return 0;
    const int pages = document.pages();
    const QString& file = document.file();
    const QString self = QCoreApplication::applicationFilePath();
    const QString mutool = "/usr/bin/mutool";
    const Core::DocumentRegistry probe(nullptr);
    const char* threads = Bench::Option(argc, argv, "--threads");
    const QString pool = QString::number(threads ? std::max(1, std::atoi(threads)) : int(probe.RenderThreadCount()));
    const bool edited = std::find_if(argv + 1, argv + argc, [](const char* a) { return !std::strcmp(a, "--edited"); }) !=
                        argv + argc;
    const QString state = edited ? "edited" : "file";
    const char* widthsOption = Bench::Option(argc, argv, "--widths");
    const int widths = widthsOption ? std::max(1, std::atoi(widthsOption)) : 0;

    struct Task {
        const char* name;
        QStringList mutoolArgs;
        QString mode;
        const char* poolGoal;
    };
    const QString lastThumb = QString::number(std::min(kThumbPages, pages));
    const Task tasks[] = {
        {"every page at 150 dpi", {"draw", "-q", "-r", "150", file}, "full", "<= 0.4"},
        {"200 thumbnails 116x162", {"draw", "-q", "-w", "116", "-h", "162", "-f", file, "1-" + lastThumb}, "thumbs", "< 1.0"},
    };
    std::printf("%s%s; render pool of %s thread(s) on %u cores\n\n", document.Describe().c_str(),
                edited ? ", edited (shared context)" : "", qPrintable(pool), std::thread::hardware_concurrency());
    std::printf("%-24s | %-30s | %-30s | %-30s\n", "task", "mutool", "ours, 1 thread", ("ours, pool of " + pool).toUtf8().constData());
    for (const Task& task : tasks) {
        const Figure theirs = Bench::Run(self, QStringList{mutool} + task.mutoolArgs);
        const Figure single = Bench::Run(self, {self, "--child", task.mode, file, "1", state});
        const Figure pooled = Bench::Run(self, {self, "--child", task.mode, file, pool, state});
        std::printf("%-24s | %-30s | %-30s | %-30s\n", task.name, Bench::Cell(theirs).c_str(),
                    Bench::Cell(single).c_str(), Bench::Cell(pooled).c_str());
        std::printf("%-24s   ours/mutool: %s with 1 thread (goal <= 1.1), %s with the pool (goal %s)\n", "",
                    Bench::Ratio(single, theirs).c_str(), Bench::Ratio(pooled, theirs).c_str(), task.poolGoal);
        const int drawn = task.mode == "thumbs" ? std::min(kThumbPages, pages) : pages;
        if (single.cpuSeconds > 0 && pooled.cpuSeconds > 0)
            std::printf("%-24s   processor time a page: %.2f ms with 1 thread, %.2f ms with the pool\n", "",
                        single.cpuSeconds * 1000 / drawn, pooled.cpuSeconds * 1000 / drawn);
        if (widths > 0) {
            std::printf("%-24s   processor time a page by pool width:", "");
            for (int width = 1; width <= widths; ++width) {
                const Figure f = Bench::Run(self, {self, "--child", task.mode, file, QString::number(width), state});
                if (f.seconds < 0)
                    std::printf(" %d: failed", width);
                else
                    std::printf(" %d: %.2f ms (%.3f s)", width, f.cpuSeconds * 1000 / drawn, f.seconds);
            }
            std::printf("\n");
        }
        if (task.mode == "full") {
            // mutool's own overlap of interpretation and drawing, the next anchor for the pool.
            QStringList parallel = task.mutoolArgs;
            parallel.insert(1, "-P");
            const Figure overlapped = Bench::Run(self, QStringList{mutool} + parallel);
            std::printf("%-24s   mutool draw -P: %s; ours with the pool / mutool -P: %s\n", "",
                        Bench::Cell(overlapped).c_str(), Bench::Ratio(pooled, overlapped).c_str());
            // The machine's limit: as many mutool processes as the pool has threads, one page
            // range each, sharing no lock.
            const Figure ranges = Bench::Run(self, QStringList{self, "--mutool-ranges", pool, QString::number(pages), mutool} +
                                                       task.mutoolArgs);
            std::printf("%-24s   %s mutool processes on %s page ranges: %s; ours with the pool / them: %s\n", "",
                        qPrintable(pool), qPrintable(pool), Bench::Cell(ranges).c_str(),
                        Bench::Ratio(pooled, ranges).c_str());
        }
    }
    return 0;
}
