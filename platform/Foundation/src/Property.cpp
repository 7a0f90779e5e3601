/*
 * Turns JSON text into a tree of Property nodes found by child name. The whole text is parsed
 * first, then copied recursively: objects and arrays both become named children and plain values
 * become strings, so the tree does not keep the JSON types.
 */
#include <Foundation/Property.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace Zarvel::Core {

namespace {

Property FromJson(const nlohmann::json& value) {
    Property node;
    if (value.is_object()) {
        for (const auto& [name, member] : value.items()) {
            node.SetChild(name, FromJson(member));
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Elements are named by position: ["a","b"] gives the children "0" and "1".
            node.SetChild(std::to_string(i), FromJson(value[i]));
        }
    } else if (value.is_string()) {
        node.SetString(value.get<std::string>());
    } else if (!value.is_null()) {
        // Numbers and booleans keep their JSON spelling, such as "42" or "true". A null sets
        // nothing, but its node is still added to the parent.
        node.SetString(value.dump());
    }
    return node;
}

}  // namespace

bool Property::HasChild(const std::string& name) const {
    return std::any_of(children_.begin(), children_.end(),
                       [&name](const auto& child) { return child.first == name; });
}

const Property& Property::GetChild(const std::string& name) const {
    for (const auto& child : children_) {
        if (child.first == name) {
            return child.second;
        }
    }
    throw std::out_of_range("No property child named " + name);
}

// Names stay unique: an existing child is replaced where it stands and a new one goes to the end,
// so children keep the order in which their names first came.
Property& Property::SetChild(const std::string& name, Property child) {
    for (auto& existing : children_) {
        if (existing.first == name) {
            existing.second = std::move(child);
            return existing.second;
        }
    }
    children_.emplace_back(name, std::move(child));
    return children_.back().second;
}

bool PropertySerializer::Deserialize(const std::string& text, Property& out, bool strict) {
    // Cleared before parsing, so a failure leaves an empty tree in both modes, whether it is
    // thrown or returned.
    out = Property();
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        if (strict) {
            throw std::runtime_error(std::string("Cannot parse properties: ") + error.what());
        }
        return false;
    }
    out = FromJson(parsed);
    return true;
}

}  // namespace Zarvel::Core
