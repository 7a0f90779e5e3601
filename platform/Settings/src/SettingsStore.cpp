#include "SettingsStore.h"

#include <Foundation/PrivateFiles.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <glog/logging.h>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace Zarvel::App {

namespace {

// A backslash separates groups as "/" does, on every platform.
QString toKey(const std::string& key) {
    return QString::fromStdString(key).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

std::vector<std::string> toStrings(const QStringList& list) {
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(list.size()));
    for (const QString& item : list) {
        result.push_back(item.toStdString());
    }
    return result;
}

// Reads a group's children; an empty name is the top level.
template <class Read>
QStringList inGroup(QSettings& settings, const std::string& group, Read read) {
    settings.beginGroup(toKey(group));
    QStringList result = read(settings);
    settings.endGroup();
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

SettingsStore::SettingsStore(const ioPath& iniFile)
    : file_(iniFile), settings_(QString::fromStdString(iniFile.utf8string()), QSettings::IniFormat) {
    settings_.setIniCodec("UTF-8");
}

void SettingsStore::Set(const std::string& key, const QVariant& value) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every write replaces the whole file and waits for the disk: an unchanged value (the
        // window's geometry, the recent list saved again at the end) costs none.
        if (!sameAsStored(settings_.value(toKey(key)), value)) {
            settings_.setValue(toKey(key), value);
            SyncLocked();
        }
    }
    Notify(key);
}

void SettingsStore::Remove(const std::string& key) {
    if (key.empty()) {
        return;  // QSettings would take an empty key for "everything"
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        settings_.remove(toKey(key));
        SyncLocked();
    }
    Notify(key);
}

std::optional<QVariant> SettingsStore::Get(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    QVariant value = settings_.value(toKey(key));
    if (!value.isValid()) {
        return std::nullopt;
    }
    return value;
}

bool SettingsStore::Contains(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !key.empty() && settings_.contains(toKey(key));
}

bool SettingsStore::ContainsGroup(const std::string& group) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (group.empty()) {
        return false;
    }
    settings_.beginGroup(toKey(group));
    const bool found = !settings_.childKeys().isEmpty() || !settings_.childGroups().isEmpty();
    settings_.endGroup();
    return found;
}

std::vector<std::string> SettingsStore::GetGroupKeys(const std::string& group) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return toStrings(inGroup(settings_, group, [](QSettings& s) { return s.childKeys(); }));
}

std::vector<std::string> SettingsStore::GetSubgroups(const std::string& group) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return toStrings(inGroup(settings_, group, [](QSettings& s) { return s.childGroups(); }));
}

void SettingsStore::RegisterObserver(ISettingsManagerObserver* observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void SettingsStore::UnregisterObserver(ISettingsManagerObserver* observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void SettingsStore::SyncLocked() {
    // The settings hold the recent list and other private things.
    const QString file = settings_.fileName();
    Core::MakePrivateFolder(QFileInfo(file).absolutePath());
    // QSettings replaces the file keeping its permissions, so a file made private before the
    // first write is never readable by others, not even until the chmod below.
    const int created = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (created >= 0)
        ::close(created);
    settings_.sync();
    if (settings_.status() == QSettings::NoError) {
        Core::MakePrivateFile(file);
        warned_ = false;
        return;
    }
    // QSettings keeps the unsaved value in memory, so it still reads back in this run.
    if (!warned_) {
        warned_ = true;
        LOG(WARNING) << "Zarvel::App::SettingsStore::Sync: cannot write the settings file " << file_
                     << "; changes are kept only until the program ends";
    }
}

void SettingsStore::Notify(const std::string& key) {
    std::vector<ISettingsManagerObserver*> observers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        observers = observers_;
    }
    for (ISettingsManagerObserver* observer : observers) {
        observer->OnSettingChanged(key);
    }
}

}  // namespace Zarvel::App
