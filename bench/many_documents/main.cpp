// Memory with many documents open: opens documents one after another as tabs do, shows each
// one's first page and flicks through all of its thumbnails, and prints the resident size at
// its peak and once the engine has settled, against the same for the largest document alone.
//
//   many_documents [--settle SECONDS] [FILE…]
//
// Without files it uses Debian's manuals: the R manuals of `r-doc-pdf`, the valgrind, nettle
// and GnuCOBOL manuals (unpacked into a private temporary folder) and the bash manual as groff
// and Ghostscript make it. Each figure comes from a child process of its own:
//   - each file's own parsed size: opened with every page's size read and nothing drawn, over
//     the engine with no document;
//   - the largest file in a tab alone: the one-document figure;
//   - all files in turn: peak and settled.
// A tab keeps its first page at 150 dpi and the last screenful of thumbnails; the thumbnail
// column is flicked a screenful at a time, each asked for at once as a fast scroll does. The
// bound it checks: settled with all files within 1.5 x the largest alone, plus what the other
// documents hold of their own and their tabs keep of images.
#include "../common/ImageWaiter.h"

#include <AppUtils/CommandLine.h>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace Zarvel::PDF;

constexpr int kFlick = 24;  // thumbnails asked for at once
constexpr int kThumbWidth = 116, kThumbHeight = 162;
constexpr int kDefaultSettleSeconds = 12;

