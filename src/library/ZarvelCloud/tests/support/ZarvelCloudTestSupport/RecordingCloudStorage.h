/*
 * Keeps values by group and key in a public nested map that a test can fill or inspect directly,
 * and logs removals and writes beside it.
 */
#pragma once

#include <Foliandra/Cloud/ICloudInfoStorage.h>

#include <string>
#include <vector>

namespace Zarvel::PDF::Cloud::Testing {

// A record store in memory that counts its writes.
class RecordingCloudStorage : public ICloudInfoStorage {
public:
    AllSettings groups;
    std::vector<std::string> removed;
    int sets = 0;

    bool ContainsGroup(const std::string& group) const override { return groups.count(group) > 0; }
    void RemoveGroup(const std::string& group) override {
        // Logged even when the group does not exist.
        removed.push_back(group);
        groups.erase(group);
    }
    void Set(const std::string& group, const std::string& key, const std::string& value) override {
        // Counts calls, so writing the same value again adds one too.
        ++sets;
        groups[group][key] = value;
    }
    bool Contains(const std::string& group, const std::string& key) override {
        // The group is checked first because indexing a missing one would create it during a
        // lookup.
        return groups.count(group) > 0 && groups[group].count(key) > 0;
    }
    std::string Get(const std::string& group, const std::string& key) override {
        return Contains(group, key) ? groups[group][key] : std::string();
    }
    AllSettings GetAllSettings() override {
        AllSettings all;
        for (const auto& [name, group] : groups) {
            // The group named "com" and groups without keys are left out of the result, though
            // they stay in the store.
            if (name != "com" && !group.empty()) {
                all[name] = group;
            }
        }
        return all;
    }
};

}  // namespace Zarvel::PDF::Cloud::Testing
