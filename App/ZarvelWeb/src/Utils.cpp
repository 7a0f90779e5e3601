/*
 * Turns server replies into plain values and bodies into text for the log. The reply parsers
 * reduce a body to a verdict plus the data or error that goes with it, and ParseErrorInfo and
 * ParseUserInfo then read that part. Absent members become empty strings or fallbacks, and a body
 * that cannot be parsed becomes a failed reply, not an exception.
 */
#include <ZarvelWeb/Utils.h>

#include <Foundation/JsonSerializer.h>

#include <glog/logging.h>

#include <algorithm>
#include <cctype>

namespace Zarvel::App::Web {

using Core::DataStore;
using Core::JsonSerializer;

namespace {

// Lives at namespace scope because ReadStringMember returns a reference, which must not point to a
// temporary.
const std::string kEmpty;
constexpr std::size_t kMaxLoggedBody = 1024;
// Keep new entries in lower case: IsSecretMember lowers the key before comparing, so "accessToken"
// matches "accesstoken".
const char* const kSecretMembers[] = {"token", "refresh_token", "password", "code", "accesstoken"};

bool IsSecretMember(std::string key) {
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(std::begin(kSecretMembers), std::end(kSecretMembers), key) != std::end(kSecretMembers);
}

// Rebuilds the tree with the string values of secret members masked, at every depth.
// {"code":12,"data":{"Token":"abc"}} becomes {"code":12,"data":{"Token":"***"}}: a numeric code is
// kept, so error codes stay readable.
DataStore Redacted(const DataStore& tree) {
    if (tree.GetType() == DataStore::Object) {
        DataStore copy = DataStore::MakeObject();
        for (const auto& [key, value] : tree.Members()) {
            copy.Insert(key, value.GetType() == DataStore::String && IsSecretMember(key) ? DataStore("***")
                                                                                          : Redacted(value));
        }
        return copy;
    }
    if (tree.GetType() == DataStore::Array) {
        DataStore copy{std::vector<DataStore>{}};
        for (const auto& element : tree.ToArray()) {
            copy.Append(Redacted(element));
        }
        return copy;
    }
    return tree;
}

bool IsSuccessStatus(int statusCode) { return statusCode >= 200 && statusCode < 300; }

}  // namespace

// An explicit "success" member outranks the HTTP status: {"success":false,"error":"taken"} fails
// even with status 200. If the matching "data" or "error" is absent, the verdict comes with an
// empty DataStore.
ParsedReply ParseEnvelopeReply(const boost::intrusive_ptr<Core::IDataInput>& body, int statusCode) {
    try {
        DataStore tree = JsonSerializer::Deserialize(body);
        if (const DataStore* success = tree.Find("success")) {
            const bool succeeded = success->ToBool();
            const DataStore* data = tree.Find(succeeded ? "data" : "error");
            return {succeeded, data ? *data : DataStore()};
        }
        // Without an explicit verdict an error status is a failure, not a success.
        return {IsSuccessStatus(statusCode), std::move(tree)};
    } catch (...) {
        return {false, DataStore()};
    }
}

// A "result" wins even when an "error" stands beside it. With neither, the whole tree is returned
// as the error data.
ParsedReply ParseJsonRpcReply(const boost::intrusive_ptr<Core::IDataInput>& body) {
    try {
        DataStore tree = JsonSerializer::Deserialize(body);
        if (const DataStore* result = tree.Find("result")) {
            return {true, *result};
        }
        const DataStore* error = tree.Find("error");
        // The error pointer refers into tree, so tree is moved from only when that pointer is
        // null.
        DataStore data = error ? *error : std::move(tree);
        LOG(WARNING) << LogSafeBody(JsonSerializer::Serialize(data));
        return {false, std::move(data)};
    } catch (...) {
        return {false, DataStore()};
    }
}

// Accepts a bare string, which gets code -1, or an object. Texts are joined with a space after
// each, so {"code":12,"message":"gone"} gives 12 and "gone " with the trailing space, which the
// tests expect. Members that are not strings add nothing.
ServerError ParseErrorInfo(const DataStore& error) {
    if (error.GetType() == DataStore::String) {
        return {-1, error.ToString()};
    }
    ServerError parsed;
    if (error.GetType() == DataStore::Object) {
        if (const DataStore* code = error.Find("code")) {
            parsed.code = static_cast<int>(code->ToInt());
        }
        for (const char* key : {"message", "data"}) {
            if (const DataStore* text = error.Find(key); text && text->GetType() == DataStore::String) {
                parsed.message += text->ToString() + " ";
            }
        }
    }
    if (parsed.message.empty()) {
        parsed.message = "Unknown error";
    }
    return parsed;
}

// Copy the result if it has to outlive tree.
const std::string& ReadStringMember(const DataStore& tree, const char* key) {
    const DataStore* member = tree.Find(key);
    return member && !member->IsEmpty() ? member->ToString() : kEmpty;
}

bool ReadBoolMember(const DataStore& tree, const char* key, bool fallback) {
    const DataStore* member = tree.Find(key);
    return member && !member->IsEmpty() ? member->ToBool() : fallback;
}

std::optional<Request::Parameter> FindSessionCookie(const std::vector<Request::Parameter>& cookies) {
    for (const auto& cookie : cookies) {
        if (cookie.name == "PHPSESSID") {
            return cookie;
        }
    }
    return std::nullopt;
}

// The values are positional and must follow the field order of AliasInfo; two swapped strings
// would still compile.
AliasInfo ParseAlias(const DataStore& alias) {
    return {ReadStringMember(alias, "email"),
            ReadBoolMember(alias, "confirmed", false),
            ReadStringMember(alias, "username"),
            ReadStringMember(alias, "confirmedAt"),
            ReadStringMember(alias, "verificationCodeExpiresAt"),
            ReadStringMember(alias, "verificationCodeSentAt")};
}

UserInfo ParseUserInfo(const DataStore& data, const std::vector<Request::Parameter>& cookies) {
    UserInfo info;
    info.username = ReadStringMember(data, "username");
    info.email = ReadStringMember(data, "email");
    info.createdAt = ReadStringMember(data, "createdAt");
    info.isEmailVerified = ReadBoolMember(data, "isEmailVerified", false);
    info.country = ReadStringMember(data, "country");
    info.language = ReadStringMember(data, "language");
    info.isBlocked = ReadBoolMember(data, "isBlocked", false);
    // The session id comes from the reply's cookies, not its body, and keeps its default when
    // there is no such cookie.
    if (const auto session = FindSessionCookie(cookies)) {
        info.sessionId = session->value;
    }
    if (const DataStore* aliases = data.Find("aliases"); aliases && aliases->GetType() == DataStore::Array) {
        const auto elements = aliases->ToArray();
        info.aliases.reserve(elements.size());
        for (const auto& element : elements) {
            info.aliases.push_back(ParseAlias(element));
        }
    }
    if (const DataStore* profile = data.Find("profile"); profile && profile->GetType() == DataStore::Object) {
        info.profile = {ReadStringMember(*profile, "pictureUrl"), ReadStringMember(*profile, "pictureSource")};
    }
    return info;
}

void MakeBearerHeader(std::vector<Request::Parameter>& parameters, const std::string& token) {
    parameters.push_back({Request::Parameter::Kind::Header, "Authorization", "Bearer " + token});
}

// Redaction comes before the cut, because a shortened body would no longer parse. Text that is not
// JSON is not quoted: "hello" sent as text/html gives (5 bytes that are not JSON, content type
// "text/html").
std::string LogSafeBody(const std::string& body, const std::string& contentType) {
    std::string text;
    try {
        text = JsonSerializer::Serialize(Redacted(JsonSerializer::Deserialize(body)));
    } catch (...) {
        std::string type;
        for (const char c : contentType.substr(0, 100)) {
            // Replaces control and non-ASCII characters, so a header value cannot break the log
            // line.
            type += c >= 0x20 && c < 0x7f ? c : '?';
        }
        return "(" + std::to_string(body.size()) + " bytes that are not JSON, content type \"" + type + "\")";
    }
    if (text.size() > kMaxLoggedBody) {
        text.resize(kMaxLoggedBody);
    }
    return text;
}

}  // namespace Zarvel::App::Web