// "VmRSS" or "VmHWM" of this process, in MiB.
double StatusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    double kib = 0;
    while (status >> name) {
        if (name == std::string(key) + ":") {
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

class Tab : public ImageWaiter {
public:
    void OnPageImageRendered(unsigned, ViewType type, const QImage& image) override {
        if (type == ViewType::Preview)
            thumbnails.push_back(image);
        else
            page = image;
        Arrived();
    }

    long long id = -1;
    std::shared_ptr<IDocumentView> view;
    QImage page;
    std::vector<QImage> thumbnails;  // the screenful on show
};

bool Show(Core::DocumentRegistry& registry, const std::string& file, Tab& tab) {
    tab.id = registry.Open(file).first;
    if (tab.id < 0)
        return false;
    tab.view = registry.GetView(tab.id);
    tab.view->AddChangeInformer(&tab);
    const int pages = tab.view->GetPageCount();
    if (pages > 0) {
        auto first = tab.view->GetPage(0);
        const auto info = first->GeneratePageInfo();
        first->RequestImage(QSizeF(std::round(info.width * 150 / 72), std::round(info.height * 150 / 72)),
                            ViewType::Page);
        tab.Expect(1);
        tab.Wait();
    }
    for (int start = 0; start < pages; start += kFlick) {
        tab.thumbnails.clear();
        const int end = std::min(pages, start + kFlick);
        for (int i = start; i < end; ++i)
            tab.view->GetPage(i)->RequestImage(QSizeF(kThumbWidth, kThumbHeight), ViewType::Preview);
        tab.Expect(end - start);
        tab.Wait();
    }
    return true;
}

void Pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// "--child SETTLE FILE…": the files' tabs in turn; prints "empty peak shown settled images" in
// MiB, images being what the tabs keep of page images and thumbnails.
int Child(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int settleSeconds = std::atoi(argv[2]);
    Core::DocumentRegistry registry(nullptr);
    Pause(200);
    const double empty = StatusMiB("VmRSS");
    std::vector<std::unique_ptr<Tab>> tabs;
    for (int i = 3; i < argc; ++i) {
        tabs.push_back(std::make_unique<Tab>());
        if (!Show(registry, argv[i], *tabs.back())) {
            std::fprintf(stderr, "Cannot open %s\n", argv[i]);
            return 2;
        }
    }
    const double shown = StatusMiB("VmRSS");
    Pause(settleSeconds * 1000);
    double images = 0;
    for (const auto& tab : tabs) {
        images += double(tab->page.sizeInBytes());
        for (const QImage& thumbnail : tab->thumbnails)
            images += double(thumbnail.sizeInBytes());
    }
    std::printf("%.1f %.1f %.1f %.1f %.1f\n", empty, StatusMiB("VmHWM"), shown, StatusMiB("VmRSS"), images / (1 << 20));
    for (auto& tab : tabs) {
        tab->view->RemoveChangeInformer(tab.get());
        registry.Close(tab->id);
    }
    return 0;
}

// "--own FILE": prints "empty opened" in MiB, opened with every page's size read.
int Own(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Core::DocumentRegistry registry(nullptr);
    Pause(200);
    const double empty = StatusMiB("VmRSS");
    const long long id = registry.Open(argv[2]).first;
    if (id < 0)
        return 2;
    auto view = registry.GetView(id);
    for (int i = 0; i < view->GetPageCount(); ++i)
        view->GetPage(i)->GeneratePageInfo();
    Pause(500);
    std::printf("%.1f %.1f\n", empty, StatusMiB("VmRSS"));
    registry.Close(id);
    return 0;
}

struct Figures {
    double empty = -1, peak = -1, shown = -1, settled = -1, images = 0;
};

// The numbers a child printed, empty when it failed.
std::vector<double> RunChild(const QString& self, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(self, arguments);
    std::vector<double> numbers;
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return numbers;
    for (const QString& part : QString::fromUtf8(process.readAllStandardOutput()).trimmed().split(' '))
        numbers.push_back(part.toDouble());
    return numbers;
}

Figures RunTabs(const QString& self, int settleSeconds, const QStringList& files) {
    const std::vector<double> n = RunChild(self, QStringList{"--child", QString::number(settleSeconds)} + files);
    return n.size() == 5 ? Figures{n[0], n[1], n[2], n[3], n[4]} : Figures{};
}

// Debian's manuals; the packed ones are unpacked into dir, the bash manual is typeset there.
QStringList DefaultFiles(const QTemporaryDir& dir) {
    QStringList files;
    for (const char* name : {"refman", "R-exts", "R-intro", "R-admin", "R-ints", "R-lang"})
        files << QString("/usr/share/R/doc/manual/%1.pdf").arg(name);
    for (const char* packed : {"/usr/share/doc/valgrind/valgrind_manual.pdf.gz", "/usr/share/doc/nettle-dev/nettle.pdf.gz",
                               "/usr/share/doc/gnucobol3/gnucobol.pdf.gz"}) {
        const QString target = dir.filePath(QFileInfo(packed).completeBaseName());
        QProcess gzip;
        gzip.setStandardOutputFile(target);
        gzip.start("gzip", {"-dc", packed});
        if (gzip.waitForFinished(-1) && gzip.exitCode() == 0)
            files << target;
    }
    const QString bash = dir.filePath("bash.pdf");
    QProcess typeset;
    typeset.start("sh", {"-c", "zcat /usr/share/man/man1/bash.1.gz | groff -man -Tps | ps2pdf - \"$0\"", bash});
    if (typeset.waitForFinished(-1) && typeset.exitCode() == 0)
        files << bash;
    QStringList present;
    for (const QString& file : files) {
        if (QFileInfo(file).isFile())
            present << file;
        else
            std::fprintf(stderr, "Missing %s (bench/README.md names the packages)\n", qPrintable(file));
    }
    return present;
}

}  // namespace

const char kUsage[] =
    "Usage: many_documents [--settle SECONDS] [FILE...]\n"
    "Opens the files (Debian's manuals when none is given) one after another as tabs do and prints\n"
    "the resident size at its peak and settled, against the largest file alone.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

int main(int argc, char** argv) {
    if (argc > 3 && !std::strcmp(argv[1], "--child"))
        return Child(argc, argv);
    if (argc == 3 && !std::strcmp(argv[1], "--own"))
        return Own(argc, argv);
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv, {"--settle="});
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "many_documents", kUsage); exitCode >= 0)
        return exitCode;

    QCoreApplication app(argc, argv);
    const int settleSeconds =
        std::max(1, commandLine.value("--settle", QString::number(kDefaultSettleSeconds)).toInt());
    QStringList files;
    for (const QString& file : commandLine.operands) {
        files << QFileInfo(file).absoluteFilePath();
    }
    QTemporaryDir dir;  // private, mode 0700
    if (files.isEmpty())
        files = DefaultFiles(dir);
    if (files.isEmpty())
        return 1;
    // The largest file first: the tabs open in that order, and it is the one-document figure.
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return QFileInfo(a).size() > QFileInfo(b).size(); });
    const QString self = QCoreApplication::applicationFilePath();

    std::printf("%d documents, settled = %d s after the last tab's thumbnails\n\n", int(files.size()), settleSeconds);
    std::printf("%-24s %9s %12s\n", "document", "file MiB", "own MiB");
    double ownTotal = 0, largestOwn = 0;
    for (const QString& file : files) {
        const std::vector<double> n = RunChild(self, {"--own", file});
        if (n.size() != 2) {
            std::fprintf(stderr, "Cannot open %s\n", qPrintable(file));
            return 1;
        }
        const double own = std::max(0.0, n[1] - n[0]);
        if (file == files.front())
            largestOwn = own;
        ownTotal += own;
        std::printf("%-24s %9.1f %12.1f\n", qPrintable(QFileInfo(file).fileName()),
                    double(QFileInfo(file).size()) / (1 << 20), own);
    }
    const Figures largest = RunTabs(self, settleSeconds, {files.front()});
    const Figures all = RunTabs(self, settleSeconds, files);
    if (largest.settled < 0 || all.settled < 0) {
        std::fprintf(stderr, "A run of the tabs failed\n");
        return 1;
    }
    // Bound: the largest in a tab alone, half again, and what the other documents hold of their
    // own and their tabs of images.
    const double others = ownTotal - largestOwn + all.images - largest.images;
    const double bound = 1.5 * largest.settled + others;
    std::printf("\nno document: %.1f MiB\n", all.empty);
    std::printf("%s alone: peak %.1f MiB, %.1f MiB after the last thumbnail, settled %.1f MiB\n",
                qPrintable(QFileInfo(files.front()).fileName()), largest.peak, largest.shown, largest.settled);
    std::printf("all %d in turn: peak %.1f MiB, %.1f MiB after the last thumbnail, settled %.1f MiB\n",
                int(files.size()), all.peak, all.shown, all.settled);
    std::printf("images kept by the tabs: %.1f MiB alone, %.1f MiB all\n", largest.images, all.images);
    std::printf("bound 1.5 x the largest alone + the others' own and images (%.1f MiB): %.1f MiB -> %s\n", others,
                bound, all.settled <= bound ? "within" : "over");
    return 0;
}
