// Start-up to the first page with its text on screen: the program against MuPDF's own viewer on
// the same file, and with --peers against the other desktop readers too, all timed the same way.
//
//   startup --file PDF [--runs 5] [--program PATH] [--shot PNG] [--peers]
//
// Starts its own virtual display (Xvfb, 1600x1000, black root) and gives the program a fresh
// private profile; starts each viewer once untimed (the program's first start makes its profile,
// and both read the file into the page cache), then times second starts, taking turns. Every
// start is watched the same way: the screen is grabbed over shared memory as fast as the server
// answers, from exec until it has stood still for 1.5 s showing a page with text (a still screen
// without one, a reader busy with a long document, is waited out). The settled screen tells
// where the page is (the largest white area) and how much text it shows; the time of the run is
// that of the first grab that shows 90 % of that text on the page. A run that ends, times out or
// never shows a page with text is left out of the figures and counted as failed. Prints the
// medians, the ratios, each run's figures and the program's own start-up trace of its median
// run; --shot keeps the settled screen of the program's first timed run. A peer that is not
// installed is named and left out (bench/run.sh installs those of bench/peers.txt when it is
// given --peers).
#include <AppUtils/CommandLine.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <TestSupport/VirtualDisplay.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kBlock = 4;                // grabs are judged in blocks of 4x4 pixels
constexpr qint64 kSettledMs = 1500;      // a screen this long unchanged has settled
constexpr double kShownShare = 0.9;      // of the settled page's text
constexpr int kFewestTextBlocks = 30;    // a page with less shows no text to time

struct Options {
    QString file;
    QString program = QStringLiteral(FOLVANE_STARTUP_PROGRAM);
    QString shot;
    bool peers = false;
    int runs = 5;
    qint64 timeoutMs = 30000;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The whole screen of the display, read into shared memory: a copy, without the socket transfer.
class ScreenGrabber {
public:
    bool Open(const QString& display) {
        connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(connection_)) {
            return false;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
        shmId_ = shmget(IPC_PRIVATE, static_cast<size_t>(width_) * height_ * 4, IPC_CREAT | 0600);
        if (shmId_ < 0) {
            return false;
        }
        pixels_ = static_cast<const uint8_t*>(shmat(shmId_, nullptr, SHM_RDONLY));
        // The server writes the grabs into the segment.
        segment_ = xcb_generate_id(connection_);
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, shmId_, 0));
        free(error);
        return pixels_ != reinterpret_cast<const uint8_t*>(-1) && !error;
    }
    ~ScreenGrabber() {
        if (pixels_ && pixels_ != reinterpret_cast<const uint8_t*>(-1)) {
            shmdt(pixels_);
        }
        if (shmId_ >= 0) {
            shmctl(shmId_, IPC_RMID, nullptr);
        }
        if (connection_) {
            xcb_disconnect(connection_);
        }
    }
    // BGRX pixels, 4 bytes each, rows of Width(); null when the grab failed.
    const uint8_t* Grab() {
        const auto cookie =
            xcb_shm_get_image(connection_, root_, 0, 0, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_),
                              ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0);
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(connection_, cookie, nullptr);
        const bool ok = reply != nullptr;
        free(reply);
        return ok ? pixels_ : nullptr;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    int width_ = 0, height_ = 0;
    int shmId_ = -1;
    const uint8_t* pixels_ = nullptr;
    xcb_shm_seg_t segment_ = 0;
};

// One grab in blocks: which blocks hold text (a dark pixel beside a white one: not the black
// root), a white (page) pixel, only white pixels, and each block's mean brightness to tell a
// change.
struct Blocks {
    int columns = 0, rows = 0;
    std::vector<bool> text, white, allWhite;
    std::vector<uint8_t> mean;

