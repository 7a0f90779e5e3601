/*
 * Implements the settings interface over a map in memory, for settings objects that are created
 * without a real store. All setters go through Store and all getters through Read, so types and
 * notifications are handled in one place each. Groups are not stored as such: they exist only
 * through keys that contain "/", and the group methods find them by comparing prefixes.
 */
#include "MemorySettingsManager.h"

#include <algorithm>
#include <map>
#include <variant>

namespace Zarvel::PDF::Settings {

namespace {

class MemorySettingsManager : public App::ISettingsManager {
public:
    // Adding the same observer twice has no further effect, so it gets one call for each change.
    void RegisterObserver(App::ISettingsManagerObserver* observer) override {
        if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
            observers_.push_back(observer);
        }
    }
    void UnregisterObserver(App::ISettingsManagerObserver* observer) override {
        observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                         observers_.end());
    }

    void SetBool(const std::string& key, bool value) override { Store(key, value); }
    void SetInt(const std::string& key, int value) override { Store(key, value); }
    void SetString(const std::string& key, const std::string& value) override { Store(key, value); }
    void SetByteArray(const std::string& key, const ByteArray& value) override { Store(key, value); }
    void SetInt64(const std::string& key, std::int64_t value) override { Store(key, value); }
    void SetDouble(const std::string& key, double value) override { Store(key, value); }

    bool GetBool(const std::string& key, bool defaultValue) const override {
        return Read(key, defaultValue);
    }
    int GetInt(const std::string& key, int defaultValue) const override {
        return Read(key, defaultValue);
    }
    std::string GetString(const std::string& key, const std::string& defaultValue) const override {
        return Read(key, defaultValue);
    }
    ByteArray GetByteArray(const std::string& key, const ByteArray& defaultValue) const override {
        return Read(key, defaultValue);
    }
    std::int64_t GetInt64(const std::string& key, std::int64_t defaultValue) const override {
        return Read(key, defaultValue);
    }
    double GetDouble(const std::string& key, double defaultValue) const override {
        return Read(key, defaultValue);
    }

    bool Contains(const std::string& key) const override { return values_.count(key) > 0; }

    // Removes the key and everything below it: "a" takes "a" and "a/b" along, but not "ab".
    // Observers get one call with the given key, even when nothing was removed.
    void Remove(const std::string& key) override {
        const std::string prefix = key + "/";
        for (auto it = values_.begin(); it != values_.end();) {
            // erase returns the next entry, so the loop must not advance again after it.
            it = it->first == key || IsBelow(it->first, prefix) ? values_.erase(it) : std::next(it);
        }
        Notify(key);
    }

    bool ContainsGroup(const std::string& group) const override {
        const std::string prefix = group + "/";
        return std::any_of(values_.begin(), values_.end(),
                           [&](const auto& entry) { return IsBelow(entry.first, prefix); });
    }

    std::vector<std::string> GetGroupKeys(const std::string& group) const override {
        return Children(group, false);
    }
    std::vector<std::string> GetSubgroups(const std::string& group) const override {
        return Children(group, true);
    }

private:
    using Value = std::variant<bool, int, std::string, ByteArray, std::int64_t, double>;

    // The prefix ends in "/", so the group "a" does not match the key "ab" or the key "a" itself.
    static bool IsBelow(const std::string& key, const std::string& prefix) {
        return key.compare(0, prefix.size(), prefix) == 0;
    }

    // Replaces an earlier value of any type. Observers are called after the change, so they read
    // the new value, and also when the value is the same as before.
    template <class T>
    void Store(const std::string& key, const T& value) {
        values_[key] = value;
        Notify(key);
    }

    // The type must match exactly, as nothing is converted: a value stored with SetInt gives the
    // default when read with GetInt64 or GetString.
    template <class T>
    T Read(const std::string& key, const T& defaultValue) const {
        const auto found = values_.find(key);
        if (found == values_.end() || !std::holds_alternative<T>(found->second)) {
            return defaultValue;
        }
        return std::get<T>(found->second);
    }

    // Direct keys (subgroups false) or direct subgroup names (true) of a group; "" is the top.
    std::vector<std::string> Children(const std::string& group, bool subgroups) const {
        const std::string prefix = group.empty() ? std::string() : group + "/";
        std::vector<std::string> names;
        for (const auto& entry : values_) {
            if (!IsBelow(entry.first, prefix)) {
                continue;
            }
            const std::string rest = entry.first.substr(prefix.size());
            const auto slash = rest.find('/');
            // With the keys "a/x", "a/b/y" and "a/b/z", group "a" has the direct key "x" and the
            // subgroup "b".
            if ((slash != std::string::npos) != subgroups) {
                continue;
            }
            const std::string name = subgroups ? rest.substr(0, slash) : rest;
            // Several keys can share a subgroup, which is listed once.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
        return names;
    }

    void Notify(const std::string& key) {
        // Works on a copy, so an observer may register or unregister during the call without
        // upsetting the loop. One that is unregistered meanwhile is still called in this round and
        // must live until it ends.
        for (auto* observer : std::vector<App::ISettingsManagerObserver*>(observers_)) {
            observer->OnSettingChanged(key);
        }
    }

    std::map<std::string, Value> values_;
    // Not owned: an observer must unregister before it is destroyed.
    std::vector<App::ISettingsManagerObserver*> observers_;
};

}  // namespace

// Each call makes a separate store, so two objects created this way share no values.
std::shared_ptr<App::ISettingsManager> CreateMemorySettingsManager() {
    return std::make_shared<MemorySettingsManager>();
}

}  // namespace Zarvel::PDF::Settings
