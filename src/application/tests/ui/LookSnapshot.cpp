// Writes a review state of the program's look to a PNG: the whole screen, as the window
// manager (if any) placed the windows, so a dialog shows where it opens.
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/FoliandraLookSnapshot --scenario NAME OUT.png
// Start openbox on that display first to see the placement with a window manager; set
// QT_SCALE_FACTOR=2 (and a screen twice the size) for the 2x artwork. The scenarios are every
// top-level dialog of the program over a stand-in main window ("dialog-closealltabs", …), the tab
// strip with long names and a tooltip ("tabs-long-names"), with a dozen narrow tabs ("tabs-many")
// and the splash ("splash"); --help
// lists them. A failed step or any QML warning ends it with a non-zero status.
#include "DialogCatalogue.h"

#include <Foliandra/View/TabBar.h>
#include <Foliandra/View/TabsController.h>
#include <Splash/AnimatedSplash.h>
#include <AppUtils/CommandLine.h>
#include <TestSupport/ReviewProgram.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace Zarvel::PDF::UI;

// The stand-in main window in the middle of the screen, as big as the program's first window.
QRect MainGeometry() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(std::min(1280, screen.width() - 40), std::min(690, screen.height() - 80));
    return QRect(screen.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

bool Dialog(const Testing::DialogCase& dialog, const QString& out) {
    Testing::DialogStage stage(MainGeometry());
    if (!QTest::qWaitForWindowExposed(&stage.window()))
        return false;
    QWindow* window = stage.Open(dialog);
    if (!window || !QTest::qWaitForWindowExposed(window))
        return false;
    QTest::qWait(500);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(out);
}

bool Tabs(const QString& out, const std::vector<const char*>& names) {
    QWidget window;
    window.setObjectName("mainWindowStandIn");
    window.setStyleSheet("QWidget#mainWindowStandIn { background-color: #fefefe; }");
    window.setGeometry(MainGeometry());
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new TabBar(nullptr, nullptr, &window);
    tabs->setTabsClosable(true);
    for (const char* name : names)
        tabs->setTabToolTip(tabs->addTab(QString::fromUtf8(name)), QString::fromUtf8(name));
    layout->addWidget(tabs);
    layout->addStretch();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(200);
    const QRect first = tabs->tabRect(0);
    QToolTip::showText(tabs->mapToGlobal(first.bottomLeft() + QPoint(first.width() / 3, 4)), tabs->tabToolTip(0),
                       tabs);
    QTest::qWait(500);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(out);
}

bool TabsWithLongNames(const QString& out) {
    return Tabs(out, {"Bericht mit Leerzeichen äöü und langem Namen.pdf", "merge-result(merged).pdf", "short.pdf",
                      "a-very-long-name-without-any-spaces-in-it-at-all-2026.pdf"});
}

// So many tabs that each is narrow.
bool ManyTabs(const QString& out) {
    std::vector<const char*> names(9, "document.pdf");
    names.push_back("Quarterly report 2026.pdf");
    names.push_back("a.pdf");
    names.push_back("merge-result(merged).pdf");
    return Tabs(out, names);
}

bool Splash(const QString& out) {
    Zarvel::App::AnimatedSplash splash;
    QTest::qWait(700);
    return QGuiApplication::primaryScreen()->grabWindow(0).save(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::map<QString, std::function<bool(const QString&)>> scenarios = {
        {"tabs-long-names", TabsWithLongNames},
        {"tabs-many", ManyTabs},
        {"splash", Splash},
    };
    for (const Testing::DialogCase& dialog : Testing::Dialogs()) {
        scenarios[QString::fromStdString("dialog-" + Testing::Slug(dialog))] = [&dialog](const QString& out) {
            return Dialog(dialog, out);
        };
    }
    QStringList names;
    for (const auto& [name, draw] : scenarios)
        names << name;
    const QString usage = "Usage: FoliandraLookSnapshot --scenario NAME OUT.png\n"
                          "Writes the whole screen in a review state of the program's look to OUT.png.\n"
                          "\n"
                          "  --scenario NAME  one of: " +
                          names.join(", ") +
                          "\n"
                          "  -h, --help       show this help and exit\n";
    // Before the sandbox is made: "--help" and a wrong command line leave nothing behind.
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv, {"--scenario="});
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FoliandraLookSnapshot", usage, 1, 1);
        exitCode >= 0)
        return exitCode;
    const auto found = scenarios.find(commandLine.value("--scenario"));
    if (found == scenarios.end()) {
        std::fprintf(stderr, "FoliandraLookSnapshot: no scenario \"%s\"\n%s",
                     qPrintable(commandLine.value("--scenario")), qPrintable(usage));
        return 2;
    }
    Zarvel::Test::EnterReviewProgram(argc, argv);
    int status = 1;
    {
        QApplication application(argc, argv);
        QFile sheet(":/productStyle.qss");
        if (sheet.open(QIODevice::ReadOnly))
            application.setStyleSheet(QString::fromUtf8(sheet.readAll()));

        Zarvel::Test::QmlMessageGuard messages;
        const bool drawn = found->second(commandLine.operands.front());
        for (const QString& warning : messages.unexpected())
            std::fprintf(stderr, "snapshot: %s\n", qPrintable(warning));
        status = drawn && messages.unexpected().isEmpty() && !Zarvel::Test::ReviewFailed() ? 0 : 1;
        messages.clear();
    }
    Zarvel::Test::LeaveReviewProgram();
    return status;
}