    static Blocks Of(const uint8_t* pixels, int width, int height) {
        Blocks blocks;
        blocks.columns = width / kBlock;
        blocks.rows = height / kBlock;
        const size_t count = static_cast<size_t>(blocks.columns) * blocks.rows;
        blocks.text.assign(count, false);
        blocks.white.assign(count, false);
        blocks.allWhite.assign(count, false);
        blocks.mean.assign(count, 0);
        for (int row = 0; row < blocks.rows; ++row) {
            for (int column = 0; column < blocks.columns; ++column) {
                int sum = 0, darkest = 255 * 3, whitest = 0;
                for (int y = 0; y < kBlock; ++y) {
                    const uint8_t* p = pixels + (static_cast<size_t>(row * kBlock + y) * width + column * kBlock) * 4;
                    for (int x = 0; x < kBlock; ++x, p += 4) {
                        const int light = p[0] + p[1] + p[2];
                        sum += light;
                        darkest = std::min(darkest, light);
                        whitest = std::max(whitest, light);
                    }
                }
                const size_t i = static_cast<size_t>(row) * blocks.columns + column;
                blocks.white[i] = whitest >= 250 * 3;
                blocks.text[i] = darkest < 96 * 3 && blocks.white[i];
                blocks.allWhite[i] = darkest >= 250 * 3;
                blocks.mean[i] = static_cast<uint8_t>(sum / (3 * kBlock * kBlock));
            }
        }
        return blocks;
    }
    bool DiffersFrom(const Blocks& other) const {
        for (size_t i = 0; i < mean.size(); ++i) {
            if (std::abs(mean[i] - other.mean[i]) > 8) {
                return true;
            }
        }
        return false;
    }
};

// The page of a settled screen: the largest area of blocks that hold white, joined side by side
// (text on the page breaks up the all-white blocks but not this), as a mask.
std::vector<bool> PageArea(const Blocks& blocks) {
    std::vector<int> component(blocks.white.size(), -1);
    std::vector<size_t> largest, current, stack;
    for (size_t start = 0; start < blocks.white.size(); ++start) {
        if (!blocks.white[start] || component[start] >= 0) {
            continue;
        }
        current.clear();
        stack.assign(1, start);
        component[start] = static_cast<int>(start);
        while (!stack.empty()) {
            const size_t i = stack.back();
            stack.pop_back();
            current.push_back(i);
            const int row = static_cast<int>(i) / blocks.columns, column = static_cast<int>(i) % blocks.columns;
            const int neighbours[4][2] = {{row - 1, column}, {row + 1, column}, {row, column - 1}, {row, column + 1}};
            for (const auto& [r, c] : neighbours) {
                if (r < 0 || c < 0 || r >= blocks.rows || c >= blocks.columns) {
                    continue;
                }
                const size_t j = static_cast<size_t>(r) * blocks.columns + c;
                if (blocks.white[j] && component[j] < 0) {
                    component[j] = static_cast<int>(start);
                    stack.push_back(j);
                }
            }
        }
        // An area with no all-white block is text on another background, not a page.
        const bool page = std::any_of(current.begin(), current.end(), [&](size_t i) { return blocks.allWhite[i]; });
        if (page && current.size() > largest.size()) {
            largest = current;
        }
    }
    std::vector<bool> mask(blocks.white.size(), false);
    for (const size_t i : largest) {
        mask[i] = true;
    }
    return mask;
}

int TextOn(const std::vector<bool>& text, const std::vector<bool>& page) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        count += text[i] && page[i];
    }
    return count;
}

