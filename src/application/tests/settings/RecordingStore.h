/*
 * Wraps a settings store so that a test can tell a skipped write from a repeated one, which the
 * stored value alone cannot show. Setters count under their key and then forward; reads go
 * straight to the wrapped store, so a test can use one object both to count writes and to check
 * what they left.
 */
#pragma once

#include <Settings/ISettingsManager.h>

#include <map>
#include <memory>
#include <string>

namespace Zarvel::Test {

// Passes every call to a real store and counts the writes per key.
class RecordingStore : public App::ISettingsManager {
public:
    // The store must not be null, as the forwarding calls use it unchecked. Ownership is shared
    // with the caller.
    explicit RecordingStore(std::shared_ptr<App::ISettingsManager> store) : store_(std::move(store)) {}

    // Uses find, since operator[] would add an entry and cannot be called in a const method.
    int writes(const std::string& key) const {
        const auto found = writes_.find(key);
        return found == writes_.end() ? 0 : found->second;
    }
    // One key written five times gives 5, just as five keys written once do.
    int totalWrites() const {
        int total = 0;
        for (const auto& entry : writes_) {
            total += entry.second;
        }
        return total;
    }

    void RegisterObserver(App::ISettingsManagerObserver* o) override { store_->RegisterObserver(o); }
    void UnregisterObserver(App::ISettingsManagerObserver* o) override { store_->UnregisterObserver(o); }
    // Counted even when the value is unchanged: setting true twice gives 2.
    void SetBool(const std::string& k, bool v) override { ++writes_[k]; store_->SetBool(k, v); }
    void SetInt(const std::string& k, int v) override { ++writes_[k]; store_->SetInt(k, v); }
    void SetString(const std::string& k, const std::string& v) override { ++writes_[k]; store_->SetString(k, v); }
    void SetByteArray(const std::string& k, const ByteArray& v) override { ++writes_[k]; store_->SetByteArray(k, v); }
    void SetInt64(const std::string& k, std::int64_t v) override { ++writes_[k]; store_->SetInt64(k, v); }
    void SetDouble(const std::string& k, double v) override { ++writes_[k]; store_->SetDouble(k, v); }
    bool GetBool(const std::string& k, bool d) const override { return store_->GetBool(k, d); }
    int GetInt(const std::string& k, int d) const override { return store_->GetInt(k, d); }
    std::string GetString(const std::string& k, const std::string& d) const override { return store_->GetString(k, d); }
    ByteArray GetByteArray(const std::string& k, const ByteArray& d) const override { return store_->GetByteArray(k, d); }
    std::int64_t GetInt64(const std::string& k, std::int64_t d) const override { return store_->GetInt64(k, d); }
    double GetDouble(const std::string& k, double d) const override { return store_->GetDouble(k, d); }
    bool Contains(const std::string& k) const override { return store_->Contains(k); }
    // Removals are forwarded but not counted as writes.
    void Remove(const std::string& k) override { store_->Remove(k); }
    bool ContainsGroup(const std::string& g) const override { return store_->ContainsGroup(g); }
    std::vector<std::string> GetGroupKeys(const std::string& g) const override { return store_->GetGroupKeys(g); }
    std::vector<std::string> GetSubgroups(const std::string& g) const override { return store_->GetSubgroups(g); }

private:
    std::shared_ptr<App::ISettingsManager> store_;
    std::map<std::string, int> writes_;
};

}  // namespace Zarvel::Test
