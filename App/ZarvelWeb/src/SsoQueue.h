/*
 * Turns a table of routes into the request and reply hooks of a sign-on client. For a request, the
 * route gives the method and path and decides whether the known session is dropped or carried; for
 * a failed reply, it gives the action that observers are told. A derived client supplies the table
 * and handles success, calling NotifyProfile or NotifyTokens where they fit. The session id taken
 * from a profile is kept here and used by later requests.
 */
#pragma once

// What both versions of the sign-on client share: the route table with its session rule,
// the failure rule and the reading of tokens and profiles.

#include "ClientCommon.h"

#include <ZarvelWeb/JWTValidator.h>
#include <ZarvelWeb/SsoV2.h>

#include <Foundation/Clock.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Zarvel::App::Web::Detail {

template <class Action>
struct SsoRoute {
    Action action;
    // What observers are told; several rows may share one value.
    ISsoObserver::Action reported;
    Request::Method method;
    const char* path;
    bool startsSession;  // sent without the known session, which it drops
};

template <class Action, std::size_t N>
class SsoQueue : public RequestsQueue<Action, ISsoObserver>, public JWTValidatorWrapper<ISsoObserver> {
public:
    // The table is kept by reference and not copied, so it must outlive the queue; a constant at
    // namespace scope does.
    SsoQueue(const std::string& baseUrl, const SsoRoute<Action> (&routes)[N],
             const std::shared_ptr<Time::ISystemClock>& clock)
        : RequestsQueue<Action, ISsoObserver>(baseUrl),
          JWTValidatorWrapper<ISsoObserver>(this, clock),
          routes(routes) {}

    // An action without a row gets the first row.
    const SsoRoute<Action>& RouteOf(Action action) const { return FindRow(routes, action); }

protected:
    Endpoint GetEndpoint(Action action) override { return {RouteOf(action).method, RouteOf(action).path}; }

    void PrepareRequest(RequestManager& manager, Action action, std::string& url, Core::DataStore&,
                        std::vector<Request::Parameter>& parameters) override {
        ApplySessionRule(RouteOf(action).startsSession, manager, url, sessionId, parameters);
    }

    void OnError(std::uint64_t id, Action action, const Reply& reply, const Core::DataStore& data) override {
        const SsoRoute<Action>& route = RouteOf(action);
        // The base class depends on a template parameter, so its members are found only through
        // this.
        this->ReportError(id, route.path, reply, data, [&](const std::string& message, const ErrorInfo& error) {
            // A registration answered with 400 is reported as rejected, with the message text.
            // Other failures, including a registration answered with 500, go to OnActionFailed.
            if (route.reported == ISsoObserver::Action::Register && reply.statusCode == 400) {
                this->Notify(&ISsoObserver::OnRegistrationRejected, id, message);
            } else {
                this->Notify(&ISsoObserver::OnActionFailed, id, route.reported, error);
            }
        });
    }

    void NotifyTokens(std::uint64_t id, const Core::DataStore& data, bool refreshed) {
        // Both callbacks must keep the same signature, or the choice between them would not
        // compile.
        this->Notify(refreshed ? &ISsoObserver::OnTokensRefreshed : &ISsoObserver::OnTokensReceived, id,
                     ReadStringMember(data, "token"), ReadStringMember(data, "refresh_token"));
    }

    // The profile with the session cookie the jar holds for the action's URL.
    void NotifyProfile(std::uint64_t id, Action action, const Core::DataStore& data) {
        const SsoRoute<Action>& route = RouteOf(action);
        // The jar is asked with the same URL the request used, so cookies limited to that path are
        // found too.
        const UserInfo info = ParseUserInfo(data, this->requestManager.GetCookies(this->baseUrl + route.path));
        // Stored before observers are told, so a request made from their callback can already
        // carry the session.
        KeepSession(sessionId, info.sessionId);
        this->Notify(&ISsoObserver::OnProfileReceived, id, route.reported, info);
    }

    // Empty until a profile brings a session, and emptied again by a route that starts one.
    std::string sessionId;

private:
    const SsoRoute<Action> (&routes)[N];
};

// Email and password are sent even when empty; country and language are left out then.
inline Core::DataStore AccountBody(const std::string& email, const std::string& password,
                                   const std::string& country, const std::string& language) {
    return MakeBody({{"email", email}, {"password", password}, {"country", country, true}, {"language", language, true}});
}

// With just a code given, the body holds "provider" and "code".
inline Core::DataStore SocialBody(const std::string& provider, const std::string& code,
                                  const std::string& accessToken) {
    return MakeBody({{"provider", provider}, {"code", code, true}, {"accessToken", accessToken, true}});
}

// No member is optional here, so an empty one is sent as an empty string.
inline Core::DataStore PasswordResetBody(const std::string& email, const std::string& token,
                                         const std::string& password) {
    return MakeBody({{"email", email}, {"token", token}, {"password", password}});
}

}  // namespace Zarvel::App::Web::Detail
