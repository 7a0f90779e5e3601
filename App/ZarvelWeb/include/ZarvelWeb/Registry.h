/*
 * Declares a client that lists, creates and removes registry entries, and the observer that
 * receives them. An entry is addressed by category and key, and each request method takes the
 * token first. The returned number and the callbacks' request id serve to tell calls apart.
 */
#pragma once

#include <ZarvelWeb/RequestsQueue.h>
#include <ZarvelWeb/Utils.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::App::Web {

class IRegistryObserver : public virtual IRequestObserver {
public:
    enum class Action : int { ListEntries = 0, CreateEntry = 1, DeleteEntry = 2 };

    struct Entry {
        // -1 stands until a real id is filled in.
        std::int64_t id = -1;
        std::string createdAt;
        std::string deletedAt;
        std::string username;
        std::string category;
        std::string entryKey;
        std::string value;
    };

    // One call carries a whole list, while OnEntryCreated and OnEntryDeleted carry a single entry.
    virtual void OnEntriesReceived(std::uint64_t requestId, const std::vector<Entry>& entries) = 0;
    virtual void OnEntryCreated(std::uint64_t requestId, const Entry& entry) = 0;
    virtual void OnEntryDeleted(std::uint64_t requestId, const Entry& entry) = 0;
    virtual void OnActionFailed(std::uint64_t requestId, Action action, const ErrorInfo& error) = 0;
    // This and OnTokenInvalid have the form that JWTValidatorWrapper calls: action, then token.
    virtual void OnTokenExpired(Action action, const std::string& token) = 0;
    virtual void OnTokenInvalid(Action action, const std::string& token) = 0;
};

// Client of the per-user registry, a JSON-RPC 2.0 service at one URL.
class Registry {
public:
    explicit Registry(const std::string& url);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    std::uint64_t ListEntries(const std::string& token, const std::string& category, const std::string& entryKey);
    // Four strings in a row: a swapped key and value would still compile.
    std::uint64_t CreateEntry(const std::string& token, const std::string& category, const std::string& entryKey,
                              const std::string& value);
    std::uint64_t RemoveEntry(const std::string& token, const std::string& category, const std::string& entryKey);

    void RegisterObserver(IRegistryObserver* observer);
    void UnregisterObserver(IRegistryObserver* observer);

    class Impl;

private:
    // Shared ownership, yet the deleted copy operations keep two Registry objects from sharing one
    // Impl by copying.
    std::shared_ptr<Impl> impl;
};

}  // namespace Zarvel::App::Web
