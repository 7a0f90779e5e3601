// The page-turn delay of presentation mode: the time from the window's next-page request to the
// painted frame, which waits for the synchronous render of the new page.
//
//   presentation [--turns N] [TEXT.pdf]
//
// The text pages come from a Debian manual (gnucobol's, else groff's mom examples), or the file
// given; the picture pages are a 3000 × 2000 photograph-like JPEG. Each is measured for a
// 1920 × 1080 view at ratio 1 and for a 3840 × 2160 screen at ratio 2 (a 1920 × 1080 view
// rendered at twice the pixels).
#include <AppUtils/CommandLine.h>
#include <Slidara/DocumentModel.h>
#include <Slidara/PresentationWindow.h>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <TestSupport/PdfFixtures.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Zarvel::PDF;

namespace {

// Unpacks the first Debian manual found into the folder; empty when there is none.
QString DebianManual(const QTemporaryDir& dir) {
    for (const char* packed : {"/usr/share/doc/gnucobol3/gnucobol.pdf.gz",
                               "/usr/share/doc/groff-base/examples/mom/typesetting.pdf.gz"}) {
        if (!QFile::exists(packed))
            continue;
        QProcess gzip;
        gzip.start("gzip", {"-dc", packed});
        if (!gzip.waitForFinished(60000) || gzip.exitCode() != 0)
            continue;
        const QString out = dir.filePath("manual.pdf");
        QFile file(out);
        if (file.open(QIODevice::WriteOnly) && file.write(gzip.readAllStandardOutput()) > 0)
            return out;
    }
    return {};
}

// A two-page document of a noisy photograph, which does not compress away.
long long PictureDocument(Core::DocumentRegistry& registry, const QTemporaryDir& dir) {
    QImage photo(3000, 2000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x / 12 + random.bounded(40)) % 256, (y / 8 + random.bounded(40)) % 256,
                           ((x + y) / 20) % 256);
    }
    const QString file = dir.filePath("photo.jpg");
    if (!photo.save(file, "JPEG", 90))
        return -1;
    const long long image = registry.Open(file.toStdString()).first;
    const long long document = registry.Create();
    if (image < 0 || document < 0)
        return -1;
    registry.ImportAllPages(image, document, 0);
    registry.ImportAllPages(image, document, 1);
    return document;
}

struct Figures {
    double median = 0, worst = 0;
};

Figures MeasureTurns(Core::DocumentRegistry& registry, long long id, QSize view, double ratio, int turns) {
    Presentation::DocumentModel model(static_cast<int>(id), std::shared_ptr<IDocumentRegistry>(&registry, [](auto*) {}));
    Presentation::UI::PresentationWindow window;
    model.SetViewSizeProvider(window.GetSizeProvider());
    window.SetModel(&model);
    window.SetCurrentPage(0);
    window.resize(view);
    window.show();
    model.SetScreenInfo(ratio, 96.0 / 72);
    QWidget* frame = window.findChild<QWidget*>("view");
    // Grabbing paints the frame at once, whether or not the window is exposed yet.
    frame->grab();

    std::vector<double> ms;
    QElapsedTimer clock;
    for (int i = 0; i < turns; ++i) {
        clock.start();
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(frame, &right);
        frame->grab();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    model.RestoreDocumentState();
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

const char kUsage[] =
    "Usage: presentation [--turns N] [TEXT.pdf]\n"
    "Times the page turns of presentation mode on text pages (a Debian manual, or TEXT.pdf) and on\n"
    "picture pages.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "presentation", kUsage, {"--turns="}, 0, 1);
        exitCode >= 0)
        return exitCode;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int turns = 20;
    QString text;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--turns") && i + 1 < argc)
            turns = std::max(1, std::atoi(argv[++i]));
        else
            text = QString::fromLocal8Bit(argv[i]);
    }

    QTemporaryDir dir;  // private, mode 0700
    if (text.isEmpty())
        text = DebianManual(dir);
    if (text.isEmpty()) {
        text = dir.filePath("generated.pdf");
        if (!Zarvel::Test::Fixtures::WriteBenchmarkPdf(text.toStdString(), 20)) {
            std::fprintf(stderr, "no text document\n");
            return 1;
        }
    }
    Core::DocumentRegistry registry(nullptr);
    const long long textId = registry.Open(text.toStdString()).first;
    const long long pictureId = PictureDocument(registry, dir);
    if (textId < 0 || pictureId < 0) {
        std::fprintf(stderr, "could not open the documents\n");
        return 1;
    }

    std::printf("page turn to painted frame, %d turns, median / worst in ms\n", turns);
    std::printf("text: %s (%d pages)\n", qUtf8Printable(text), registry.GetView(textId)->GetPageCount());
    const struct {
        const char* name;
        QSize view;
        double ratio;
    } screens[] = {{"1920 x 1080, ratio 1", {1920, 1080}, 1}, {"3840 x 2160, ratio 2", {1920, 1080}, 2}};
    for (const auto& screen : screens) {
        for (const auto& [kind, id] : {std::pair{"text", textId}, std::pair{"picture", pictureId}}) {
            const Figures f = MeasureTurns(registry, id, screen.view, screen.ratio, turns);
            std::printf("%-22s %-8s %8.1f %8.1f\n", screen.name, kind, f.median, f.worst);
        }
    }
    return 0;
}
