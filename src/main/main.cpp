#include "Constants.h"
#include "Program.h"
#include "SingleInstanceStep.h"

#include <AppUtils/CommandLine.h>
#include <AppUtils/Logging.h>
#include <AppUtils/StartupTrace.h>
#include <Application/Application.h>
#include <Application/DisplaySettings.h>
#include <Crashwell/CrashFilter.h>
#include <Customization/CustomizationManager.h>
#include <Foundation/CallStack.h>
#include <Foundation/Memory.h>

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    using namespace Zarvel;
    // Before anything is made: "--help" and an unknown option change nothing.
    const App::CommandLine commandLine = PDF::ParseProgramArguments(App::ArgumentsOf(argc, argv).mid(1));
    if (const int exitCode = App::AnswerCommandLine(commandLine, QStringLiteral("Doxenta"), PDF::ProgramUsage());
        exitCode >= 0) {
        return exitCode;
    }
    // Qt ends a start whose display it cannot open with an abort, which would be reported as a
    // crash: said here instead, before anything is made.
    if (const QString display = App::UnreachableXDisplay(argc, argv); !display.isEmpty()) {
        std::fprintf(stderr, "Doxenta: %s\n", qPrintable(display));
        return 1;
    }
    App::MarkStartupStep("main");
    // The start's objects (the first window's and tab's QML, widgets, strings) are made in this
    // thread's heap, which would grow a page at a time and cost a page fault for each page (about
    // 2,300 before the first page is on screen). Grown at once, a thread of its own faults it in
    // while the start goes on.
    Core::Memory::GrowHeapAhead(12 << 20);
    if (App::Application::CheckRunnedInstaller()) {
        return 0;
    }
    StackDebugInfo::Descr scope(__FILE__, "main");
    App::HighDpiFix();
    // Icons and style-sheet images take their @2x artwork on screens scaled by 2.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    const std::string crashFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/" +
        PDF::Constants::kCrashFolder;
    const auto crashFilter = Core::CrashFilter::Install(crashFolder);
    auto customization = std::make_shared<App::CustomizationManager>(ioPath(PDF::Constants::kCustomizationFile));
    App::InitGlog(customization->GetProductSettingsId());
    App::SetLogBufLevel(-1);
    App::UseSoftwareGraphicsWhereOpenGLIsSoftware(argc, argv);
    return PDF::RunProgram(argc, argv, std::move(customization), crashFolder);
}
