// Appending a large file to a large document through the pages model, then deleting what came.
//
//   pages_model [--pages N]
//
// Prints the time of appendFiles (opening the second file, importing its pages and inserting
// the rows) and of deleting the appended pages again.
#include <AppUtils/CommandLine.h>
#include <Foliandra/Model/PagesModel.h>

#include <Pagiron/Core/DocumentRegistry.h>

#include <TestSupport/PdfFixtures.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "Usage: pages_model [--pages N]\n"
    "Times appending a large file to a large document through the pages model, and deleting what\n"
    "came.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "pages_model", kUsage, {"--pages="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 500;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
    if (pages < 1) {
        std::fprintf(stderr, "usage: pages_model [--pages N], N >= 1\n");
        return 2;
    }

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
