/*
 * Lists, creates and deletes registry entries over JSON-RPC and passes the results to observers.
 * The public methods all go through Impl::Call, which checks the token, stores it, fills the
 * parameters and sends the envelope. The overrides then supply the endpoint, the method name and
 * the bearer header for the request, and turn the reply into a notification. Token and parameters
 * are members of the one Impl, so Call has to set both before it sends.
 */
#include <ZarvelWeb/JWTValidator.h>
#include <ZarvelWeb/JsonRPC.h>
#include <ZarvelWeb/Registry.h>

#include "ClientCommon.h"

#include <Foundation/Clock.h>

namespace Zarvel::App::Web {

using Core::DataStore;
using Action = IRegistryObserver::Action;
using Entry = IRegistryObserver::Entry;

namespace {

struct Method {
    Action action;
    const char* name;
};

// FindRow falls back to the first row, so an action added without a row here would go out as
// listEntries.
const Method kMethods[] = {
    {Action::ListEntries, "listEntries"},
    {Action::CreateEntry, "createEntry"},
    {Action::DeleteEntry, "deleteEntry"},
};

// The values are positional, so their order must match that of Entry. An entry without an id gets
// -1.
Entry ParseEntry(const DataStore& tree) {
    return {tree("id", std::int64_t{-1}),       ReadStringMember(tree, "createdAt"),
            ReadStringMember(tree, "deletedAt"), ReadStringMember(tree, "username"),
            ReadStringMember(tree, "category"),  ReadStringMember(tree, "entryKey"),
            ReadStringMember(tree, "value")};
}

}  // namespace

class Registry::Impl : public JsonRPC<Action, IRegistryObserver>, public JWTValidatorWrapper<IRegistryObserver> {
public:
    // JsonRPC is the first base and therefore already constructed when this is handed to the token
    // wrapper.
    explicit Impl(const std::string& url)
        : JsonRPC(url, "2.0"), JWTValidatorWrapper(this, Time::ClockFactory().GetSystemClock()) {}

    // An empty category or key is left out of the parameters. The value is a pointer so that
    // absent and empty differ: null leaves it out, while a pointer to an empty string still sends
    // "value".
    std::uint64_t Call(Action action, const std::string& token, const std::string& category,
                       const std::string& entryKey, const std::string* value) {
        // Comes first, so a refused token leaves the stored token and the parameters untouched.
        if (!CheckToken(action, token)) {
            return kNotSent;
        }
        // PrepareRequest has no token argument and reads it from this member.
        this->token = token;
        if (!category.empty()) {
            params.Insert("category", DataStore(category));
        }
        if (!entryKey.empty()) {
            params.Insert("entryKey", DataStore(entryKey));
        }
        if (value) {
            params.Insert("value", DataStore(*value));
        }
        // The parameters must be complete by now, because the envelope is made here.
        return Send(action, MakeEnvelope(action), {});
    }

protected:
    // The actions share one endpoint; the method name inside the envelope tells them apart.
    Endpoint GetEndpoint(Action) override { return {Request::Method::Post, ""}; }

    std::string GetMethodName(Action action) override { return Detail::FindRow(kMethods, action).name; }

    void PrepareRequest(RequestManager&, Action, std::string&, DataStore&,
                        std::vector<Request::Parameter>& parameters) override {
        MakeBearerHeader(parameters, token);
    }

    // Gives null if the member is missing or has the wrong type. For example, listEntries needs an
    // array under "entries", and deleteEntry needs an object under "entry".
    static const DataStore* Payload(Action action, const DataStore& result) {
        const DataStore* found = result.Find(action == Action::ListEntries ? "entries" : "entry");
        const int wanted = action == Action::ListEntries ? DataStore::Array : DataStore::Object;
        return found && found->GetType() == wanted ? found : nullptr;
    }

    // A success that lacks its payload cannot be reported as one.
    bool HasPayload(Action action, const DataStore& result) override { return Payload(action, result) != nullptr; }

    void OnSuccess(std::uint64_t id, Action action, const DataStore& result) override {
        // Used below without a null check, so this relies on HasPayload having accepted the same
        // result.
        const DataStore* found = Payload(action, result);
        switch (action) {
        case Action::ListEntries: {
            std::vector<Entry> entries;
            // An empty array is a normal result: observers get an empty list.
            for (const auto& element : found->ToArray()) {
                entries.push_back(ParseEntry(element));
            }
            Notify(&IRegistryObserver::OnEntriesReceived, id, entries);
            return;
        }
        case Action::CreateEntry:
            Notify(&IRegistryObserver::OnEntryCreated, id, ParseEntry(*found));
            return;
        case Action::DeleteEntry:
            Notify(&IRegistryObserver::OnEntryDeleted, id, ParseEntry(*found));
            return;
        }
    }

    void OnError(std::uint64_t id, Action action, const Reply& reply, const DataStore& data) override {
        // The callback captures locals by reference, so it may run only during this call. It
        // ignores the message text and passes on the structured error with the action.
        ReportError(id, Detail::FindRow(kMethods, action).name, reply, data,
                    [&](const std::string&, const ErrorInfo& error) {
                        Notify(&IRegistryObserver::OnActionFailed, id, action, error);
                    });
    }

private:
    std::string token;
};

Registry::Registry(const std::string& url) : impl(std::make_shared<Impl>(url)) {}

Registry::~Registry() = default;

std::uint64_t Registry::ListEntries(const std::string& token, const std::string& category,
                                    const std::string& entryKey) {
    return impl->Call(Action::ListEntries, token, category, entryKey, nullptr);
}

std::uint64_t Registry::CreateEntry(const std::string& token, const std::string& category,
                                    const std::string& entryKey, const std::string& value) {
    // The address is passed even for an empty value, so creating an entry sends "value" in every
    // case.
    return impl->Call(Action::CreateEntry, token, category, entryKey, &value);
}

std::uint64_t Registry::RemoveEntry(const std::string& token, const std::string& category,
                                    const std::string& entryKey) {
    // Observers learn of the removal through OnEntryDeleted, which carries the entry found in the
    // reply.
    return impl->Call(Action::DeleteEntry, token, category, entryKey, nullptr);
}

void Registry::RegisterObserver(IRegistryObserver* observer) { impl->RegisterEventHandler(observer); }

void Registry::UnregisterObserver(IRegistryObserver* observer) { impl->UnregisterEventHandler(observer); }

}  // namespace Zarvel::App::Web
