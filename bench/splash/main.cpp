// Start-up cost of the splash: construction to the first paint, and Hide to the end of the
// animation thread. Run with bench/run.sh splash [ROUNDS]; under xvfb-run for a real screen.
#include <AppUtils/CommandLine.h>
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
    "Times the splash from construction to its first paint, and from Hide to the end of its\n"
    "animation thread, ROUNDS times (20 unless given).\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "splash", kUsage, {}, 0, 1); exitCode >= 0)
        return exitCode;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::vector<double> toFirstPaint, hideToEnd;
    int byTimer = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        Zarvel::App::AnimatedSplash splash;
        toFirstPaint.push_back(clock.nsecsElapsed() / 1e6);
        byTimer += splash.GetCounters().firstPaintEndedWait ? 0 : 1;
        splash.WaitForDecodedFrames(2, std::chrono::seconds(5));

        clock.restart();
        splash.Hide();
        splash.WaitForThreadEnd(std::chrono::seconds(5));
        hideToEnd.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("splash, %d rounds (median ms)\n", rounds);
    std::printf("  construction to first paint: %8.2f  (%d rounds ended by the 301 ms timer)\n",
                Median(toFirstPaint), byTimer);
    std::printf("  Hide to the thread's end:     %8.2f\n", Median(hideToEnd));
    return 0;
}
