// Whether memory comes back when documents close: opens several documents, scrolls through
// each as a page view does, closes them one by one and prints the resident size after each
// close and a second after the last, against that of the engine with no document open.
//
//   close_memory [--file PATH | --pages N] [--tabs T] [--rounds R]
//
// Scrolling asks for every page at 150 dpi a few pages at a time and for every thumbnail, and
// keeps what a tab keeps: all thumbnails and the images of the last screenful of pages.
#include <AppUtils/CommandLine.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include "../common/BenchDocument.h"
#include "../common/ImageWaiter.h"

#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>
#include <malloc.h>

namespace {

using namespace Zarvel::PDF;

constexpr int kScreenful = 3;
constexpr int kThumbWidth = 116, kThumbHeight = 162;

double ResidentMiB() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What one tab holds of its document's images.
class Tab : public ImageWaiter {
public:
    void OnPageImageRendered(unsigned index, ViewType type, const QImage& image) override {
        if (type == ViewType::Preview) {
            thumbnails[index] = image;
        } else {
            screen.push_back(image);
            if (screen.size() > kScreenful)
                screen.pop_front();
        }
        Arrived();
    }

    long long id = -1;
    std::shared_ptr<IDocumentView> view;
    std::vector<QImage> thumbnails;
    std::deque<QImage> screen;
};

void Scroll(Tab& tab) {
    const int pages = tab.view->GetPageCount();
    tab.thumbnails.assign(static_cast<size_t>(pages), {});
    for (int first = 0; first < pages; first += kScreenful) {
        const int last = std::min(pages, first + kScreenful);
        for (int i = first; i < last; ++i) {
            auto page = tab.view->GetPage(i);
            const auto info = page->GeneratePageInfo();
            page->RequestImage(QSizeF(std::round(info.width * 150 / 72), std::round(info.height * 150 / 72)),
                               ViewType::Page);
            page->RequestImage(QSizeF(kThumbWidth, kThumbHeight), ViewType::Preview);
            tab.Expect(2);
        }
        tab.Wait();
    }
}

const char kUsage[] =
    "Usage: close_memory [--file PATH | --pages N] [--tabs T] [--rounds R]\n"
    "Opens T documents, scrolls through each as a page view does, closes them one by one and prints\n"
    "the resident size after each close, against the engine with no document open.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "close_memory", kUsage,
                                                            {"--file=", "--pages=", "--tabs=", "--rounds="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    const Bench::BenchDocument document(argc, argv);
    if (!document.valid())
        return 1;
    const char* tabsOption = Bench::Option(argc, argv, "--tabs");
    const char* roundsOption = Bench::Option(argc, argv, "--rounds");
    const int tabs = tabsOption ? std::max(1, std::atoi(tabsOption)) : 3;
    const int rounds = roundsOption ? std::max(1, std::atoi(roundsOption)) : 3;

    Core::DocumentRegistry registry(nullptr);
    const double empty = ResidentMiB();
    std::printf("%s; %d tab(s), %d round(s)\nresident with no document open: %.1f MiB\n",
                document.Describe().c_str(), tabs, rounds, empty);

    double worst = empty, peak = empty;
    for (int round = 1; round <= rounds; ++round) {
        std::vector<std::unique_ptr<Tab>> open;
        for (int t = 0; t < tabs; ++t) {
            auto tab = std::make_unique<Tab>();
            tab->id = registry.Open(document.file().toStdString()).first;
            if (tab->id < 0) {
                std::fprintf(stderr, "Cannot open the document\n");
                return 1;
            }
            tab->view = registry.GetView(tab->id);
            tab->view->AddChangeInformer(tab.get());
            Scroll(*tab);
            open.push_back(std::move(tab));
        }
        peak = std::max(peak, ResidentMiB());
        std::printf("round %d: %.1f MiB with every tab scrolled; after each close:", round, ResidentMiB());
        while (!open.empty()) {
            Tab& tab = *open.back();
            tab.view->RemoveChangeInformer(&tab);
            registry.Close(tab.id);
            open.pop_back();  // the tab lets its images go with it
            QCoreApplication::processEvents();
            std::printf(" %.1f", ResidentMiB());
        }
        // The engine gives freed memory back a moment after the last close.
        QEventLoop settle;
        QTimer::singleShot(1000, &settle, &QEventLoop::quit);
        settle.exec();
        const double after = ResidentMiB();
        worst = std::max(worst, after);
        // What the allocator still hands out tells a leak from memory it keeps free.
        const struct mallinfo2 heap = mallinfo2();
        std::printf(" MiB; a second later %.1f MiB, %.1f MiB of it allocated\n", after,
                    double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0));
    }
    std::printf("peak %.1f MiB; after closing every tab at most %.1f MiB, %.1f MiB over no document (goal <= 100)\n",
                peak, worst, worst - empty);
    return 0;
}
