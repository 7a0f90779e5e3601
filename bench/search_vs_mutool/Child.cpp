// Our side of one run of search_vs_mutool, in a program that loads the engine and Qt alone, as
// the application does:
//
//   search_vs_mutool_child search|text FILE THREADS WORD
//
// "search" searches every page for the word, "text" reads every page's text.
#include <AppUtils/CommandLine.h>
#include "../common/ChildDocument.h"
#include "../common/QuietInformer.h"

#include <Pagiron/IPageView.h>
#include <Pagiron/ITextObject.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <string>

namespace {

using namespace Zarvel::PDF;

// Counts the pages that answered and their hits.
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

const char kUsage[] =
    "Usage: search_vs_mutool_child search|text FILE THREADS WORD\n"
    "One run of search_vs_mutool on our side: searches every page of FILE for WORD, or reads every\n"
    "page's text. search_vs_mutool runs it.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "search_vs_mutool_child", kUsage, {}, 4, 4);
        exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const std::string mode = argv[1];
    const ChildDocument document(argv[2], argv[3]);
    const auto& view = document.View();
    if (!view)
        return 2;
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
    view->StartSearch(0, QString::fromLocal8Bit(argv[4]).toStdWString());
    if (pages > 0)
        counter.loop.exec();
    view->RemoveChangeInformer(&counter);
    // Every page answers, with its hits or with none: a page without a hit is a result.
    return counter.received == pages ? 0 : 3;
}

