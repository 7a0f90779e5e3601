/*
 * Reads the expiry out of a token made of three parts separated by dots. Header and payload are
 * decoded from Base64url and must each be a JSON object; the third part is merely counted. A
 * malformed token throws, while a well-formed one without a numeric "exp" gives nullopt.
 */
#include <ZarvelWeb/Jwt.h>

#include <Foundation/DataStore.h>
#include <Foundation/Exception.h>
#include <Foundation/JsonSerializer.h>

#include <QByteArray>

#include <algorithm>
#include <limits>
#include <vector>

namespace Zarvel::App::Web {

namespace {

Core::DataStore DecodePart(const std::string& part, const char* what) {
    // Without the abort flag Qt would skip characters outside the alphabet and decode the rest.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(part), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        ZARVEL_THROW(Exception(std::string("token ") + what + " is not Base64url"));
    }
    Core::DataStore tree = Core::JsonSerializer::Deserialize(decoded.decoded.toStdString());
    if (tree.GetType() != Core::DataStore::Object) {
        ZARVEL_THROW(Exception(std::string("token ") + what + " is not a JSON object"));
    }
    return tree;
}

}  // namespace

std::optional<std::int64_t> ReadTokenExpiry(const std::string& token) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t dot = token.find('.'); dot != std::string::npos; dot = token.find('.', start)) {
        parts.push_back(token.substr(start, dot - start));
        start = dot + 1;
    }
    // The text after the last dot, possibly empty: "a.b." gives three parts, "a.b" gives two and
    // throws.
    parts.push_back(token.substr(start));
    if (parts.size() != 3) {
        ZARVEL_THROW(Exception("token is not three parts separated by dots"));
    }
    // The result is dropped; the call is made for the exception it throws on a bad header.
    DecodePart(parts[0], "header");
    const Core::DataStore payload = DecodePart(parts[1], "payload");
    const Core::DataStore* exp = payload.Find("exp");
    if (!exp || (exp->GetType() != Core::DataStore::Int && exp->GetType() != Core::DataStore::Double)) {
        return std::nullopt;
    }
    // Keeps the seconds small enough to be multiplied by 1000000 within 64 bits, so the bound is
    // 9223372036854 either way.
    constexpr std::int64_t maxSeconds = std::numeric_limits<std::int64_t>::max() / 1000000;
    return std::clamp(exp->ToInt(), -maxSeconds, maxSeconds);
}

}  // namespace Zarvel::App::Web
