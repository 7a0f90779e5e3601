#pragma once

// Pieces that the account clients share: bodies, the locale split and the session cookie.

#include <ZarvelWeb/RequestManager.h>

#include <Foundation/DataStore.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Zarvel::App::Web::Detail {

// The row of a constant table whose `action` is the given one (the first row if none is).
template <class Row, std::size_t N, class Action>
const Row& FindRow(const Row (&rows)[N], Action action) {
    for (const Row& row : rows) {
        if (row.action == action) {
            return row;
        }
    }
    return rows[0];
}

// An object of string members in the given order; members whose value is empty and marked
// optional are left out.
struct BodyMember {
    const char* key;
    std::string value;
    bool optional = false;
};

inline Core::DataStore MakeBody(std::initializer_list<BodyMember> members) {
    Core::DataStore body;
    for (const auto& member : members) {
        if (!(member.optional && member.value.empty())) {
            body.Insert(member.key, Core::DataStore(member.value));
        }
    }
    return body;
}

struct LocaleParts {
    std::string language;
    std::string country;
};

// "en_US" → en, US; "pt_BR_x" → pt, BR_x; without '_' both are empty.
inline LocaleParts SplitLocale(const std::string& locale) {
    const auto split = locale.find('_');
    if (split == std::string::npos) {
        return {};
    }
    return {locale.substr(0, split), locale.substr(split + 1)};
}

// A request that starts a session drops the known one; any other carries it. The jar can
// hold the session cookie twice (as the server set it and as the clients sent it, on two
// paths), so every copy for the URL goes.
inline void ApplySessionRule(bool startsSession, RequestManager& manager, const std::string& url,
                             std::string& sessionId, std::vector<Request::Parameter>& parameters) {
    if (startsSession) {
        sessionId.clear();
        while (manager.RemoveCookie(url, "PHPSESSID")) {
        }
        return;
    }
    if (!sessionId.empty()) {
        parameters.push_back({Request::Parameter::Kind::Cookie, "PHPSESSID", sessionId});
    }
}

// Remembers the session of a profile reply; an empty one changes nothing.
inline void KeepSession(std::string& sessionId, const std::string& received) {
    if (!received.empty()) {
        sessionId = received;
    }
}

}  // namespace Zarvel::App::Web::Detail
