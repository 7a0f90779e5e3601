#include <Foundation/WorkFolder.h>

#include <Foundation/AppLocations.h>
#include <Foundation/OwnFolder.h>
#include <Foundation/PrivateFiles.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Zarvel::Core {
namespace {

const QString kWorkFolders = QStringLiteral("folvane-work");

// When the process started, in clock ticks since boot (field 22 of /proc/<pid>/stat); empty
// when there is no such process.
QByteArray StartTime(const QByteArray& pid) {
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it do not.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int kStartTimeAfterName = 19;
    return fields.size() > kStartTimeAfterName ? fields[kStartTimeAfterName] : QByteArray();
}

QString RunName(const QByteArray& pid, const QByteArray& startTime) {
    return QString::fromLatin1(pid + '-' + startTime);
}

// A folder of this user's with no access for others.
bool IsOwnPrivateFolder(const QString& folder) {
    struct stat st {};
    return !folder.isEmpty() && stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// The machine's id, or its host name: what tells this machine's runs from others' in a shared
// home folder.
QString MachineName() {
    const QString id = QString::fromLatin1(QSysInfo::machineUniqueId());
    const QString name = id.isEmpty() ? QSysInfo::machineHostName() : id;
    return name.isEmpty() || name.contains('/') || name.startsWith('.') ? QStringLiteral("local") : name;
}

QString WorkFoldersRoot() {
    const QString cache = QString::fromStdString(AppLocations::GetLocations().GetCacheFolder().utf8string());
    if (!QDir::isAbsolutePath(cache))
        return {};
    const QString root = QDir(cache).filePath(kWorkFolders + '/' + MachineName());
    return MakePrivateFolder(root) && IsOwnPrivateFolder(root) ? root : QString();
}

// Ends this user's processes whose home is `folder` or inside it: what a run that died left at
// work there (every converter program's HOME is its task folder). Each pass kills what it finds;
// the next one sees those gone and what they may have started meanwhile.
void EndProcessesIn(const QString& folder) {
    const QByteArray home = "HOME=" + QFile::encodeName(folder);
    const qint64 self = getpid();
    constexpr int kPasses = 100;
    for (int pass = 0; pass < kPasses; ++pass) {
        bool found = false;
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : pids) {
            bool numeric = false;
            const qint64 pid = name.toLongLong(&numeric);
            struct stat st {};
            const QByteArray proc = "/proc/" + name.toLatin1();
            if (!numeric || pid == self || stat(proc.constData(), &st) != 0 || st.st_uid != geteuid())
                continue;
            QFile variables(QString::fromLatin1(proc + "/environ"));
            if (!variables.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& variable : variables.readAll().split('\0')) {
                if (variable == home || variable.startsWith(home + '/')) {
                    kill(static_cast<pid_t>(pid), SIGKILL);
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            return;
        QThread::msleep(10);
    }
}

}  // namespace

QString PrivateRuntimeFolder() {
    // Without $XDG_RUNTIME_DIR Qt makes a folder in the temporary folder, and at "/" when that
    // is unusable: only a temporary folder that is there may hold it.
    const QString temp = QDir::tempPath();
    if (!IsOwnPrivateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR")) &&
        (!QDir::isAbsolutePath(temp) || !QFileInfo(temp).isDir() || QDir(temp).isRoot())) {
        return {};
    }
    const QString folder = QString::fromStdString(AppLocations::GetLocations().GetRuntimeFolder().utf8string());
    return IsOwnPrivateFolder(folder) ? folder : QString();
}

namespace {

std::mutex runFolderMutex;

// Where this run's folder is, made or not; empty without a usable root.
QString RunFolderPath() {
    // Looked up each time: the runtime folder may come (or go) while the program runs.
    const QString root = WorkFoldersRoot();
    if (root.isEmpty())
        return {};
    const QByteArray pid = QByteArray::number(static_cast<qint64>(getpid()));
    return QDir(root).filePath(RunName(pid, StartTime(pid)));
}

}  // namespace

QString RunWorkFolder() {
    std::lock_guard<std::mutex> lock(runFolderMutex);
    const QString run = RunFolderPath();
    return !run.isEmpty() && MakePrivateFolder(run) ? run : QString();
}

void RemoveRunWorkFolder() {
    std::lock_guard<std::mutex> lock(runFolderMutex);
    const QString run = RunFolderPath();
    if (!run.isEmpty())
        RemoveTree(run);
}

TemporaryFolder::TemporaryFolder(const QString& pattern) {
    QByteArray name = QFile::encodeName(pattern);
    if (name.endsWith("XXXXXX") && mkdtemp(name.data())) {
        path_ = QFile::decodeName(name);
    }
}

TemporaryFolder::~TemporaryFolder() {
    if (!path_.isEmpty()) {
        RemoveTree(path_);
    }
}

QString TemporaryFolder::Release() {
    QString path;
    path.swap(path_);
    return path;
}

std::unique_ptr<TemporaryFolder> MakeWorkFolder(const QString& prefix) {
    const QString run = RunWorkFolder();
    // Without a run folder the pattern names a folder that cannot be made, so the result is
    // invalid rather than a folder somewhere else.
    return std::make_unique<TemporaryFolder>(run.isEmpty() ? QStringLiteral("/nonexistent/%1XXXXXX").arg(prefix)
                                                           : QDir(run).filePath(prefix + QStringLiteral("XXXXXX")));
}

int RemoveDeadRunsWorkFolders() {
    const QString root = WorkFoldersRoot();
    if (root.isEmpty())
        return 0;
    int removed = 0;
    const OwnFolder folders(root);
    for (const OwnFolder::Entry& entry : folders.Entries()) {
        const QString& name = entry.name;
        const int dash = name.indexOf('-');
        const QByteArray pid = name.left(dash).toLatin1();
        const QByteArray started = dash < 0 ? QByteArray() : name.mid(dash + 1).toLatin1();
        const QByteArray now = StartTime(pid);
        if (!now.isEmpty() && now == started)
            continue;
        EndProcessesIn(QDir(root).filePath(name));
        // What a dead run left may hold links anywhere and modes that keep us out: QDir's
        // removal would follow a link to change the mode of its target.
        if (folders.Remove(name))
            ++removed;
    }
    return removed;
}

bool HasRoomFor(const QString& folder, qint64 bytes) {
    // Room for the other files of a task (profiles, temporary files) and for the rest of the system.
    constexpr qint64 kSpare = qint64(64) << 20;
    struct statvfs disk {};
    if (folder.isEmpty() || statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return false;
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    return bytes <= free - kSpare;
}

void MakeTreePrivate(const QString& folder) {
    if (folder.isEmpty())
        return;
    chmod(QFile::encodeName(folder).constData(), 0700);
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray native = QFile::encodeName(it.next());
        struct stat st {};
        if (lstat(native.constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        // Never through a link, even one put in the entry's place since it was looked at.
        fchmodat(AT_FDCWD, native.constData(), S_ISDIR(st.st_mode) ? 0700 : 0600, AT_SYMLINK_NOFOLLOW);
    }
}

void GiveUsualFileMode(const QString& file) {
    // The umask is read from /proc: setting it to read it would race with other threads.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            bool ok = false;
            const uint value = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
            if (ok)
                mask = static_cast<mode_t>(value);
        }
    }
    const QByteArray native = QFile::encodeName(file);
    struct stat st {};
    if (lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
        chmod(native.constData(), 0666 & ~mask);
}

}  // namespace Zarvel::Core
