/*
 * Sends profile and alias requests with a bearer token and reports their outcomes to
 * IBackendIdObserver. The public operations go through Impl::Call, which checks the token, then
 * leaves it in a member that PrepareRequest turns into a header while RequestsQueue::Send builds
 * the request. The reply comes back on a later turn of the event loop and ends in OnSuccess or
 * OnError.
 */
#include <ZarvelWeb/BackendId.h>
#include <ZarvelWeb/JWTValidator.h>

#include "ClientCommon.h"

#include <Foundation/Clock.h>

namespace Zarvel::App::Web {

using Core::DataStore;
using Action = IBackendIdObserver::Action;
using Method = Request::Method;

namespace {

struct Route {
    Action action;
    Method method;
    const char* path;
};

// LinkAlias and ConfirmAliasRequest post the same body to the same path; the action kept with the
// request tells their outcomes apart.
const Route kRoutes[] = {
    {Action::Profile, Method::Get, "/auth/profile"},
    {Action::LinkAlias, Method::Post, "/auth/profile/create-alias"},
    {Action::ConfirmAliasRequest, Method::Post, "/auth/profile/create-alias"},
    {Action::UnlinkAlias, Method::Post, "/auth/profile/delete-alias"},
};

}  // namespace

// Has to be owned by a shared_ptr, since Send calls shared_from_this. RequestsQueue is the first
// base, so it is already built when `this` goes to the token validator.
struct BackendId::Impl : RequestsQueue<Action, IBackendIdObserver>, JWTValidatorWrapper<IBackendIdObserver> {
    explicit Impl(const std::string& baseUrl)
        : RequestsQueue(baseUrl), JWTValidatorWrapper(this, Time::ClockFactory().GetSystemClock()) {}

    std::uint64_t Call(Action action, const std::string& token, DataStore body) {
        if (!CheckToken(action, token)) {
            return kNotSent;
        }
        // Set before Send, which calls PrepareRequest before it returns. A later call may
        // overwrite it, as the header of this request is made by then.
        this->token = token;
        return Send(action, std::move(body), {});
    }

    Endpoint GetEndpoint(Action action) override {
        const Route& route = Detail::FindRow(kRoutes, action);
        return {route.method, route.path};
    }

    void PrepareRequest(RequestManager&, Action, std::string&, DataStore&,
                        std::vector<Request::Parameter>& parameters) override {
        MakeBearerHeader(parameters, token);
    }

    void OnSuccess(std::uint64_t id, Action action, const DataStore& data) override {
        if (action == Action::Profile) {
            Notify(&IBackendIdObserver::OnProfileReceived, id, ParseUserInfo(data, {}));
        } else {
            Notify(&IBackendIdObserver::OnActionSucceeded, id, action);
        }
    }

    void OnError(std::uint64_t id, Action action, const Reply& reply, const DataStore& data) override {
        // A 401 ends in HandleUnauthorized, so OnActionFailed covers the other failures, including
        // status 0 when no HTTP response arrived.
        ReportError(id, Detail::FindRow(kRoutes, action).path, reply, data,
                    [&](const std::string&, const ErrorInfo& error) {
                        Notify(&IBackendIdObserver::OnActionFailed, id, action, error);
                    });
    }

    std::string token;
};

BackendId::BackendId(const std::string& baseUrl) : impl(std::make_shared<Impl>(baseUrl)) {}

// Replies still under way are dropped, as requesters hold the queue weakly; a reply being handled
// keeps the Impl alive until its handlers return.
BackendId::~BackendId() = default;

std::uint64_t BackendId::ProfileRequest(const std::string& token) {
    return impl->Call(Action::Profile, token, DataStore());
}

std::uint64_t BackendId::LinkAlias(const std::string& email, const std::string& token) {
    return impl->Call(Action::LinkAlias, token, Detail::MakeBody({{"email", email}}));
}

std::uint64_t BackendId::ConfirmAliasRequest(const std::string& email, const std::string& token) {
    return impl->Call(Action::ConfirmAliasRequest, token, Detail::MakeBody({{"email", email}}));
}

std::uint64_t BackendId::UnlinkAlias(const std::string& email, const std::string& token) {
    return impl->Call(Action::UnlinkAlias, token, Detail::MakeBody({{"email", email}}));
}

void BackendId::RegisterObserver(IBackendIdObserver* observer) { impl->RegisterEventHandler(observer); }

void BackendId::UnregisterObserver(IBackendIdObserver* observer) { impl->UnregisterEventHandler(observer); }

}  // namespace Zarvel::App::Web
