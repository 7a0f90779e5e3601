/*
 * Turns tasks and hello messages into length-prefixed JSON frames and reads them back. On the way
 * out an object is built, and Framed dumps it and puts the length in front. On the way in
 * FrameReader cuts payloads from the byte stream, and the Parse functions accept one only with the
 * expected number of keys and the right types. CheckTask holds the limits of a task; ParseTask
 * applies it itself but TaskFrame does not, so a sender calls it first. Bad input gives an empty
 * string or nullopt rather than an exception.
 */
#include "Wire.h"

#include <Ipc/IpcConstants.h>

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>

namespace Zarvel::UniqueIPC::Wire {

namespace {

using nlohmann::json;

constexpr char kType[] = "type";
constexpr char kSender[] = "sender";
constexpr char kAddressee[] = "addressee";
constexpr char kVersion[] = "version";
constexpr char kFunction[] = "function";
constexpr char kArgTypes[] = "argTypes";
constexpr char kArgValues[] = "argValues";
constexpr char kHello[] = "hello";
constexpr char kPeer[] = "peer";
constexpr char kVersions[] = "versions";

std::string Framed(const json& object) {
    std::string payload;
    try {
        payload = object.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        return {};  // a value that is no UTF-8
    }
    // The same limit that FrameReader::Next sets for the receiver, which would answer a longer
    // payload with TooLarge. CheckTask does not ensure it: 16 values of 16 KiB each pass there and
    // come to 256 KiB. It also keeps the cast to 32 bits lossless.
    if (payload.size() > kMaxPayload) {
        return {};
    }
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string frame;
    frame.reserve(4 + payload.size());
    // High byte first: a payload of 258 bytes gets the prefix 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) {
        frame.push_back(static_cast<char>((size >> shift) & 0xff));
    }
    return frame + payload;
}

json VersionJson(const ApiVersion& version) {
    const auto& n = version.Numbers();
    return json::array({n[0], n[1], n[2], n[3], version.Label()});
}

// Decides whether get<int> keeps the value. The unsigned test has to come first, because
// is_number_integer is true for unsigned numbers too: 18446744073709551615 read as int64 would be
// -1 and pass. A number such as 1.0 is a float and is refused.
bool IsInt(const json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number >= INT_MIN && number <= INT_MAX;
    }
    return false;
}

std::optional<ApiVersion> VersionFrom(const json& value) {
    // The size is tested before value[4] is touched, as the const operator[] does not check its
    // index.
    if (!value.is_array() || value.size() != 5 || !value[4].is_string() ||
        value[4].get_ref<const std::string&>().size() > kMaxName) {
        return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) {
        if (!IsInt(value[i])) {
            return std::nullopt;
        }
    }
    return ApiVersion(value[0].get<int>(), value[1].get<int>(), value[2].get<int>(), value[3].get<int>(),
                      value[4].get<std::string>());
}

std::optional<std::vector<std::string>> StringsFrom(const json& value) {
    // Limits only the number of strings; CheckTask limits the length of each argument value later.
    if (!value.is_array() || value.size() > kMaxArguments) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    for (const json& item : value) {
        if (!item.is_string()) {
            return std::nullopt;
        }
        strings.push_back(item.get<std::string>());
    }
    return strings;
}

// Parses without exceptions; bad JSON comes back as a discarded value. The exact key count is what
// refuses extra fields: a caller that finds all its keys among that many knows there is no other.
// Equal keys in the text collapse into one and count once.
std::optional<json> ObjectFrom(const std::string& payload, std::size_t keys) {
    json object = json::parse(payload, nullptr, false);
    if (object.is_discarded() || !object.is_object() || object.size() != keys) {
        return std::nullopt;
    }
    return object;
}

}  // namespace

bool IsValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName) {
        return false;
    }
    // The ranges are spelled out, so the result does not depend on the locale and bytes of 0x80
    // and up are refused. A comma is refused as well, which keeps a comma-separated list of ids
    // unambiguous.
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// A returned value means refusal, so a plain "if (CheckTask(task))" is the failure branch, as in
// ParseTask.
std::optional<std::string> CheckTask(const Task& task) {
    if (!IsValidName(task.GetSender()) || !IsValidName(task.GetAddressee())) {
        return "invalid sender or addressee";
    }
    if (!IsValidName(task.GetFunctionName())) {
        return "invalid function name";
    }
    if (task.GetApiVersion().Label().size() > kMaxName) {
        return "invalid version";
    }
    const auto& types = task.GetArgTypes();
    const auto& values = task.GetArgValues();
    // Once the lengths are equal, the limit on the types below covers the values as well.
    if (types.size() != values.size()) {
        return "type and value lists differ in length";
    }
    if (types.size() > kMaxArguments) {
        return "too many arguments";
    }
    for (const std::string& type : types) {
        if (type != Constants::kStdStringType && type != Constants::kQStringType && type != Constants::kBoolType) {
            return "unknown argument type";
        }
    }
    for (const std::string& value : values) {
        if (value.size() > kMaxValue) {
            return "argument value too long";
        }
    }
    return std::nullopt;
}

