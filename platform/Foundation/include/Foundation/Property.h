#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Zarvel::Core {

// A tree of named values: every node has a text and ordered, named children.
class Property {
public:
    Property() = default;
    explicit Property(std::string text) : text_(std::move(text)) {}

    bool HasChild(const std::string& name) const;
    // Throws std::out_of_range when there is no child of that name.
    const Property& GetChild(const std::string& name) const;
    // Adds a child, or replaces the one of that name; returns it.
    Property& SetChild(const std::string& name, Property child);
    const std::vector<std::pair<std::string, Property>>& Children() const { return children_; }

    // The node's own text; empty for an object or an array.
    const std::string& GetString() const { return text_; }
    void SetString(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
    std::vector<std::pair<std::string, Property>> children_;
};

// Reads a property tree from JSON text. Members become children; array elements become
// children named by their index; a scalar becomes the node's text (numbers and booleans as
// JSON writes them, null as empty text).
class PropertySerializer {
public:
    // False on a parse error, leaving `out` empty; in strict mode the error throws
    // std::runtime_error instead.
    static bool Deserialize(const std::string& text, Property& out, bool strict);
};

}  // namespace Zarvel::Core
