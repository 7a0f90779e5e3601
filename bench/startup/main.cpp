// Start-up to the first painted page: the program against MuPDF's own viewer on the same file.
//
//   startup --file PDF [--runs 5] [--program PATH] [--shot PNG]
//
// Starts its own virtual display (Xvfb, 1600x1000, white root), gives the program a fresh
// private profile, starts it once to make that profile (the first start, not timed), then times
// second starts: from exec to the program's own start-up trace step "first page painted" (in its
// log). `mupdf` is timed from exec to the first screen grab that shows dark (text) pixels. Prints
// the median of each, the ratio and each run's figures; --shot keeps the screen of the program's
// first timed run as the trace line appeared, to check the step against what was on screen.
#include <AppUtils/CommandLine.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include <signal.h>

namespace {

struct Options {
    QString file;
    QString program = QStringLiteral(FOLVANE_STARTUP_PROGRAM);
    QString shot;
    int runs = 5;
    int timeoutMs = 30000;
};

double Median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Xvfb on a display it picks itself; it writes the number to the descriptor named.
class VirtualDisplay {
public:
    bool Start() {
        process_.setProgram(QStringLiteral("Xvfb"));
        process_.setArguments({"-displayfd", "1", "-screen", "0", "1600x1000x24", "-wr", "-nolisten", "tcp"});
        process_.start();
        if (!process_.waitForStarted(5000)) {
            return false;
        }
        QByteArray number;
        while (!number.contains('\n') && process_.waitForReadyRead(10000)) {
            number += process_.readAllStandardOutput();
        }
        name_ = ':' + QString::fromLatin1(number.trimmed());
        return name_.size() > 1;
    }
    ~VirtualDisplay() {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    QString Name() const { return name_; }

private:
    QProcess process_;
    QString name_;
};

// A private HOME and XDG folders for the program, kept across its starts.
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
        env.remove("QT_QPA_PLATFORM");
        env.remove("QT_QUICK_BACKEND");
        return env;
    }
    void Prepare() const {
        for (const char* folder : {"/config", "/data", "/cache", "/runtime"}) {
            QDir().mkpath(root.path() + folder);
        }
        QFile::setPermissions(root.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// The millisecond figure of the trace step in the program's log (glog names the file after
// the process id), or nothing yet; line gets the whole trace.
std::optional<double> TraceStep(const QString& dataFolder, qint64 pid, const QString& step, QString* line) {
    const QRegularExpression figure(QRegularExpression::escape(step) + QStringLiteral(" (\\d+)"));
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
                    const auto match = figure.match(QString::fromUtf8(text));
                    if (match.hasMatch()) {
                        *line = QString::fromUtf8(text.mid(text.indexOf("Start-up trace")));
                        return match.captured(1).toDouble();
                    }
                }
            }
        }
    }
    return std::nullopt;
}

QImage Grab() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Text of a page: dark pixels on the white root and a viewer's grey.
int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            dark += qRed(line[x]) < 64 && qGreen(line[x]) < 64 && qBlue(line[x]) < 64;
        }
    }
    return dark;
}

void Stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Exec to the trace's first painted page, in ms; -1 when it did not come in time. trace gets
// the run's whole trace line.
double TimeProgram(const Options& options, const Profile& profile, const QString& display, bool keepShot,
                   QString* trace) {
    QProcess program;
    program.setProcessEnvironment(profile.Environment(display));
    program.setProgram(options.program);
    program.setArguments({options.file});
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(profile.root.path() + "/stderr.txt", QIODevice::Append);
    program.start();
    if (!program.waitForStarted(5000)) {
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    std::optional<double> figure;
    while (!(figure = TraceStep(profile.root.path() + "/data", program.processId(), "first page painted", trace)) &&
           clock.elapsed() < options.timeoutMs && program.state() == QProcess::Running) {
        QThread::msleep(5);
    }
    if (figure && keepShot && !options.shot.isEmpty()) {
        Grab().save(options.shot);
    }
    Stop(program);
    return figure ? *figure : -1;
}

// Exec to the first grab that shows the page's text, in ms.
double TimeMupdf(const Options& options, const Profile& profile, const QString& display) {
    const int before = DarkPixels(Grab());
    QProcess viewer;
    viewer.setProcessEnvironment(profile.Environment(display));
    viewer.setStandardOutputFile(QProcess::nullDevice());
    viewer.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    viewer.start(QStringLiteral("mupdf"), {options.file});
    double shown = -1;
    while (clock.elapsed() < options.timeoutMs && viewer.state() != QProcess::NotRunning) {
        if (DarkPixels(Grab()) > before + 200) {
            shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    Stop(viewer);
    return shown;
}

void PrintRuns(const char* name, const std::vector<double>& runs) {
    std::printf("  %-8s", name);
    for (const double ms : runs) {
        std::printf(" %7.0f", ms);
    }
    std::printf("  ms\n");
}

const char kUsage[] =
    "Usage: startup --file PDF [--runs N] [--program PATH] [--shot PNG]\n"
    "Times second starts of the program to its first painted page with PDF, against mupdf, on a\n"
    "virtual display of its own; --shot keeps the screen of the first timed run.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "startup", kUsage,
                                                            {"--file=", "--runs=", "--program=", "--shot="}, 0, 0);
        exitCode >= 0)
        return exitCode;
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--file") {
            options.file = QFileInfo(value).absoluteFilePath();
        } else if (key == "--runs") {
            options.runs = std::max(1, value.toInt());
        } else if (key == "--program") {
            options.program = QFileInfo(value).absoluteFilePath();
        } else if (key == "--shot") {
            options.shot = value;
        }
    }
    if (options.file.isEmpty() || !QFileInfo(options.file).isFile()) {
        std::fprintf(stderr, "usage: startup --file PDF [--runs N] [--program PATH] [--shot PNG]\n");
        return 2;
    }
    VirtualDisplay display;
    if (!display.Start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", display.Name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);

    Profile profile;
    profile.Prepare();
    // The first start makes the profile; a user meets the second.
    QString trace;
    TimeProgram(options, profile, display.Name(), false, &trace);

    std::vector<double> ours, theirs;
    std::vector<QString> traces(static_cast<size_t>(options.runs));
    for (int run = 0; run < options.runs; ++run) {
        ours.push_back(TimeProgram(options, profile, display.Name(), run == 0, &traces[static_cast<size_t>(run)]));
        theirs.push_back(TimeMupdf(options, profile, display.Name()));
    }
    const double oursMedian = Median(ours), theirsMedian = Median(theirs);
    std::printf("%s\n  exec -> first painted page, median of %d: program %.0f ms, mupdf %.0f ms, ratio %.2f\n",
                qPrintable(QFileInfo(options.file).fileName()), options.runs, oursMedian, theirsMedian,
                theirsMedian > 0 ? oursMedian / theirsMedian : -1.0);
    PrintRuns("program", ours);
    PrintRuns("mupdf", theirs);
    // The steps of the median run show where its time went.
    const auto median = std::find(ours.begin(), ours.end(), oursMedian);
    if (median != ours.end()) {
        std::printf("  median run: %s\n", qPrintable(traces[static_cast<size_t>(median - ours.begin())]));
    }
    return std::any_of(ours.begin(), ours.end(), [](double ms) { return ms < 0; }) ? 1 : 0;
}
