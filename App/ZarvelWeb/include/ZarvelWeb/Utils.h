#pragma once

#include <ZarvelWeb/Request.h>

#include <Foundation/DataInput.h>
#include <Foundation/DataStore.h>

#include <boost/intrusive_ptr.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Zarvel::App::Web {

// The maker's site, sent as "Referer" by the sign-on clients.
inline constexpr const char* kMakerSiteAddress = "https://www.zarvel.example/";

struct ParsedReply {
    bool success = false;
    Core::DataStore data;  // the payload on success, the error data on failure
};

struct ServerError {
    int code = -1;
    std::string message;
};

struct ErrorInfo {
    int code = 0;  // HTTP status; 0 when no HTTP reply arrived
    std::string message;
    std::string errorName;
};

struct AliasInfo {
    std::string email;
    bool confirmed = false;
    std::string username;
    std::string confirmedAt;
    std::string verificationCodeExpiresAt;
    std::string verificationCodeSentAt;
};

struct UserInfo {
    struct Profile {
        std::string pictureUrl;
        std::string pictureSource;
    };
    std::string username;
    std::string email;
    std::string createdAt;
    bool isEmailVerified = false;
    std::string country;
    std::string language;
    bool isBlocked = false;
    std::string sessionId;
    std::vector<AliasInfo> aliases;
    Profile profile;
};

// {"success":…, "data"|"error":…} replies. Without "success" an object is a success only
// with a 2xx status; otherwise the whole object is the error.
ParsedReply ParseEnvelopeReply(const boost::intrusive_ptr<Core::IDataInput>& body, int statusCode);
ParsedReply ParseJsonRpcReply(const boost::intrusive_ptr<Core::IDataInput>& body);
ServerError ParseErrorInfo(const Core::DataStore& error);
UserInfo ParseUserInfo(const Core::DataStore& data, const std::vector<Request::Parameter>& cookies);
AliasInfo ParseAlias(const Core::DataStore& alias);
std::optional<Request::Parameter> FindSessionCookie(const std::vector<Request::Parameter>& cookies);
const std::string& ReadStringMember(const Core::DataStore& tree, const char* key);
bool ReadBoolMember(const Core::DataStore& tree, const char* key, bool fallback);
void MakeBearerHeader(std::vector<Request::Parameter>& parameters, const std::string& token);

// A reply body fit for a log: JSON of at most 1024 bytes with the texts of members that carry
// secrets replaced by "***". A body that is not JSON may hold anything: only its size and
// content type are given.
std::string LogSafeBody(const std::string& body, const std::string& contentType = {});

}  // namespace Zarvel::App::Web
