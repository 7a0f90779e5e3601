/*
 * Runs a CUPS daemon of the test's own, whose queues print to PDF files in a temporary folder.
 * Start makes the folder and the configuration, points CUPS_SERVER at the daemon's socket,
 * launches cupsd, waits until it answers and adds the default queue. The queue operations then run
 * the CUPS command-line tools, which find the daemon through that variable, so they need a
 * successful Start. A step of Start that fails leaves its text in the error and returns false; the
 * destructor stops the daemon and removes whatever had been made by then.
 */
#include <TestSupport/CupsPdfQueue.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <cups/cups.h>
#include <errno.h>
#include <optional>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel::Test {

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kLpadmin = "/usr/sbin/lpadmin";
const char* const kLpstat = "/usr/bin/lpstat";
const char* const kCupsdisable = "/usr/sbin/cupsdisable";
const char* const kCupsreject = "/usr/sbin/cupsreject";
const char* const kCancel = "/usr/bin/cancel";
const char* const kBackend = "/usr/lib/cups/backend/cups-pdf";
const char* const kPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const char* const kCupsPdfConfigFolder = "/etc/cups";
// The cups-pdf backend takes its settings from cups-pdf-NAME.conf when the queue's address is
// cups-pdf:/NAME. This prefix must therefore agree with the "folvane-" in the address that
// AddQueue builds.
const char* const kConfigPrefix = "cups-pdf-folvane-";
constexpr int kStartTimeoutMs = 10000;
constexpr int kJobTimeoutMs = 60000;
constexpr int kPollMs = 20;

// The daemon dies with the test process, even when that crashes or is killed on a time-out.
class DaemonProcess : public QProcess {
protected:
    // Runs in the child between fork and exec, and the setting survives the exec. Linux sends the
    // signal when the thread that started the child ends, so Start belongs on a thread that lives
    // as long as the queue.
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGTERM); }
};

bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Compares bytes, not characters: "é" is one character but two bytes in UTF-8. A short write
    // counts as a failure.
    return file.write(text.toUtf8()) == text.toUtf8().size();
}

struct Run {
    // Stays -1 when the program did not start, timed out or crashed, so a check against 0 covers
    // these cases too.
    int exitCode = -1;
    QString output;
};

// Blocks until the tool ends. The tool inherits this process's environment, CUPS_SERVER included,
// and its error texts are merged into the output so that failure messages can quote them.
Run RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("%1 did not finish").arg(program);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

const char* const kFolderPrefix = "/tmp/folvane-cups-";
const char* const kOwnerFile = "owner.pid";

// Queues of earlier test processes that were killed before they could stop theirs: the
// process named in the folder is gone. Their daemons died with them (parent-death signal).
void RemoveStaleQueues() {
    const QDir temp(QStringLiteral("/tmp"));
    const QString prefix = QFileInfo(QLatin1String(kFolderPrefix)).fileName();
    for (const QString& name : temp.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile owner(temp.filePath(name) + QLatin1Char('/') + QLatin1String(kOwnerFile));
        // A folder without a readable owner file is left alone: another process may still be
        // inside MakeFolder, which writes that file last.
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(owner.readAll().trimmed().toLongLong(&ok));
        owner.close();
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
        // it gone; a refusal for lack of rights means that it still runs. Numbers of 0 and below
        // are ruled out first because kill() takes them as process groups.
        if (!ok || pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        QDir(temp.filePath(name)).removeRecursively();
    }
    // cups-pdf files whose output folder is gone.
    const QDir folder(QString::fromLatin1(kCupsPdfConfigFolder));
    for (const QString& name :
         folder.entryList({QStringLiteral("%1*.conf").arg(QLatin1String(kConfigPrefix))}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Reads back the "Out" line that WriteConfiguration writes: "Out
        // /tmp/folvane-cups-AbC123/out" gives the path after its first four characters. As the
        // stale folders were removed above, their configuration files go in the same pass.
        QString out;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Out ")))
                out = line.mid(4).trimmed();
        file.close();
        if (out.isEmpty() || !QFileInfo::exists(out))
            QFile::remove(folder.filePath(name));
    }
}

}  // namespace

class CupsPdfQueue::Impl {
public:
    QString folder;
    QString id;
    // Set before the file is written, so that Stop also removes one that was only partly written.
    QString cupsPdfConfig;
    QString error;
    DaemonProcess daemon;
    // Holds a value from Start, just before the daemon is launched, until Stop; while it does, the
    // whole process prints to this daemon.
    std::optional<PrintServerScope> server;
    // Files that WaitForNewOutput has already returned, whichever queue made them.
    QSet<QString> seenOutput;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(const QString& message) {
        error = message;
        return false;
    }
    QString Path(const QString& relative) const { return folder + QLatin1Char('/') + relative; }
    bool MakeFolder();
    bool WriteConfiguration(bool keepJobHistory);
    bool WaitForScheduler();
    bool AddQueue(const QString& name, const QString& description);
    void Stop();
};

QString CupsPdfQueue::SkipReason() {
    if (geteuid() != 0)
        return QStringLiteral("printing tests run their own CUPS daemon and need root");
    // The kernel lists one loaded profile a line with its mode in brackets. Only enforce mode
    // keeps the daemon out of the /tmp folder; complain mode does not stop the tests, nor does a
    // list that cannot be read.
    QFile profiles(QStringLiteral("/sys/kernel/security/apparmor/profiles"));
    if (profiles.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : profiles.readAll().split('\n'))
            if (line.startsWith(kCupsd) && line.contains("(enforce)"))
                return QStringLiteral("AppArmor confines /usr/sbin/cupsd to the system's folders");
    }
    return {};
}

