// Start-up cost of the splash: its construction on the GUI thread, construction to its first
// frame on screen, and Hide to the end of the animation thread. Run with bench/run.sh splash
// [ROUNDS]; under xvfb-run for a real screen, where each splash takes a display check's
// connection as the program's does.
#include <AppUtils/CommandLine.h>
#include <Application/DisplaySettings.h>
#include <Splash/AnimatedSplash.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char kUsage[] =
    "Usage: splash [ROUNDS]\n"
    "Times the splash's construction, from construction to its first frame on screen, and from\n"
    "Hide to the end of its animation thread, ROUNDS times (20 unless given).\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "splash", kUsage, {}, 0, 1); exitCode >= 0)
        return exitCode;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<double> construction, toFirstFrame, hideToEnd;
    int byTimer = 0;
    int onX = 0;
    for (int i = 0; i < rounds; ++i) {
        const QString unreachable = Zarvel::App::UnreachableXDisplay(argc, argv);
        if (!unreachable.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(unreachable));
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        Zarvel::App::AnimatedSplash splash;
        construction.push_back(clock.nsecsElapsed() / 1e6);
        onX += splash.Window() ? 0 : 1;
        byTimer += splash.Window() && !splash.GetCounters().firstPaintEndedWait ? 1 : 0;
        // Drawn on X, a frame counted is on screen; a Qt window painted its first in construction.
        splash.WaitForDecodedFrames(1, std::chrono::seconds(5));
        toFirstFrame.push_back(clock.nsecsElapsed() / 1e6);
        splash.WaitForDecodedFrames(2, std::chrono::seconds(5));

        clock.restart();
        splash.Hide();
        splash.WaitForThreadEnd(std::chrono::seconds(5));
        hideToEnd.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("splash, %d rounds (median ms), %d drawn on X by the animation thread\n", rounds, onX);
    std::printf("  construction:                 %8.2f  (%d rounds ended by the 301 ms timer)\n",
                Median(construction), byTimer);
    std::printf("  construction to first frame:  %8.2f\n", Median(toFirstFrame));
    std::printf("  Hide to the thread's end:     %8.2f\n", Median(hideToEnd));
    return 0;
}
