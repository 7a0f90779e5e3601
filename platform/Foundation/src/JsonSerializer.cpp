/*
 * Converts between DataStore trees and JSON text by way of the nlohmann library's ordered tree, so
 * members keep their order. Writing builds that tree recursively and dumps it; reading parses the
 * whole text first, then copies it into a DataStore. Failures to read are thrown as Exception.
 */
#include <Foundation/Exception.h>
#include <Foundation/JsonSerializer.h>

#include <nlohmann/json.hpp>

namespace Zarvel::Core {

namespace {

using Json = nlohmann::ordered_json;

// Deeper nesting than any reply needs; it keeps hostile input from exhausting the stack.
constexpr int kMaxDepth = 256;

Json ToJson(const DataStore& tree) {
    switch (tree.GetType()) {
    case DataStore::Object: {
        Json object = Json::object();
        for (const auto& [key, value] : tree.Members()) {
            object[key] = ToJson(value);
        }
        return object;
    }
    case DataStore::Array: {
        Json array = Json::array();
        for (const auto& element : tree.ToArray()) {
            array.push_back(ToJson(element));
        }
        return array;
    }
    case DataStore::Bool:
        return tree.ToBool();
    case DataStore::Int:
        return tree.ToInt();
    case DataStore::Double:
        return tree.ToDouble();
    case DataStore::String:
        return tree.ToString();
    default:
        // An Empty value inside a tree is written as null.
        return nullptr;
    }
}

DataStore FromJson(const Json& value, int depth) {
    // The root has depth 0, so a number inside 256 nested arrays is accepted, and inside 257 it
    // throws.
    if (depth > kMaxDepth) {
        ZARVEL_THROW(Exception("JSON nested too deeply"));
    }
    switch (value.type()) {
    case Json::value_t::object: {
        DataStore object = DataStore::MakeObject();
        for (const auto& [key, member] : value.items()) {
            object.Insert(key, FromJson(member, depth + 1));
        }
        return object;
    }
    case Json::value_t::array: {
        // Starting from an empty array keeps "[]" an array; with no elements, Append would never
        // run to make it one.
        DataStore array{std::vector<DataStore>{}};
        for (const auto& element : value) {
            array.Append(FromJson(element, depth + 1));
        }
        return array;
    }
    case Json::value_t::boolean:
        return DataStore(value.get<bool>());
    case Json::value_t::number_integer:
        return DataStore(value.get<std::int64_t>());
    // The parser gives non-negative integers this type, so a plain 5 arrives here. Values up to
    // 9223372036854775807 stay integers; larger ones become doubles and may lose their last
    // digits.
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return DataStore(static_cast<std::int64_t>(number));
        }
        return DataStore(static_cast<double>(number));
    }
    case Json::value_t::number_float:
        return DataStore(value.get<double>());
    case Json::value_t::string:
        return DataStore(value.get<std::string>());
    // JSON null becomes an Empty value.
    default:
        return DataStore();
    }
}

}  // namespace

void JsonSerializer::Serialize(const DataStore& tree, const boost::intrusive_ptr<IDataOutput>& output) {
    const std::string text = Serialize(tree);
    output->Write(text.data(), text.size());
}

std::string JsonSerializer::Serialize(const DataStore& tree) {
    // At the top level an Empty tree is written as an object, not as the null that ToJson would
    // give.
    if (tree.IsEmpty()) {
        return "{}";
    }
    // The -1 asks for compact output on one line, and false leaves non-ASCII characters unescaped.
    // Invalid UTF-8 in a string is replaced by U+FFFD, where the default handler would throw.
    return ToJson(tree).dump(-1, ' ', false, Json::error_handler_t::replace);
}

DataStore JsonSerializer::Deserialize(const boost::intrusive_ptr<IDataInput>& input) {
    // ReadAll rewinds first, so the whole input is parsed even if part of it was already read.
    return Deserialize(ReadAll(*input));
}

DataStore JsonSerializer::Deserialize(const std::string& text) {
    Json parsed;
    try {
        parsed = Json::parse(text);
    } catch (const Json::parse_error& error) {
        // The reader's own message quotes the input, which may hold secrets.
        ZARVEL_THROW(Exception("Invalid JSON at byte " + std::to_string(error.byte)));
    } catch (const std::exception&) {
        // Other errors also lose their own text, so callers see one exception type and none of the
        // input.
        ZARVEL_THROW(Exception("Invalid JSON"));
    }
    return FromJson(parsed, 0);
}

}  // namespace Zarvel::Core