namespace {
// libcups keeps the server it read first, and its connection, for each thread; Qt's printing
// calls run on the thread that sets the choice.
void ChooseServer() {
    // Without the variable, null puts libcups back on its default server. This has to run after
    // each change of the environment, as libcups does not look at the variable again by itself.
    const QByteArray server = qgetenv("CUPS_SERVER");
    cupsSetServer(server.isEmpty() ? nullptr : server.constData());
}
}  // namespace

PrintServerScope::PrintServerScope(const QString& socket)
    : saved{{"CUPS_SERVER", false, {}}, {"PRINTER", false, {}}, {"LPDEST", false, {}}} {
    // Whether a variable was set is kept apart from its value, because a variable that is set but
    // empty must not come back as unset, or the other way round.
    for (Saved& variable : saved) {
        variable.set = qEnvironmentVariableIsSet(variable.name);
        variable.value = qgetenv(variable.name);
    }
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    // Both variables name a default destination and would win over the one that Start sets with
    // lpadmin -d.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    ChooseServer();
}

PrintServerScope::~PrintServerScope() {
    for (const Saved& variable : saved) {
        if (variable.set)
            qputenv(variable.name, variable.value);
        else
            qunsetenv(variable.name);
    }
    ChooseServer();
}

CupsPdfQueue::CupsPdfQueue() : d(std::make_unique<Impl>()) {}

CupsPdfQueue::~CupsPdfQueue() { d->Stop(); }

const QString& CupsPdfQueue::Error() const { return d->error; }

QString CupsPdfQueue::Folder() const { return d->folder; }

QString CupsPdfQueue::OutputFolder() const { return d->Path(QStringLiteral("out")); }

bool CupsPdfQueue::Impl::MakeFolder() {
    RemoveStaleQueues();
    QByteArray pattern = QByteArray(kFolderPrefix) + "XXXXXX";
    // mkdtemp fills in the six X's in place. On failure the folder member is still empty, so Stop
    // has nothing to remove.
    if (mkdtemp(pattern.data()) == nullptr)
        return Fail(QStringLiteral("cannot make the queue folder"));
    folder = QString::fromLocal8Bit(pattern);
    // The part after the last dash: /tmp/folvane-cups-AbC123 gives "AbC123". It tells this queue's
    // configuration file and address from those of test processes running at the same time.
    id = folder.section(QLatin1Char('-'), -1);
    // Filters run as lp: they must enter the folder, nobody else may.
    const group* lp = getgrnam("lp");
    // Mode 0710 lets the group pass through to a path it knows but not list the folder.
    if (lp == nullptr || chown(pattern.constData(), 0, lp->gr_gid) != 0 || chmod(pattern.constData(), 0710) != 0)
        return Fail(QStringLiteral("cannot give %1 to the group lp").arg(folder));
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "out", "cups-pdf-spool"})
        if (!QDir().mkpath(Path(QLatin1String(sub))))
            return Fail(QStringLiteral("cannot make %1").arg(Path(QLatin1String(sub))));
    // Comes last in the folder's making; RemoveStaleQueues in a later process reads the number to
    // tell whether this one still runs.
    if (!WriteText(Path(QLatin1String(kOwnerFile)), QString::number(getpid())))
        return Fail(QStringLiteral("cannot write %1").arg(Path(QLatin1String(kOwnerFile))));
    return true;
}

