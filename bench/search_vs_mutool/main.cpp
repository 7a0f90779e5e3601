// Text search and extraction of the engine against mutool's text output.
//
//   search_vs_mutool [--file PATH | --pages N] [--word WORD]
//
// The word is "quick" (on every line of the generated document), or "the" in a real file.
//
// Every figure is the median of three runs of a child process, opening the file included.
#include <Pagiron/Core/DocumentRegistry.h>
#include "../common/BenchDocument.h"
#include "../common/ChildMeasure.h"
#include "../common/QuietInformer.h"

#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>
#include <Pagiron/ITextObject.h>

#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using Bench::Figure;
using namespace Zarvel::PDF;

class Counter : public QuietInformer {
public:
    explicit Counter(int expected_) : expected(expected_) {}
    void OnSearchedDataFound(long long, unsigned, const std::vector<SearchResultInfo>& results,
                             const std::shared_ptr<ITextObject>&) override {
        hits += static_cast<int>(results.size());
        if (++received == expected)
            loop.quit();
    }
    QEventLoop loop;
    int expected;
    int received = 0;
    int hits = 0;
};

// "--child search|text FILE THREADS WORD": our side of one run.
int Child(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argv[2];
    Core::RegistryOptions options;
    options.renderThreads = static_cast<unsigned>(std::atoi(argv[4]));
    Core::DocumentRegistry registry(nullptr, options);
    const long long id = registry.Open(argv[3]).first;
    if (id < 0)
        return 2;
    auto view = registry.GetView(id);
    const int pages = view->GetPageCount();
    if (mode == "text") {
        // A document without text is a result too: no symbols.
        long long symbols = 0;
        for (int i = 0; i < pages; ++i)
            symbols += view->GetPage(i)->GetTextProvider()->GetSymbolCount();
        return symbols >= 0 ? 0 : 3;
    }
    Counter counter(pages);
    view->AddChangeInformer(&counter);
    view->StartSearch(0, QString::fromLocal8Bit(argv[5]).toStdWString());
    if (pages > 0)
        counter.loop.exec();
    view->RemoveChangeInformer(&counter);
    // Every page answers, with its hits or with none: a page without a hit is a result.
    return counter.received == pages ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && !std::strcmp(argv[1], "--measure"))
        return Bench::Measure(argv + 2);
    if (argc == 6 && !std::strcmp(argv[1], "--child"))
        return Child(argc, argv);

    QCoreApplication app(argc, argv);
    const Bench::BenchDocument document(argc, argv);
    if (!document.valid())
        return 0;
    const QString& file = document.file();
    const QString self = QCoreApplication::applicationFilePath();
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
    const Figure single = Bench::Run(self, {self, "--child", "search", file, "1", query});
    const Figure pooled = Bench::Run(self, {self, "--child", "search", file, pool, query});
    std::printf("%-28s | %-30s | %-30s | %-30s\n", "search a word on every page", Bench::Cell(txt).c_str(),
                Bench::Cell(single).c_str(), Bench::Cell(pooled).c_str());
    std::printf("%-28s   ours/mutool: %s with 1 thread (goal <= 1.2), %s with the pool (goal < 0.6)\n", "",
                Bench::Ratio(single, txt).c_str(), Bench::Ratio(pooled, txt).c_str());

    const Figure stext = Bench::Run(self, {mutool, "draw", "-q", "-F", "stext", "-o", "/dev/null", file});
    const Figure text = Bench::Run(self, {self, "--child", "text", file, "1", query});
    std::printf("%-28s | %-30s | %-30s |\n", "text of every page", Bench::Cell(stext).c_str(),
                Bench::Cell(text).c_str());
    std::printf("%-28s   ours/mutool: %s\n", "", Bench::Ratio(text, stext).c_str());
    return 0;
}
