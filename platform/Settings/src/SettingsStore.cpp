#include "SettingsStore.h"

#include <Foundation/PrivateFiles.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>

#include <glog/logging.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace Zarvel::App {

namespace {

using Values = QMap<QString, QVariant>;

// The key as QSettings keeps it: a backslash separates groups as "/" does, on every platform,
// and empty groups (a leading, trailing or doubled separator) are dropped.
QString toKey(const std::string& key) {
    return QString::fromStdString(key)
        .replace(QLatin1Char('\\'), QLatin1Char('/'))
        .split(QLatin1Char('/'), Qt::SkipEmptyParts)
        .join(QLatin1Char('/'));
}

// What a group's keys begin with; the top level (an empty name) has no prefix.
QString groupPrefix(const std::string& group) {
    const QString key = toKey(group);
    return key.isEmpty() ? key : key + QLatin1Char('/');
}

// The names one level below `prefix`: its own keys, or its subgroups, sorted as QSettings
// lists them.
std::vector<std::string> childrenOf(const Values& values, const QString& prefix, bool groups) {
    QStringList names;
    for (auto it = values.lowerBound(prefix); it != values.end() && it.key().startsWith(prefix); ++it) {
        const QStringRef rest = it.key().midRef(prefix.size());
        const int separator = rest.indexOf(QLatin1Char('/'));
        if (groups == (separator >= 0))
            names.push_back((groups ? rest.left(separator) : rest).toString());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names)
        result.push_back(name.toStdString());
    return result;
}

// True when storing `value` would leave the file as it is. A value read back from the file is
// text, so a number or a flag compares by its text; bytes compare as bytes.
bool sameAsStored(const QVariant& stored, const QVariant& value) {
    if (!stored.isValid()) {
        return false;
    }
    if (stored.userType() == value.userType()) {
        return stored == value;
    }
    return stored.userType() == QMetaType::QString && value.userType() != QMetaType::QByteArray &&
           value.canConvert<QString>() && value.toString() == stored.toString();
}

}  // namespace

// The values of one INI file and the thread that writes their changes: a write replaces the
// whole file and waits for the disk, which the thread that changed a value (most often the
// GUI thread) must not.
class SettingsStore::File {
public:
    explicit File(QString path) : path_(std::move(path)) {
        QSettings settings(path_, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        for (const QString& key : settings.allKeys())
            values_.insert(key, settings.value(key));
    }

    // Every change made reaches the file first.
    ~File() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_one();
        if (writer_.joinable())
            writer_.join();
    }

    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The file's values, shared by every store of the file in this process.
    static std::shared_ptr<File> Of(const ioPath& iniFile) {
        static std::mutex mutex;
        static std::map<QString, std::weak_ptr<File>> files;
        const QString path = QFileInfo(QString::fromStdString(iniFile.utf8string())).absoluteFilePath();
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = files.begin(); it != files.end();)
            it = it->second.expired() ? files.erase(it) : std::next(it);
        std::weak_ptr<File>& slot = files[path];
        std::shared_ptr<File> file = slot.lock();
        if (!file) {
            file = std::make_shared<File>(path);
            slot = file;
        }
        return file;
    }

    template <class Reader>
    auto Read(Reader read) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return read(std::as_const(values_));
    }

    void Set(const QString& key, const QVariant& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Storing what is stored already writes nothing (the window's geometry, the recent list
        // saved again at the end).
        if (key.isEmpty() || sameAsStored(values_.value(key), value))
            return;
        values_.insert(key, value);
        QueueLocked({key, value});
    }

    // The key and everything in the group of its name, as QSettings removes them.
    void Remove(const QString& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (key.isEmpty())
            return;  // QSettings would take an empty key for "everything"
        const QString prefix = key + QLatin1Char('/');
        bool removed = values_.remove(key) > 0;
        for (auto it = values_.lowerBound(prefix); it != values_.end() && it.key().startsWith(prefix);) {
            it = values_.erase(it);
            removed = true;
        }
        if (removed)
            QueueLocked({key, std::nullopt});
    }

    void Flush() const {
        std::unique_lock<std::mutex> lock(mutex_);
        written_.wait(lock, [this] { return pending_.empty() && !writing_; });
    }

private:
    using Change = std::pair<QString, std::optional<QVariant>>;

    void QueueLocked(Change change) {
        pending_.push_back(std::move(change));
        if (!writer_.joinable())
            writer_ = std::thread([this] { Write(); });
        changed_.notify_one();
    }

    // The writer's loop: the changes made while a write was under way go in the next one.
    void Write() {
        QSettings settings(path_, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (pending_.empty())
                return;
            const std::vector<Change> changes = std::move(pending_);
            pending_.clear();
            writing_ = true;
            lock.unlock();
            for (const auto& [key, value] : changes) {
                if (value)
                    settings.setValue(key, *value);
                else
                    settings.remove(key);
            }
            Sync(settings);
            lock.lock();
            writing_ = false;
            written_.notify_all();
        }
    }

    void Sync(QSettings& settings) {
        // The settings hold the recent list and other private things.
        Core::MakePrivateFolder(QFileInfo(path_).absolutePath());
        // QSettings replaces the file keeping its permissions, so a file made private before the
        // first write is never readable by others, not even until the chmod below.
        const int created =
            ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (created >= 0)
            ::close(created);
        settings.sync();
        // The write is done: the update QSettings asked of this thread's (absent) event loop is not.
        QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest);
        if (settings.status() == QSettings::NoError) {
            Core::MakePrivateFile(path_);
            warned_ = false;
            return;
        }
        // The value stays in memory, so it still reads back in this run.
        if (!warned_) {
            warned_ = true;
            LOG(WARNING) << "Zarvel::App::SettingsStore::Sync: cannot write the settings file "
                         << path_.toStdString() << "; changes are kept only until the program ends";
        }
    }

    const QString path_;
    mutable std::mutex mutex_;
    mutable std::condition_variable written_;
    std::condition_variable changed_;
    Values values_;
    std::vector<Change> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    bool warned_ = false;  // the writer's own
    std::thread writer_;
};