bool CupsPdfQueue::Impl::WriteConfiguration(bool keepJobHistory) {
    // Every path lies in the queue's own folder, so the system's CUPS keeps its spool, state and
    // logs to itself.
    const QString files = QStringLiteral(
                              "ServerRoot %1/conf\n"
                              "RequestRoot %1/spool\n"
                              "CacheDir %1/cache\n"
                              "StateDir %1/state\n"
                              "AccessLog %1/log/access_log\n"
                              "ErrorLog %1/log/error_log\n"
                              "PageLog %1/log/page_log\n"
                              "Printcap %1/printcap\n"
                              "SystemGroup root\n")
                              .arg(folder);
    // Listens on a socket file and on no network port, so several test processes can each have a
    // daemon. Without job history the daemon forgets a job once it has ended, and CompletedJobs,
    // which counts that history, cannot be relied on.
    const QString daemonConfig = QStringLiteral(
                                     "Listen %1/cups.sock\n"
                                     "Browsing No\n"
                                     "BrowseLocalProtocols none\n"
                                     "WebInterface No\n"
                                     "DefaultAuthType None\n"
                                     "LogLevel warn\n"
                                     "PreserveJobHistory %2\n"
                                     "<Location />\n"
                                     "  Order allow,deny\n"
                                     "  Allow all\n"
                                     "</Location>\n")
                                     .arg(folder, QLatin1String(keepJobHistory ? "Yes" : "No"));
    cupsPdfConfig = QStringLiteral("%1/%2%3.conf").arg(QLatin1String(kCupsPdfConfigFolder), QLatin1String(kConfigPrefix), id);
    // Named users and the anonymous one get the same output folder, so OutputFiles needs to look
    // in one place only. The "Out " at the start of the first line is what RemoveStaleQueues
    // searches for.
    const QString cupsPdf = QStringLiteral(
                                "Out %1/out\n"
                                "Spool %1/cups-pdf-spool\n"
                                "Log %1/log\n"
                                "AnonDirName %1/out\n"
                                "AnonUser \n"
                                "Grp lp\n"
                                "LogType 1\n")
                                .arg(folder);
    if (!WriteText(Path(QStringLiteral("conf/cups-files.conf")), files) ||
        !WriteText(Path(QStringLiteral("conf/cupsd.conf")), daemonConfig))
        return Fail(QStringLiteral("cannot write the CUPS configuration"));
    if (!WriteText(cupsPdfConfig, cupsPdf))
        return Fail(QStringLiteral("cannot write %1").arg(cupsPdfConfig));
    return true;
}

bool CupsPdfQueue::Impl::WaitForScheduler() {
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (daemon.state() == QProcess::NotRunning)
            return Fail(QStringLiteral("cupsd ended: %1").arg(QString::fromLocal8Bit(daemon.readAll())));
        // The socket file can exist before the daemon answers, so lpstat has to confirm it;
        // looking for the file first saves starting lpstat in vain.
        if (QFileInfo::exists(Path(QStringLiteral("cups.sock"))) &&
            RunTool(QLatin1String(kLpstat), {QStringLiteral("-r")}).output.contains(QLatin1String("scheduler is running")))
            return true;
        QThread::msleep(kPollMs);
    }
    return Fail(QStringLiteral("the CUPS scheduler did not answer within %1 ms").arg(kStartTimeoutMs));
}

bool CupsPdfQueue::Impl::AddQueue(const QString& name, const QString& description) {
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, while before
    // -p it would ask for encryption. Each added queue has the same address and so shares one
    // configuration and output folder.
    QStringList arguments{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                          QStringLiteral("cups-pdf:/folvane-%1").arg(id), QStringLiteral("-P"), QLatin1String(kPpd),
                          QStringLiteral("-o"), QStringLiteral("PageSize=A4")};
    if (!description.isEmpty())
        arguments << QStringLiteral("-D") << description;
    const Run run = RunTool(QLatin1String(kLpadmin), arguments);
    if (run.exitCode != 0)
        return Fail(QStringLiteral("lpadmin -p %1 failed: %2").arg(name, run.output));
    return true;
}

