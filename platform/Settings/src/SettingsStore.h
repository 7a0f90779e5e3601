#pragma once

#include <Settings/ISettingsManager.h>

#include <Foundation/ioPath.h>

#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

namespace Zarvel::App {

// The INI file behind a settings manager. Values are kept as text (byte arrays as bytes), so
// a value reads back the same whether it was just written or read from the file.
//
// Reads come from the values in memory and never wait for the disk; each change goes to the
// file on a thread of the file's own, in the order made. The stores of one file in a process
// share its values and its writer.
class SettingsStore {
public:
    explicit SettingsStore(const ioPath& iniFile);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Stores the value, then tells the observers, so they may use the store.
    void Set(const std::string& key, const QVariant& value);
    void Remove(const std::string& key);
    // The stored value, or nothing when the key is absent.
    std::optional<QVariant> Get(const std::string& key) const;

    bool Contains(const std::string& key) const;
    bool ContainsGroup(const std::string& group) const;
    std::vector<std::string> GetGroupKeys(const std::string& group) const;
    std::vector<std::string> GetSubgroups(const std::string& group) const;

    // Returns once every change made so far has been written to the file (or failed to be).
    void Flush() const;

    void RegisterObserver(ISettingsManagerObserver* observer);
    void UnregisterObserver(ISettingsManagerObserver* observer);

    const ioPath& FilePath() const { return file_; }

private:
    class File;

    void Notify(const std::string& key);

    const ioPath file_;
    const std::shared_ptr<File> shared_;
    std::mutex observersMutex_;
    std::vector<ISettingsManagerObserver*> observers_;
};

}  // namespace Zarvel::App
