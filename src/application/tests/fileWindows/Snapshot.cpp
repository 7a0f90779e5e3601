// Writes the convert or merge window in a review state to a PNG:
//   xvfb-run -a build/bin/FoliandraConversionSnapshot --scenario NAME OUT.png
// The names are in kScenarios (--help lists them). The convert window runs over the conversion
// controller with scripted converters, so a conversion stays running until the scenario
// finishes it. The progress window and the error dialog are windows of their own; the
// picture shows the progress window centred over the convert window, as the window manager
// places it. A failed step or any QML warning fails the run.
#include "FileWindowsHarness.h"

#include <AppUtils/CommandLine.h>
#include <TestSupport/ReviewProgram.h>

#include <QApplication>
#include <QPainter>
#include <QTranslator>

#include <cstdio>
#include <utility>

namespace {

using namespace Zarvel::PDF::Testing;

bool Failed() { return Zarvel::Test::ReviewFailed(); }

// The QML warnings of the run; printed, and an empty picture when there were any.
QImage Checked(const Zarvel::Test::QmlMessageGuard& messages, const QImage& image) {
    const QStringList warnings = messages.unexpected();
    for (const QString& warning : warnings)
        std::fprintf(stderr, "snapshot: %s\n", qPrintable(warning));
    return warnings.isEmpty() && !Failed() ? image : QImage();
}

// The convert window with the progress window over its middle.
QImage WithProgress(ConvertWindowScene& scene) {
    QImage image = GrabImage(scene.root.get());
    QQuickWindow* progress = scene.Progress();
    if (progress == nullptr || image.isNull())
        return {};
    const QImage over = GrabImage(progress->contentItem());
    QPainter painter(&image);
    painter.drawImage((image.width() - over.width()) / 2, (image.height() - over.height()) / 2, over);
    return image;
}

enum class ConvertStage { Empty, ThreeFiles, Running, Finished };

QImage Convert(ConvertStage stage) {
    ConvertWindowScene scene;
    if (!scene.Show())
        return {};
    if (stage >= ConvertStage::ThreeFiles) {
        QList<QUrl> files;
        for (const auto& [name, kilobytes] : {std::pair("cover.png", 350), {"page 1.png", 1200}, {"page 2.png", 980}})
            files << QUrl::fromLocalFile(scene.dir.writeFile(QString("in/") + name, QByteArray(kilobytes * 1024, 'x')));
        scene.Drop(files);
    }
    if (stage >= ConvertStage::Running && !Failed())
        scene.StartConversion();
    if (stage >= ConvertStage::Finished && !Failed())
        scene.FinishAll();
    if (Failed())
        return {};
    return Checked(scene.messages,
                   stage >= ConvertStage::Running ? WithProgress(scene) : GrabImage(scene.root.get()));
}

enum class MergeStage { Empty, ThreeRows, Dragging, Running };

QImage Merge(MergeStage stage) {
    MergeWindowScene scene;
    if (!scene.Show())
        return {};
    if (stage >= MergeStage::ThreeRows) {
        scene.model.append(scene.File("first.pdf", 3));
        scene.model.append(
            scene.File("a report with a rather long name that does not fit into its row at all.pdf", 120));
        scene.model.append(scene.File("scan.png", 2048));
    }
    // The second of three images converted.
    if (stage == MergeStage::Running) {
        scene.root->setProperty("merging", true);
        scene.root->setProperty("imagesTotal", 3);
        scene.root->setProperty("imagesConverted", 2);
    }
    // The first row held over the second: it floats, with the dashed placeholder in the list.
    if (stage == MergeStage::Dragging) {
        const auto rows = scene.Rows();
        if (rows.size() != 3)
            return {};
        PressAndDrag(scene.window.get(), rows.at(0), Centre(rows.at(1)));
    }
    return Checked(scene.messages, GrabImage(scene.root.get()));
}

QImage ErrorDialog() {
    ConvertWindowScene scene;
    if (!scene.Show())
        return {};
    QQuickWindow* dialog = scene.ShowAddError("Annual report of the northern sales region, final version.pdf");
    if (dialog == nullptr)
        return {};
    const QImage image = GrabImage(dialog->contentItem());
    delete dialog;
    return Checked(scene.messages, image);
}

const std::pair<const char*, QImage (*)()> kScenarios[] = {
    {"convert-empty", [] { return Convert(ConvertStage::Empty); }},
    {"convert-three-files", [] { return Convert(ConvertStage::ThreeFiles); }},
    {"convert-running", [] { return Convert(ConvertStage::Running); }},
    {"convert-finished", [] { return Convert(ConvertStage::Finished); }},
    {"merge-empty", [] { return Merge(MergeStage::Empty); }},
    {"merge-three-rows", [] { return Merge(MergeStage::ThreeRows); }},
    {"merge-dragging-row", [] { return Merge(MergeStage::Dragging); }},
    {"merge-running", [] { return Merge(MergeStage::Running); }},
    {"error-dialog", ErrorDialog},
};

QString ScenarioNames() {
    QStringList names;
    for (const auto& scenario : kScenarios)
        names << scenario.first;
    return names.join(", ");
}

QString Usage() {
    return "Usage: FoliandraConversionSnapshot [--scenario NAME] OUT.png\n"
           "Draws the convert or merge window in a review state and writes it to OUT.png.\n"
           "\n"
           "  --scenario NAME  one of: " +
           ScenarioNames() +
           "; convert-empty unless given\n"
           "  -h, --help       show this help and exit\n";
}

QImage (*Scenario(const QString& scenario))() {
    for (const auto& [name, function] : kScenarios)
        if (scenario == name)
            return function;
    return nullptr;
}

int Run(QImage (*draw)(), const QString& scenario, const QString& out) {
    const QImage image = draw();
    if (image.isNull()) {
        std::fprintf(stderr, "snapshot: the scenario %s failed\n", qPrintable(scenario));
        return 1;
    }
    if (!image.save(out)) {
        std::fprintf(stderr, "snapshot: cannot write the PNG\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the sandbox is made: "--help" and a wrong command line leave nothing behind.
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv, {"--scenario="});
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FoliandraConversionSnapshot", Usage(), 1, 1);
        exitCode >= 0)
        return exitCode;
    const QString scenario = commandLine.value("--scenario", "convert-empty");
    QImage (*draw)() = Scenario(scenario);
    if (draw == nullptr) {
        std::fprintf(stderr, "FoliandraConversionSnapshot: no scenario \"%s\"\n%s", qPrintable(scenario),
                     qPrintable(Usage()));
        return 2;
    }
    Zarvel::Test::EnterReviewProgram(argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        QTranslator catalogue;  // the program's English texts
        if (!catalogue.load(FOLIANDRA_CATALOGUE_DIR "/en_US/Doxenta_en_US.qm") ||
            !QCoreApplication::installTranslator(&catalogue)) {
            std::fprintf(stderr, "snapshot: the English catalogue is missing\n");
            result = 1;
        } else {
            result = Run(draw, scenario, commandLine.operands.first());
        }
    }
    // The scenes report their failures through gtest's assertions, some only as they close.
    if (result == 0 && Failed())
        result = 1;
    Zarvel::Test::LeaveReviewProgram();
    return result;
}