bool CupsPdfQueue::Start(bool keepJobHistory) {
    // Checked before anything is created, so a machine without CUPS gets a message that names the
    // missing file and keeps no leftovers.
    for (const char* tool : {kCupsd, kLpadmin, kLpstat, kBackend, kPpd})
        if (!QFileInfo::exists(QLatin1String(tool)))
            return d->Fail(QStringLiteral("%1 is missing; tools/setup.sh installs cups and printer-driver-cups-pdf")
                               .arg(QLatin1String(tool)));
    if (!d->MakeFolder() || !d->WriteConfiguration(keepJobHistory))
        return false;

    // Must precede the first tool call: lpstat in WaitForScheduler and lpadmin in AddQueue would
    // otherwise ask the system's server. The socket need not exist yet, as only its path is
    // stored.
    d->server.emplace(d->Path(QStringLiteral("cups.sock")));

    d->daemon.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground. Otherwise it would fork away, and the process watched and
    // signalled here would no longer be the daemon.
    d->daemon.start(QLatin1String(kCupsd), {QStringLiteral("-f"), QStringLiteral("-c"), d->Path(QStringLiteral("conf/cupsd.conf")),
                                            QStringLiteral("-s"), d->Path(QStringLiteral("conf/cups-files.conf"))});
    if (!d->daemon.waitForStarted())
        return d->Fail(QStringLiteral("cupsd did not start"));
    if (!d->WaitForScheduler() || !d->AddQueue(QLatin1String(kQueueName), {}))
        return false;
    const Run run = RunTool(QLatin1String(kLpadmin), {QStringLiteral("-d"), QLatin1String(kQueueName)});
    if (run.exitCode != 0)
        return d->Fail(QStringLiteral("lpadmin -d failed: %1").arg(run.output));
    return true;
}

bool CupsPdfQueue::AddQueue(const QString& name, const QString& description) { return d->AddQueue(name, description); }

int CupsPdfQueue::CompletedJobs(const QString& queue) const {
    const Run run = RunTool(QLatin1String(kLpstat), {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), queue});
    // lpstat -o prints one line for each job, so the non-empty lines are the count.
    return static_cast<int>(run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

int CupsPdfQueue::PendingJobs(const QString& queue) const {
    const Run run =
        RunTool(QLatin1String(kLpstat), {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o"), queue});
    return static_cast<int>(run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

QStringList CupsPdfQueue::OutputFiles() const {
    QStringList files;
    for (const QString& name : QDir(OutputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        files << QDir(OutputFolder()).filePath(name);
    return files;
}

// completedBefore is CompletedJobs read before printing: with 2 then, the wait ends once 3 are
// complete and none is pending. Neither test is enough alone: nothing is pending before the job
// arrives, and one job of several can complete early. After the time-out it returns what has
// appeared, perhaps nothing.
QStringList CupsPdfQueue::WaitForNewOutput(int completedBefore, const QString& queue) {
    const QDeadlineTimer deadline(kJobTimeoutMs);
    while (!deadline.hasExpired()) {
        if (PendingJobs(queue) == 0 && CompletedJobs(queue) > completedBefore)
            break;
        QThread::msleep(kPollMs);
    }
    QStringList fresh;
    // The folder is common to the queues, so new files of another queue are returned as well. A
    // file written again under a known name is not new.
    for (const QString& file : OutputFiles())
        if (!d->seenOutput.contains(file)) {
            d->seenOutput.insert(file);
            fresh << file;
        }
    return fresh;
}

// A disabled queue still accepts jobs but holds them, so they count as pending and
// WaitForNewOutput would run to its time-out.
bool CupsPdfQueue::Pause(const QString& queue) {
    return RunTool(QLatin1String(kCupsdisable), {queue}).exitCode == 0;
}

// The reverse of Pause: new jobs are turned away, while those already queued still print.
bool CupsPdfQueue::Refuse(const QString& queue) {
    return RunTool(QLatin1String(kCupsreject), {queue}).exitCode == 0;
}

bool CupsPdfQueue::CancelAll(const QString& queue) {
    return RunTool(QLatin1String(kCancel), {QStringLiteral("-a"), queue}).exitCode == 0;
}

// SIGKILL gives the daemon no chance to finish or tidy up. The folder, the configuration and
// CUPS_SERVER stay, so later calls meet a server that does not answer.
void CupsPdfQueue::KillServer() {
    if (d->daemon.state() == QProcess::NotRunning)
        return;
    kill(static_cast<pid_t>(d->daemon.processId()), SIGKILL);
    // Waiting collects the ended process and brings its state to NotRunning, so Stop sends no
    // signal to a number that may be in use again.
    d->daemon.waitForFinished(5000);
}

void CupsPdfQueue::Impl::Stop() {
    if (daemon.state() != QProcess::NotRunning) {
        // SIGTERM first, so that cupsd can end its own children; SIGKILL follows if it is not gone
        // in five seconds. The files are removed only afterwards, since a running daemon would
        // still write to them.
        kill(static_cast<pid_t>(daemon.processId()), SIGTERM);
        if (!daemon.waitForFinished(5000)) {
            kill(static_cast<pid_t>(daemon.processId()), SIGKILL);
            daemon.waitForFinished(2000);
        }
    }
    if (!cupsPdfConfig.isEmpty())
        QFile::remove(cupsPdfConfig);
    // The check matters: QDir takes an empty path as the current folder, which would then be
    // deleted.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    server.reset();
}

}  // namespace Zarvel::Test