std::string TaskFrame(const Task& task) {
    // Has to write exactly the seven keys that ParseTask counts; a field added on one side only
    // makes the reader refuse the task.
    return Framed(json{{kType, static_cast<int>(task.GetType())},
                       {kSender, task.GetSender()},
                       {kAddressee, task.GetAddressee()},
                       {kVersion, VersionJson(task.GetApiVersion())},
                       {kFunction, task.GetFunctionName()},
                       {kArgTypes, task.GetArgTypes()},
                       {kArgValues, task.GetArgValues()}});
}

std::string HelloFrame(const std::string& peerId, const std::vector<ApiVersion>& versions) {
    json offered = json::array();
    for (const ApiVersion& version : versions) {
        offered.push_back(VersionJson(version));
    }
    return Framed(json{{kHello, Constants::kSayHello}, {kPeer, peerId}, {kVersions, offered}});
}

std::string HelloReplyFrame(bool accepted) {
    return Framed(json{{kHello, accepted ? Constants::kHelloSuccessfull : Constants::kHelloFailed}});
}

std::optional<Task> ParseTask(const std::string& payload) {
    const std::optional<json> object = ObjectFrom(payload, 7);
    if (!object) {
        return std::nullopt;
    }
    const json& o = *object;
    // Gives a pointer into the parsed object, or null for a missing key, so the results are good
    // only while object lives.
    const auto field = [&o](const char* key) -> const json* {
        const auto found = o.find(key);
        return found == o.end() ? nullptr : &*found;
    };
    const json* type = field(kType);
    const json* sender = field(kSender);
    const json* addressee = field(kAddressee);
    const json* version = field(kVersion);
    const json* function = field(kFunction);
    const json* types = field(kArgTypes);
    const json* values = field(kArgValues);
    // The null tests stand before the type tests, which dereference the same pointers.
    if (!type || !sender || !addressee || !version || !function || !types || !values || !IsInt(*type) ||
        !sender->is_string() || !addressee->is_string() || !function->is_string()) {
        return std::nullopt;
    }
    const std::optional<ApiVersion> apiVersion = VersionFrom(*version);
    std::optional<std::vector<std::string>> typeNames = StringsFrom(*types);
    std::optional<std::vector<std::string>> argValues = StringsFrom(*values);
    if (!apiVersion || !typeNames || !argValues) {
        return std::nullopt;
    }
    Task task(static_cast<TaskDetails::Type>(type->get<int>()), sender->get_ref<const std::string&>(),
              addressee->get_ref<const std::string&>(), *apiVersion);
    task.SetFunction(function->get<std::string>(), std::move(*typeNames), std::move(*argValues));
    if (CheckTask(task)) {
        return std::nullopt;
    }
    return task;
}

std::optional<std::string> ParseHello(const std::string& payload) {
    const std::optional<json> object = ObjectFrom(payload, 3);
    // A missing key reads as JSON null, which equals no string, so it takes the same way out as a
    // wrong one.
    if (!object || object->value(kHello, json()) != Constants::kSayHello) {
        return std::nullopt;
    }
    const json peer = object->value(kPeer, json());
    const json versions = object->value(kVersions, json());
    if (!peer.is_string() || !IsValidName(peer.get<std::string>()) || !versions.is_array() ||
        versions.size() > kMaxArguments) {
        return std::nullopt;
    }
    // The versions are checked for their form only and then dropped; the caller gets just the peer
    // id.
    for (const json& version : versions) {
        if (!VersionFrom(version)) {
            return std::nullopt;
        }
    }
    return peer.get<std::string>();
}

std::optional<bool> ParseHelloReply(const std::string& payload) {
    const std::optional<json> object = ObjectFrom(payload, 1);
    if (!object) {
        return std::nullopt;
    }
    const json reply = object->value(kHello, json());
    if (reply == Constants::kHelloSuccessfull) {
        return true;
    }
    if (reply == Constants::kHelloFailed) {
        return false;
    }
    return std::nullopt;
}

void FrameReader::Append(const char* data, std::size_t size) { buffer_.append(data, size); }

// One Append may bring several frames or a part of one, so call this until it no longer gives
// Payload. NeedMore leaves the buffer as it is for the next Append, and TooLarge does too, so
// later calls give TooLarge again.
FrameReader::Result FrameReader::Next(std::string& payload) {
    if (buffer_.size() < 4) {
        return Result::NeedMore;
    }
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) {
        // Without the cast a byte such as 0x80 could widen as a negative char and set all the
        // upper bits of the length.
        size = (size << 8) | static_cast<unsigned char>(buffer_[i]);
    }
    // Tested as soon as the four bytes are there, before waiting for the body: 65536 passes, 65537
    // does not. The limit also keeps 4 + size below from wrapping in 32 bits.
    if (size > kMaxPayload) {
        return Result::TooLarge;
    }
    if (buffer_.size() < 4 + size) {
        return Result::NeedMore;
    }
    payload.assign(buffer_, 4, size);
    buffer_.erase(0, 4 + size);
    return Result::Payload;
}

}  // namespace Zarvel::UniqueIPC::Wire
