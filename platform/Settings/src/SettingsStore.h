#pragma once

#include <Settings/ISettingsManager.h>

#include <Foundation/ioPath.h>

#include <QSettings>
#include <QVariant>

#include <mutex>
#include <optional>

namespace Zarvel::App {

// The INI file behind a settings manager. Values are kept as text (byte arrays as bytes), so
// a value reads back the same whether it was just written or read from the file.
class SettingsStore {
public:
    explicit SettingsStore(const ioPath& iniFile);

    // Stores and syncs at once, then tells the observers outside the lock, so they may use the store.
    void Set(const std::string& key, const QVariant& value);
    void Remove(const std::string& key);
    // The stored value, or nothing when the key is absent.
    std::optional<QVariant> Get(const std::string& key) const;

    bool Contains(const std::string& key) const;
    bool ContainsGroup(const std::string& group) const;
    std::vector<std::string> GetGroupKeys(const std::string& group) const;
    std::vector<std::string> GetSubgroups(const std::string& group) const;

    void RegisterObserver(ISettingsManagerObserver* observer);
    void UnregisterObserver(ISettingsManagerObserver* observer);

    const ioPath& FilePath() const { return file_; }

private:
    void SyncLocked();
    void Notify(const std::string& key);

    const ioPath file_;
    mutable std::mutex mutex_;
    mutable QSettings settings_;
    bool warned_ = false;
    std::vector<ISettingsManagerObserver*> observers_;
};

}  // namespace Zarvel::App
