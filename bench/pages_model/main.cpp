// Edits of a large document through the pages model, on the GUI thread as the program makes them.
//
//   pages_model [--pages N]
//   pages_model --file PDF [--rounds N]
//
// With --pages, appends a file of N pages to a document of N pages and deletes what came, and
// prints the time of appendFiles (opening the second file, importing its pages and inserting
// the rows) and of the deletion. With --file, opens PDF (for example the 200,000 pages of
// bench/long_document/make_pdf.py), first deletes the page in its middle and undoes that, then
// inserts a blank page there and undoes that (the first edits of a tree never read whole), then
// turns the page and undoes that, N rounds (5), and prints for each edit the time the call held
// the GUI thread and the time until every report it posted was delivered (the window repaints
// after that), with the turns' medians. The page is first found and measured as the window does
// when it shows it, and that time printed apart.
#include <AppUtils/CommandLine.h>
#include <Foliandra/Model/PagesModel.h>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <Pagiron/IPageView.h>

#include <TestSupport/PdfFixtures.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: pages_model [--pages N]\n"
    "       pages_model --file PDF [--rounds N]\n"
    "Times appending a large file to a large document through the pages model, and deleting what\n"
    "came; or, with --file, deleting, inserting and turning a page of PDF and undoing each.\n"
    "\n"
    "  --pages N   pages of each of the two documents (500)\n"
    "  --file PDF  the document whose page is turned\n"
    "  --rounds N  turns and undos timed (5)\n"
    "  -h, --help  show this help and exit\n";

struct Timing {
    double callMs = 0;  // the call itself
    double deliveredMs = 0;  // the call and the posted reports it left
};

// Runs the edit on the GUI thread, then the event loop until it has nothing left to do.
Timing TimeEdit(const std::function<void()>& edit) {
    QElapsedTimer clock;
    clock.start();
    edit();
    Timing timing;
    timing.callMs = clock.nsecsElapsed() / 1e6;
    while (QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
    }
    timing.deliveredMs = clock.nsecsElapsed() / 1e6;
    return timing;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int TurnAndUndo(const std::string& file, int rounds) {
    using namespace Zarvel::PDF;
    auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    QElapsedTimer clock;
    clock.start();
    const auto [id, needsPassword] = registry->Open(file);
    if (id < 0) {
        std::fprintf(stderr, "could not open %s\n", file.c_str());
        return 1;
    }
    PagesModel model(static_cast<uint64_t>(id), QString::fromStdString(file), nullptr, registry, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    const int pages = model.rowCount();
    const int page = pages / 2;
    std::printf("%s: %d pages, opened with its model in %.0f ms\n", file.c_str(), pages, clock.nsecsElapsed() / 1e6);
    // The page is found in the tree as the window finds it when it shows the page.
    clock.restart();
    registry->GetView(id)->GetPage(page)->GeneratePageInfo();
    std::printf("page %d found and measured, as when shown, in %.1f ms\n", page + 1, clock.nsecsElapsed() / 1e6);
    // The first edits that move pages, each undone.
    const Timing deleted = TimeEdit([&] { model.DeletePagesRequested({page}); });
    const int afterDelete = model.rowCount();
    const Timing undeleted = TimeEdit([&] { model.undo(); });
    const Timing inserted = TimeEdit([&] { model.AddBlankPage(page); });
    const int afterInsert = model.rowCount();
    const Timing uninserted = TimeEdit([&] { model.undo(); });
    std::printf("delete %.1f ms (%.1f ms), undo %.1f ms (%.1f ms); insert %.1f ms (%.1f ms), undo %.1f ms (%.1f ms)\n",
                deleted.callMs, deleted.deliveredMs, undeleted.callMs, undeleted.deliveredMs, inserted.callMs,
                inserted.deliveredMs, uninserted.callMs, uninserted.deliveredMs);
    if (afterDelete != pages - 1 || afterInsert != pages + 1 || model.rowCount() != pages) {
        std::fprintf(stderr, "rows: %d after the delete, %d after the insert, %d at the end\n", afterDelete,
                     afterInsert, model.rowCount());
        return 1;
    }
    std::vector<double> turnCall, turnDelivered, undoCall, undoDelivered;
    for (int round = 0; round < rounds; ++round) {
        const Timing turn = TimeEdit([&] { model.RotatePagesRequested({page}, true); });
        const Timing undo = TimeEdit([&] { model.undo(); });
        std::printf("round %d: rotate %.1f ms (reports delivered %.1f ms), undo %.1f ms (%.1f ms)\n", round + 1,
                    turn.callMs, turn.deliveredMs, undo.callMs, undo.deliveredMs);
        turnCall.push_back(turn.callMs);
        turnDelivered.push_back(turn.deliveredMs);
        undoCall.push_back(undo.callMs);
        undoDelivered.push_back(undo.deliveredMs);
    }
    std::printf("median: rotate %.1f ms (%.1f ms), undo %.1f ms (%.1f ms)\n", Median(turnCall), Median(turnDelivered),
                Median(undoCall), Median(undoDelivered));
    return model.IsUndoAllowed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "pages_model", kUsage,
                                                            {"--pages=", "--file=", "--rounds="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 500;
    int rounds = 5;
    std::string file;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--file") == 0)
            file = argv[i + 1];
    }
    if (pages < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: pages_model [--pages N] | --file PDF [--rounds N], N >= 1\n");
        return 2;
    }
    if (!file.empty())
        return TurnAndUndo(file, rounds);

    QTemporaryDir dir;
    const std::string target = dir.filePath("target.pdf").toStdString();
    const std::string appended = dir.filePath("appended.pdf").toStdString();
    if (!Zarvel::Test::Fixtures::WriteBenchmarkPdf(target, pages) ||
        !Zarvel::Test::Fixtures::WriteBenchmarkPdf(appended, pages)) {
        std::fprintf(stderr, "could not write the documents\n");
        return 1;
    }

    using namespace Zarvel::PDF;
    auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    const auto [id, needsPassword] = registry->Open(target);
    if (id < 0) {
        std::fprintf(stderr, "could not open the document\n");
        return 1;
    }
    PagesModel model(static_cast<uint64_t>(id), QString::fromStdString(target), nullptr, registry, nullptr, nullptr,
                     nullptr, nullptr, nullptr);

    QElapsedTimer clock;
    clock.start();
    model.appendFiles({{"urls", QVariantList{QUrl::fromLocalFile(QString::fromStdString(appended))}}}, pages);
    const double appendMs = clock.nsecsElapsed() / 1e6;
    if (model.rowCount() != 2 * pages) {
        std::fprintf(stderr, "appended %d rows instead of %d\n", model.rowCount() - pages, pages);
        return 1;
    }

    QVariantList indexes;
    for (int i = pages; i < 2 * pages; ++i)
        indexes.append(i);
    clock.restart();
    model.DeletePagesRequested(indexes);
    const double deleteMs = clock.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();

    std::printf("append %d pages to %d: %.1f ms\ndelete %d pages: %.1f ms\n", pages, pages, appendMs, pages, deleteMs);
    return model.rowCount() == pages ? 0 : 1;
}
