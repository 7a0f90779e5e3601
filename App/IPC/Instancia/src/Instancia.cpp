#include <Instancia/Instancia.h>

#include <AppUtils/ProductAppID.h>
#include <WinCompat/Registry.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace Zarvel::App {

namespace {

using WinCompat::Registry;

// The user's key, then the machine's in both views; this registry has one machine view, so the
// machine's records are read twice, as on 32-bit Windows.
const QString kRoots[] = {
    QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\%1\\"),
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\%1\\"),
    QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\%1\\"),
};
const QString kUninstall = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
const QString kMakerKey = QStringLiteral("Zarvel");
const QString kMakerPublisher = QStringLiteral("Zarvel");
const std::string kMakerId = "zarvel";
const QString kDateTimeFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

QString Text(const Registry& key, const QString& name) { return key.value(name).toString(); }

Core::Version ReadVersion(const QString& text) {
    Core::Version version = Core::VersionFromString(text.toStdString(), "-.");
    if (version.Get(2) == -1) {
        version.Set(2, 0);
    }
    return version;
}

// Unparsable texts, and times outside the unsigned 32-bit seconds count, give the epoch.
Time::SystemClock::time_point ReadTime(const QString& text) {
    const QDateTime time = QDateTime::fromString(text, kDateTimeFormat);
    const qint64 seconds = time.isValid() ? time.toSecsSinceEpoch() : 0;
    const bool inRange = seconds >= 0 && seconds <= std::numeric_limits<quint32>::max();
    return Time::SystemClock::FromTimeT(inRange ? seconds : 0);
}

// The executable of the uninstall entry of the maker that names the folder `path`.
QString ExecutableFromUninstall(const QString& path) {
    const Registry uninstall(kUninstall);
    for (const QString& entry : uninstall.childGroups()) {
        const Registry key(kUninstall + entry);
        if (!Text(key, QStringLiteral("Publisher")).contains(kMakerPublisher)) {
            continue;
        }
        const QString icon = Text(key, QStringLiteral("DisplayIcon"));
        if (!icon.contains(path)) {
            continue;
        }
        static const QRegularExpression quoted(QStringLiteral("^.*\"(.+)\"+.*$"));
        const QRegularExpressionMatch match = quoted.match(icon);
        const QString file = match.hasMatch() ? match.captured(1) : icon;
        return QFile::exists(file) ? file : QString();
    }
    return {};
}

// The name of the group's IPC subgroup, searched in every root.
QString IpcSubgroup(const QString& group, const QString& dateOfFirstStart) {
    for (const QString& root : kRoots) {
        const QString key = root.arg(kMakerKey + '\\' + group);
        const QStringList children = Registry(key).childGroups();
        for (const QString& child : children) {
            if (children.size() == 1 || group.contains(child)) {
                return child;
            }
            const QString childDate = Text(Registry(key + child), QStringLiteral("DateOfFirstStart"));
            if (!childDate.isEmpty() && childDate == dateOfFirstStart) {
                return child;
            }
        }
    }
    return {};
}

void Fill(const QString& productId, const QString& path, const QString& version, const QString& executable,
          const QString& ipcId, InstalledApplication* record) {
    record->version = ReadVersion(version);
    record->productAppId =
        ProductAppID(kMakerId, productId.toStdString(), record->version, ipcId.toStdString()).GetProductAppID();
    record->exeName = QFileInfo(executable).fileName().toStdString();
    record->mainAppIpcId = ipcId.toStdString();
    record->path = ioPath(path.toStdString());
}

// A group written by a current application: every value present.
bool ReadCurrent(const Registry& group, InstalledApplication* record, QString* dateTime) {
    QString values[6];
    const char* const names[] = {"ProductId", "Path", "VersionByInstaller", "ExePath", "DateTime", "MainAppIpcId"};
    for (int i = 0; i < 6; ++i) {
        values[i] = Text(group, QString::fromLatin1(names[i]));
        if (values[i].isEmpty()) {
            return false;
        }
    }
    const auto& [productId, path, version, exePath, time, ipcId] = values;
    Fill(productId, path, version, exePath, ipcId, record);
    *dateTime = time;
    return true;
}

// A group of an older application, completed from the uninstall entries and the IPC subgroup.
bool ReadOlder(const QString& name, const Registry& group, InstalledApplication* record, QString* dateTime) {
    const QString path = Text(group, QStringLiteral("Path"));
    const QString version = path.isEmpty() ? QString() : Text(group, QStringLiteral("Version"));
    const QString executable = version.isEmpty() ? QString() : ExecutableFromUninstall(path);
    const QString time = executable.isEmpty() ? QString() : Text(group, QStringLiteral("DateTime"));
    if (time.isEmpty()) {
        return false;
    }
    QString productId = name.toLower();
    while (!productId.isEmpty() && productId.back().isDigit()) {
        productId.chop(1);
    }
    if (productId.isEmpty()) {
        return false;
    }
    const QString ipcId = IpcSubgroup(name, Text(group, QStringLiteral("DateOfFirstStart"))).toLower();
    if (ipcId.isEmpty()) {
        return false;
    }
    Fill(productId, path, version, executable, ipcId, record);
    *dateTime = time;
    return true;
}

class InstanciaWin : public virtual IInstancia {
public:
    InstanciaWin() { InstanciaWin::Reload(); }

    void Reload() override {
        applications_.clear();
        for (const QString& root : kRoots) {
            const QString maker = root.arg(kMakerKey);
            for (const QString& name : Registry(maker).childGroups()) {
                const Registry group(maker + name);
                InstalledApplication record;
                QString dateTime;
                const bool current = !Text(group, QStringLiteral("MainAppIpcId")).isEmpty() &&
                                     ReadCurrent(group, &record, &dateTime);
                if (!current && !ReadOlder(name, group, &record, &dateTime)) {
                    continue;
                }
                record.dateTime = ReadTime(dateTime);
                applications_.push_back(std::move(record));
            }
        }
    }

    std::list<InstalledApplication> GetApplications() const override { return applications_; }

    std::list<InstalledApplication> GetApplicationsByIpcId(const std::string& ipcId) const override {
        std::list<InstalledApplication> found;
        for (const InstalledApplication& application : applications_) {
            if (application.mainAppIpcId == ipcId) {
                found.push_back(application);
            }
        }
        return found;
    }

private:
    std::list<InstalledApplication> applications_;
};

}  // namespace

std::unique_ptr<IInstancia> CreateInstancia() { return std::make_unique<InstanciaWin>(); }

}  // namespace Zarvel::App
