#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Zarvel::Core {

// A tree value: nothing, an object (members in insertion order), an array, a truth value,
// an integer, a floating-point number or a text.
class DataStore {
public:
    enum Type : int { Object = 0, Array = 1, Bool = 2, Int = 3, Double = 4, String = 5, Empty = -1 };
    using Member = std::pair<std::string, DataStore>;

    DataStore() = default;
    DataStore(bool value) : value_(value) {}
    DataStore(int value) : value_(std::int64_t{value}) {}
    DataStore(std::int64_t value) : value_(value) {}
    DataStore(double value) : value_(value) {}
    DataStore(std::string value) : value_(std::move(value)) {}
    DataStore(const char* value) : value_(std::string(value)) {}
    DataStore(std::vector<DataStore> elements) : value_(std::move(elements)) {}

    static DataStore MakeObject();

    int GetType() const;
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }

    // Sets a member, replacing one of the same key in its place; a value that is not an
    // object becomes an empty object first.
    void Insert(const std::string& key, DataStore&& value);
    const DataStore* Find(const std::string& key) const;
    DataStore* Find(const std::string& key);
    // The member's text or integer; the default when it is absent or of another kind.
    std::string operator()(const std::string& key, const std::string& fallback) const;
    std::int64_t operator()(const std::string& key, std::int64_t fallback) const;

    bool ToBool() const;
    // Integers as they are, numbers truncated toward zero (clamped), truth values 0 or 1.
    std::int64_t ToInt() const;
    double ToDouble() const;
    // The text of a string value; an empty text for every other kind.
    const std::string& ToString() const;
    std::vector<DataStore> ToArray() const;
    const std::vector<Member>& Members() const;

    void Append(DataStore&& element);
    void Remove(std::size_t index);

    bool operator==(const DataStore& other) const { return value_ == other.value_; }
    bool operator!=(const DataStore& other) const { return !(*this == other); }

private:
    struct Members_ {
        std::vector<Member> list;
        bool operator==(const Members_& other) const { return list == other.list; }
    };
    std::variant<std::monostate, Members_, std::vector<DataStore>, bool, std::int64_t, double, std::string>
        value_;
};

}  // namespace Zarvel::Core