// A private HOME and XDG folders, kept across the starts.
struct Profile {
    QTemporaryDir root;
    QProcessEnvironment Environment(const QString& display) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("HOME", root.path());
        env.insert("XDG_CONFIG_HOME", root.path() + "/config");
        env.insert("XDG_DATA_HOME", root.path() + "/data");
        env.insert("XDG_CACHE_HOME", root.path() + "/cache");
        env.insert("XDG_RUNTIME_DIR", root.path() + "/runtime");
        for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
            env.remove(name);
        }
        return env;
    }
    void Prepare() const {
        for (const char* folder : {"/config", "/data", "/cache", "/runtime"}) {
            QDir().mkpath(root.path() + folder);
        }
        QFile::setPermissions(root.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// The program's start-up trace line in its log (glog names the file after the process id).
QString TraceLine(const QString& dataFolder, qint64 pid) {
    QDir logs(dataFolder);
    for (const QString& product : logs.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir folder(logs.filePath(product + "/logs"));
        for (const QString& name : folder.entryList({QStringLiteral("*.%1").arg(pid)}, QDir::Files)) {
            QFile log(folder.filePath(name));
            if (!log.open(QIODevice::ReadOnly)) {
                continue;
            }
            for (const QByteArray& text : log.readAll().split('\n')) {
                if (text.contains("Start-up trace")) {
                    return QString::fromUtf8(text.mid(text.indexOf("Start-up trace")));
                }
            }
        }
    }
    return QString();
}

void Stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

struct Run {
    std::optional<double> ms;  // exec to the page's text on screen; none for a failed run
    QString why;               // what failed
    QString trace;             // the program's own start-up trace
};

// Starts the viewer and grabs the screen until it settles; then finds when the page's text first
// showed.
Run Watch(ScreenGrabber& grabber, const QString& program, const QStringList& arguments, const Profile& profile,
          const QString& display, qint64 timeoutMs, const QString& shot) {
    struct Grab {
        qint64 ns;
        std::vector<bool> text;
    };
    std::vector<Grab> grabs;
    QProcess viewer;
    viewer.setProcessEnvironment(profile.Environment(display));
    viewer.setProgram(program);
    viewer.setArguments(arguments);
    viewer.setStandardOutputFile(QProcess::nullDevice());
    viewer.setStandardErrorFile(profile.root.path() + "/stderr.txt", QIODevice::Append);
    QElapsedTimer clock;
    clock.start();
    viewer.start();
    Run run;
    if (!viewer.waitForStarted(5000)) {
        run.why = QStringLiteral("did not start");
        return run;
    }
    Blocks last;
    qint64 changedNs = 0;
    bool settled = false;
    bool stillWithoutText = false;  // the screen stands still, but shows no page with text yet
    while (clock.elapsed() < timeoutMs && viewer.state() == QProcess::Running) {
        const uint8_t* pixels = grabber.Grab();
        const qint64 ns = clock.nsecsElapsed();
        if (!pixels) {
            run.why = QStringLiteral("the screen could not be grabbed");
            break;
        }
        Blocks blocks = Blocks::Of(pixels, grabber.Width(), grabber.Height());
        if (last.mean.empty() || blocks.DiffersFrom(last)) {
            changedNs = ns;
            stillWithoutText = false;
        }
        grabs.push_back({ns, blocks.text});
        last = std::move(blocks);
        // A reader that reads a long document before it shows a page may leave its empty window
        // still for longer than that: a screen without a page's text has not settled yet.
        if (changedNs > 0 && !stillWithoutText && (ns - changedNs) / 1000000 >= kSettledMs) {
            if (TextOn(last.text, PageArea(last)) >= kFewestTextBlocks) {
                settled = true;
                break;
            }
            stillWithoutText = true;
        }
    }
    if (!shot.isEmpty() && settled) {
        QImage(grabber.Grab(), grabber.Width(), grabber.Height(), QImage::Format_RGB32).save(shot);
    }
    const bool running = viewer.state() == QProcess::Running;
    run.trace = TraceLine(profile.root.path() + "/data", viewer.processId());
    Stop(viewer);
    if (!settled) {
        if (run.why.isEmpty()) {
            run.why = running ? QStringLiteral("the screen did not settle in time") : QStringLiteral("ended");
        }
        return run;
    }
    const std::vector<bool> page = PageArea(last);
    const int text = TextOn(last.text, page);
    if (text < kFewestTextBlocks) {
        run.why = QStringLiteral("showed no page with text");
        return run;
    }
    for (const Grab& grab : grabs) {
        if (TextOn(grab.text, page) >= kShownShare * text) {
            run.ms = static_cast<double>(grab.ns) / 1e6;
            break;
        }
    }
    return run;
}

void PrintRuns(const char* name, const std::vector<Run>& runs) {
    std::printf("  %-9s", name);
    for (const Run& run : runs) {
        if (run.ms) {
            std::printf(" %7.0f", *run.ms);
        } else {
            std::printf("  failed (%s)", qPrintable(run.why));
        }
    }
    std::printf("  ms\n");
}

std::vector<double> Figures(const std::vector<Run>& runs) {
    std::vector<double> figures;
    for (const Run& run : runs) {
        if (run.ms) {
            figures.push_back(*run.ms);
        }
    }
    return figures;
}

double LoadAverage() {
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

const char kUsage[] =
    "Usage: startup --file PDF [--runs N] [--program PATH] [--shot PNG] [--peers]\n"
    "Times second starts of the program to the first page with its text on screen, against mupdf,\n"
    "all by grabs of a virtual display of its own; --shot keeps the settled screen of the first\n"
    "timed run.\n"
    "\n"
    "  --peers     time qpdfview, zathura, evince and okular too, those that are installed\n"
    "  -h, --help  show this help and exit\n";

// The readers timed beside the program: mupdf always, the desktop readers with --peers.
struct Viewer {
    QString name;
    QString program;  // the path found on PATH
    std::vector<Run> runs;
};

}  // namespace

int main(int argc, char** argv) {
    const Zarvel::App::CommandLine commandLine =
        Zarvel::App::ParseCommandLine(argc, argv, {"--file=", "--runs=", "--program=", "--shot=", "--peers"});
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "startup", kUsage, 0, 0); exitCode >= 0)
        return exitCode;
    QCoreApplication application(argc, argv);
    Options options;
    options.file = QFileInfo(commandLine.value("--file")).absoluteFilePath();
    options.runs = std::max(1, commandLine.value("--runs", QString::number(options.runs)).toInt());
    if (commandLine.isSet("--program")) {
        options.program = QFileInfo(commandLine.value("--program")).absoluteFilePath();
    }
    options.shot = commandLine.value("--shot");
    options.peers = commandLine.isSet("--peers");
    if (commandLine.value("--file").isEmpty() || !QFileInfo(options.file).isFile()) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    QStringList names{QStringLiteral("mupdf")};
    if (options.peers) {
        names << QStringLiteral("qpdfview") << QStringLiteral("zathura") << QStringLiteral("evince")
              << QStringLiteral("okular");
    }
    std::vector<Viewer> viewers;
    for (const QString& name : names) {
        const QString path = QStandardPaths::findExecutable(name);
        if (path.isEmpty()) {
            std::printf("%s is not installed: left out\n", qPrintable(name));
        } else {
            viewers.push_back({name, path, {}});
        }
    }
    Zarvel::Test::VirtualDisplay display;
    if (!display.Start(Zarvel::Test::VirtualDisplay::Root::Black)) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    ScreenGrabber grabber;
    if (!grabber.Open(display.Name())) {
        std::fprintf(stderr, "the display's screen cannot be grabbed over shared memory\n");
        return 1;
    }
    Profile profile;
    profile.Prepare();
    const double loadBefore = LoadAverage();
    // Untimed: each viewer's first start makes its profile; a user meets the second.
    Watch(grabber, options.program, {options.file}, profile, display.Name(), options.timeoutMs, QString());
    for (const Viewer& viewer : viewers) {
        Watch(grabber, viewer.program, {options.file}, profile, display.Name(), options.timeoutMs, QString());
    }

    std::vector<Run> ours;
    for (int run = 0; run < options.runs; ++run) {
        ours.push_back(Watch(grabber, options.program, {options.file}, profile, display.Name(), options.timeoutMs,
                             run == 0 ? options.shot : QString()));
        for (Viewer& viewer : viewers) {
            viewer.runs.push_back(
                Watch(grabber, viewer.program, {options.file}, profile, display.Name(), options.timeoutMs, QString()));
        }
    }
    const std::vector<double> oursMs = Figures(ours);
    std::printf("%s (load %.1f before, %.1f after)\n", qPrintable(QFileInfo(options.file).fileName()), loadBefore,
                LoadAverage());
    std::printf("  exec -> page text on screen, median of the runs that showed it:\n");
    if (oursMs.empty()) {
        std::printf("  no figures: every run of the program failed\n");
    } else {
        const double oursMedian = Median(oursMs);
        std::printf("  %-9s %6.0f ms (%zu of %d runs)\n", "program", oursMedian, oursMs.size(), options.runs);
        for (const Viewer& viewer : viewers) {
            const std::vector<double> theirsMs = Figures(viewer.runs);
            if (theirsMs.empty()) {
                std::printf("  %-9s every run failed\n", qPrintable(viewer.name));
                continue;
            }
            const double theirsMedian = Median(theirsMs);
            std::printf("  %-9s %6.0f ms (%zu of %d runs), program / %s %.2f\n", qPrintable(viewer.name), theirsMedian,
                        theirsMs.size(), options.runs, qPrintable(viewer.name), oursMedian / theirsMedian);
        }
        // The steps of the median run show where its time went.
        const auto median = std::min_element(ours.begin(), ours.end(), [&](const Run& a, const Run& b) {
            const auto distance = [&](const Run& r) { return r.ms ? std::abs(*r.ms - oursMedian) : 1e18; };
            return distance(a) < distance(b);
        });
        if (median != ours.end() && !median->trace.isEmpty()) {
            std::printf("  program's median run: %s\n", qPrintable(median->trace));
        }
    }
    PrintRuns("program", ours);
    size_t failed = ours.size() - oursMs.size();
    for (const Viewer& viewer : viewers) {
        PrintRuns(qPrintable(viewer.name), viewer.runs);
        failed += viewer.runs.size() - Figures(viewer.runs).size();
    }
    if (failed) {
        std::printf("  %zu runs failed and are left out\n", failed);
    }
    return failed ? 1 : 0;
}