SettingsStore::SettingsStore(const ioPath& iniFile) : file_(iniFile), shared_(File::Of(iniFile)) {}

SettingsStore::~SettingsStore() = default;

void SettingsStore::Set(const std::string& key, const QVariant& value) {
    shared_->Set(toKey(key), value);
    Notify(key);
}

void SettingsStore::Remove(const std::string& key) {
    shared_->Remove(toKey(key));
    Notify(key);
}

std::optional<QVariant> SettingsStore::Get(const std::string& key) const {
    return shared_->Read([key = toKey(key)](const Values& values) -> std::optional<QVariant> {
        const auto it = values.find(key);
        if (it == values.end() || !it->isValid())
            return std::nullopt;
        return *it;
    });
}

bool SettingsStore::Contains(const std::string& key) const {
    return shared_->Read([key = toKey(key)](const Values& values) { return !key.isEmpty() && values.contains(key); });
}

bool SettingsStore::ContainsGroup(const std::string& group) const {
    const QString prefix = groupPrefix(group);
    return !prefix.isEmpty() && shared_->Read([&prefix](const Values& values) {
        const auto it = values.lowerBound(prefix);
        return it != values.end() && it.key().startsWith(prefix);
    });
}

std::vector<std::string> SettingsStore::GetGroupKeys(const std::string& group) const {
    return shared_->Read([prefix = groupPrefix(group)](const Values& values) { return childrenOf(values, prefix, false); });
}

std::vector<std::string> SettingsStore::GetSubgroups(const std::string& group) const {
    return shared_->Read([prefix = groupPrefix(group)](const Values& values) { return childrenOf(values, prefix, true); });
}

void SettingsStore::Flush() const { shared_->Flush(); }

void SettingsStore::RegisterObserver(ISettingsManagerObserver* observer) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void SettingsStore::UnregisterObserver(ISettingsManagerObserver* observer) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void SettingsStore::Notify(const std::string& key) {
    std::vector<ISettingsManagerObserver*> observers;
    {
        std::lock_guard<std::mutex> lock(observersMutex_);
        observers = observers_;
    }
    for (ISettingsManagerObserver* observer : observers) {
        observer->OnSettingChanged(key);
    }
}

}  // namespace Zarvel::App
