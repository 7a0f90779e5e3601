// Opening a large document into the view data and showing a window of pages.
//
//   view_data [--pages N] [--window W]
//
// Prints the time from opening to the constructed view data, and from activating W page
// holders in the middle of the document to the W-th image.
#include <AppUtils/CommandLine.h>
#include <Foliandra/Model/DocumentTechData.h>
#include <Foliandra/Model/Page.h>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <TestSupport/PdfFixtures.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

const char kUsage[] =
    "Usage: view_data [--pages N] [--window W]\n"
    "Times opening a large document into the view data and showing a window of W pages.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

// Writes a generated PDF to a temporary folder, opens it through the registry, then runs the event
// loop by hand until the window's images are in. Exit codes: 2 for bad arguments, 1 when a step
// fails or images are missing, 0 once the figures are printed.
int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "view_data", kUsage,
                                                            {"--pages=", "--window="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 2000, window = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--window") == 0)
            window = std::atoi(argv[i + 1]);
    }
    // A window no larger than the document also keeps pages - window from going negative before
    // its cast to unsigned below.
    if (pages < 1 || window < 1 || window > pages) {
        std::fprintf(stderr, "usage: view_data [--pages N] [--window W], 1 <= W <= N\n");
        return 2;
    }

    QTemporaryDir dir;
    const std::string path = dir.filePath("large.pdf").toStdString();
    // Written before the clock starts, so generating the document is not part of the figure.
    if (!Zarvel::Test::Fixtures::WriteBenchmarkPdf(path, pages)) {
        std::fprintf(stderr, "could not write the document\n");
        return 1;
    }

    using namespace Zarvel::PDF;
    Core::DocumentRegistry registry(nullptr);
    QElapsedTimer clock;
    clock.start();
    const auto [id, needsPassword] = registry.Open(path);
    if (id < 0) {
        std::fprintf(stderr, "could not open the document\n");
        return 1;
    }
    DocumentTechData data(registry.GetView(id));
    // Pixels per PDF point at 96 dpi: 96 / 72 = 1.33, so a page 612 points wide comes to 816
    // pixels.
    data.SetDotsPerInchMultiplier(96.0 / 72);
    const double constructed = clock.nsecsElapsed() / 1e6;

    clock.restart();
    // Centres the window: 2000 pages and a window of 10 give (2000 - 10) / 2 = 995, so indexes 995
    // to 1004 are activated.
    const unsigned first = static_cast<unsigned>(pages - window) / 2;
    // A set, so a page whose image changes more than once still counts once towards the window.
    std::set<const UI::Page*> shown;
    for (unsigned i = first; i < first + static_cast<unsigned>(window); ++i) {
        UI::Page* page = data.Page(i);
        // Repaint as the page view does once the holder took its geometry.
        QObject::connect(page, &UI::Preview::ViewSizeChanged, page, [page] { page->GetImage(); });
        QObject::connect(page, &UI::Preview::ImageChanged, page, [page, &shown] {
            if (page->IsImageValid())
                shown.insert(page);
        });
        // Activated only after both connections are made, so a signal emitted during the call is
        // not missed.
        page->Activate();
    }
    // One limit of 120 s for the whole window, not for each page.
    QDeadlineTimer deadline(120000);
    // app.exec() is never called, so queued events are delivered only while this loop runs.
    while (static_cast<int>(shown.size()) < window && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double tenth = clock.nsecsElapsed() / 1e6;
    if (static_cast<int>(shown.size()) < window) {
        std::fprintf(stderr, "only %zu of %d images arrived\n", shown.size(), window);
        return 1;
    }
    std::printf("pages %d, window %d: view data constructed in %.1f ms, %d-th image after %.1f ms\n", pages,
                window, constructed, window, tenth);
    return 0;
}
