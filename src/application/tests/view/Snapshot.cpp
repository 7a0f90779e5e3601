// Writes the page-view harness over a document to a PNG, for review:
//   xvfb-run -a -s "-screen 0 1280x900x24" build/bin/FoliandraPageSnapshot OUT.png
//       [--pdf FILE] [--scenario image,highlight,text,select,search,edit] [--before BEFORE.png]
// Without --pdf it writes and opens the editing fixture. The scenario steps run on page 0 in
// the order given: "image" opens the picture and turns it by 30 degrees, "highlight" and "text"
// open those objects (each opening applies the objects opened before), "select" selects text
// over two lines, "search" searches "line", "edit" starts typing in the open text with its
// second word selected.
#include "PageScene.h"
#include "TextTransformItemImpl.h"

#include <Foliandra/View/PageItem.h>
#include <Foliandra/View/TextTransformItem.h>

#include <AppUtils/CommandLine.h>
#include <TestSupport/PdfFixtures.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using Zarvel::PDF::Testing::PageScene;

bool Save(PageScene& scene, const QString& file) {
    if (!scene.WaitForImages()) {
        std::fprintf(stderr, "images did not arrive\n");
        return false;
    }
    // The text cursor blinks with every repaint: show it in this frame.
    for (auto* text : scene.Items<Zarvel::PDF::QML::TextTransformItem>()) {
        Zarvel::PDF::QML::ImplOf(*text).cursorPhase = true;
        text->update();
    }
    return scene.Widget().grabFramebuffer().save(file);
}

bool Run(PageScene& scene, const QStringList& steps) {
    for (const QString& step : steps) {
        using Kind = PageScene::Kind;
        const bool ok = step == "image"       ? scene.Parse(Kind::Image) >= 0 && scene.RotateImage(30)
                        : step == "highlight" ? scene.Parse(Kind::Highlight) >= 0
                        : step == "text"      ? scene.Parse(Kind::Text) >= 0
                        : step == "select"    ? scene.SelectText()
                        : step == "search"    ? scene.Search("line")
                        : step == "edit"      ? scene.StartEditing()
                                              : false;
        if (!ok) {
            std::fprintf(stderr, "scenario step failed: %s\n", qPrintable(step));
            return false;
        }
    }
    return true;
}

const char kUsage[] =
    "Usage: FoliandraPageSnapshot [--pdf FILE] [--scenario STEPS] [--before BEFORE.png] OUT.png\n"
    "Draws the page-view harness over a document after the scenario's steps and writes it to\n"
    "OUT.png.\n"
    "\n"
    "  --pdf FILE        the document to show; the editing fixture when none is given\n"
    "  --scenario STEPS  comma-separated steps: image, highlight, text, select, search, edit\n"
    "  --before FILE     also write the document before the scenario to FILE\n"
    "  -h, --help        show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    const Zarvel::App::CommandLine commandLine =
        Zarvel::App::ParseCommandLine(argc, argv, {"--pdf=", "--scenario=", "--before="});
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FoliandraPageSnapshot", kUsage, 1, 1);
        exitCode >= 0)
        return exitCode;
    QApplication app(argc, argv);

    QTemporaryDir dir;
    QString path = commandLine.value("--pdf");
    if (path.isEmpty()) {
        path = dir.filePath("editing.pdf");
        if (!Zarvel::Test::Fixtures::WriteEditingPdf(path.toStdString())) {
            std::fprintf(stderr, "cannot write the fixture\n");
            return 1;
        }
    }
    PageScene scene;
    if (!scene.Open(path)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }
    if (commandLine.isSet("--before") && !Save(scene, commandLine.value("--before"))) {
        return 1;
    }
    const QStringList steps = commandLine.value("--scenario").split(',', Qt::SkipEmptyParts);
    if (!Run(scene, steps) || !Save(scene, commandLine.operands.first())) {
        return 1;
    }
    return 0;
}
