// Printing a large document at 300 dpi.
//
//   print [--pages N] [--file PDF]
//
// For a generated document of N A4 pages (200 by default), or the given file: the time of one
// page image for the printer (RenderPage), the time to paint every page onto a printer that
// writes a PDF file (what the GUI waits for, as printing runs on its thread), and the peak
// memory with nine preview pages holding their images.
#include <AppUtils/CommandLine.h>
#include <Foliandra/Model/Preview.h>
#include <Foliandra/Workers/PrintPageData.h>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <TestSupport/PdfFixtures.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads the VmHWM line of /proc/self/status, the kernel's high-water mark of this process's
// resident memory. The mark does not fall when memory is freed, so a reading covers everything the
// process did before it. From "VmHWM:  20480 kB", mid(6) drops the label and the first word left
// gives 20480. The result is -1 if the file can't be opened or has no such line.
long PeakKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

const char kUsage[] =
    "Usage: print [--pages N] [--file PDF]\n"
    "Times printing a generated document of N A4 pages (200 unless given), or PDF, at 300 dpi.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "print", kUsage, {"--pages=", "--file="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    // Has to precede QApplication, which picks its platform plugin on construction; with
    // "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int pages = 200;
    std::string path;
    // Options are taken as name and value pairs, and the bound i + 1 < argc makes sure that the
    // value exists.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--file") == 0)
            path = argv[i + 1];
    }
    // Holds both the generated and the printed PDF, and removes them when main returns.
    QTemporaryDir dir;
    if (path.empty()) {
        path = dir.filePath(QStringLiteral("a4.pdf")).toStdString();
        // 595 x 842 points is A4. atoi gives 0 for text that is no number, which the lower bound
        // turns into one page.
        const std::vector<Zarvel::Test::Fixtures::PageSpec> specs(static_cast<size_t>(std::max(pages, 1)), {595, 842, 0});
        if (!Zarvel::Test::Fixtures::WriteNumberCodedPdf(path, specs)) {
            std::fprintf(stderr, "could not write the document\n");
            return 1;
        }
    }

    using namespace Zarvel::PDF;
    Core::DocumentRegistry registry(nullptr);
    const auto [id, needsPassword] = registry.Open(path);
    if (id < 0) {
        std::fprintf(stderr, "could not open %s\n", path.c_str());
        return 1;
    }
    const auto view = registry.GetView(id);
    const int count = view->GetPageCount();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Must come before paintRectPixels, which is asked for the printer's current resolution.
    printer.setResolution(300);
    const QRect rectPoints = printer.pageLayout().paintRectPoints();
    const QRect rectPixels = printer.pageLayout().paintRectPixels(printer.resolution());
    PagePlacement placement;

    // Taken once the document is open, so the cost of generating and opening it is already in this
    // figure. The preview figure has to be read before the timed part below, whose page images
    // could raise the mark.
    const long before = PeakKilobytes();
    {
        PrintWorker::PageData data(view, &placement);
        const int preview = std::min(count, 9);
        for (int i = 0; i < preview; ++i)
            data.PreparePage(i, rectPoints, rectPixels, placement);
        // The images arrive after PreparePage returns, so this keeps processing events until each
        // of them is valid, for two minutes at most. On a timeout the memory is still printed,
        // after a notice.
        const bool ready = QTest::qWaitFor([&] {
            for (int i = 0; i < preview; ++i)
                if (!data.GetPage(i)->IsImageValid())
                    return false;
            return true;
        }, 120000);
        if (!ready)
            std::printf("(not every preview image arrived)\n");
        std::printf("Peak memory with %d preview pages held: %ld MiB (%ld MiB before)\n", preview,
                    PeakKilobytes() / 1024, before / 1024);
    }
    {
        PrintWorker::PageData data(view, &placement);
        QElapsedTimer clock;
        clock.start();
        const int sample = std::min(count, 10);
        for (int i = 0; i < sample; ++i)
            data.RenderPage(i, rectPoints, rectPixels, placement);
        // Nanoseconds to milliseconds, then the mean: 2.5e9 ns over 10 pages gives 250.0 ms.
        std::printf("RenderPage at 300 dpi: %.1f ms a page (%d pages, %d x %d px)\n",
                    clock.nsecsElapsed() / 1e6 / sample, sample, rectPixels.width(), rectPixels.height());

        clock.restart();
        QPainter painter(&printer);
        for (int i = 0; i < count; ++i) {
            // The painter already starts on a first page, so a call for page 0 would leave a blank
            // sheet in front.
            if (i > 0)
                printer.newPage();
            const QImage image = data.RenderPage(i, rectPoints, rectPixels, placement);
            // Centres the image in the printable area: 2400 px of width and a 2300 px image give a
            // left offset of 50.
            painter.drawImage(QPoint((rectPixels.width() - image.width()) / 2, (rectPixels.height() - image.height()) / 2),
                              image);
        }
        // Finishes the PDF file, so it belongs before the clock is read.
        painter.end();
        std::printf("Painting %d pages onto a PDF printer: %.2f s (%.0f ms a page)\n", count, clock.nsecsElapsed() / 1e9,
                    clock.nsecsElapsed() / 1e6 / count);
    }
    return 0;
}
