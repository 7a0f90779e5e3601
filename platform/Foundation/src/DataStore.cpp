/*
 * Holds one JSON-like value, which may be empty, an object, an array, a boolean, an integer, a
 * double or a string. Insert and Append build trees, Find and the two call operators look members
 * up by key, and the To... methods convert the value. A conversion that does not fit gives a
 * neutral result instead of an error. Objects keep their members in insertion order and are
 * searched from the front.
 */
#include <Foundation/DataStore.h>

#include <cmath>
#include <limits>

namespace Zarvel::Core {

namespace {

// The accessors that return references hand these out when the value has another type, so the
// reference stays valid.
const std::string kNoText;
const std::vector<DataStore::Member> kNoMembers;

// Converting a NaN or an out-of-range double to an integer is undefined behaviour, so those cases
// are settled before the cast. The cast drops the fraction: 3.9 gives 3 and -3.9 gives -3.
std::int64_t Truncate(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // Strictly less, because -2^63 itself fits in the result type.
    if (value < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

DataStore DataStore::MakeObject() {
    DataStore object;
    // Makes the value an object with no members, which GetType tells apart from Empty.
    object.value_ = Members_{};
    return object;
}

int DataStore::GetType() const {
    // The numbers are positions in the variant's list of types; reordering that list means
    // changing these cases too.
    switch (value_.index()) {
    case 1:
        return Object;
    case 2:
        return Array;
    case 3:
        return Bool;
    case 4:
        return Int;
    case 5:
        return Double;
    case 6:
        return String;
    default:
        return Empty;
    }
}

// A value that is not an object is discarded and becomes one. An existing key keeps its place and
// gets the new value; a new key goes to the end, which may move the members and invalidate
// pointers that Find returned.
void DataStore::Insert(const std::string& key, DataStore&& value) {
    if (!std::holds_alternative<Members_>(value_)) {
        value_ = Members_{};
    }
    auto& members = std::get<Members_>(value_).list;
    for (auto& member : members) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    members.emplace_back(key, std::move(value));
}

const DataStore* DataStore::Find(const std::string& key) const {
    if (const auto* members = std::get_if<Members_>(&value_)) {
        for (const auto& member : members->list) {
            if (member.first == key) {
                return &member.second;
            }
        }
    }
    return nullptr;
}

DataStore* DataStore::Find(const std::string& key) {
    // The object is not const here, so removing the const added for the shared search is
    // legitimate.
    return const_cast<DataStore*>(static_cast<const DataStore&>(*this).Find(key));
}

std::string DataStore::operator()(const std::string& key, const std::string& fallback) const {
    const DataStore* member = Find(key);
    // There is no conversion: a member holding the number 5 gives the fallback, not "5".
    return member && member->GetType() == String ? member->ToString() : fallback;
}

std::int64_t DataStore::operator()(const std::string& key, std::int64_t fallback) const {
    const DataStore* member = Find(key);
    // A double is accepted and truncated, while a boolean or a string gives the fallback.
    if (!member || (member->GetType() != Int && member->GetType() != Double)) {
        return fallback;
    }
    return member->ToInt();
}

bool DataStore::ToBool() const {
    if (const auto* flag = std::get_if<bool>(&value_)) {
        return *flag;
    }
    if (const auto* number = std::get_if<std::int64_t>(&value_)) {
        return *number != 0;
    }
    if (const auto* number = std::get_if<double>(&value_)) {
        return *number != 0.0;
    }
    if (const auto* text = std::get_if<std::string>(&value_)) {
        // Only this exact spelling counts, so "1" and "TRUE" are false.
        return *text == "true";
    }
    return false;
}

std::int64_t DataStore::ToInt() const {
    if (const auto* number = std::get_if<std::int64_t>(&value_)) {
        return *number;
    }
    if (const auto* number = std::get_if<double>(&value_)) {
        return Truncate(*number);
    }
    if (const auto* flag = std::get_if<bool>(&value_)) {
        return *flag ? 1 : 0;
    }
    return 0;
}

double DataStore::ToDouble() const {
    if (const auto* number = std::get_if<double>(&value_)) {
        return *number;
    }
    if (const auto* number = std::get_if<std::int64_t>(&value_)) {
        return static_cast<double>(*number);
    }
    // Booleans and strings go through ToBool, so the string "true" gives 1.0 here although ToInt
    // gives 0 for it.
    return ToBool() ? 1.0 : 0.0;
}

const std::string& DataStore::ToString() const {
    const auto* text = std::get_if<std::string>(&value_);
    return text ? *text : kNoText;
}

// Returns a copy, so changing the result leaves this value alone.
std::vector<DataStore> DataStore::ToArray() const {
    const auto* elements = std::get_if<std::vector<DataStore>>(&value_);
    return elements ? *elements : std::vector<DataStore>{};
}

const std::vector<DataStore::Member>& DataStore::Members() const {
    const auto* members = std::get_if<Members_>(&value_);
    return members ? members->list : kNoMembers;
}

// Like Insert, this replaces a value of another type, here with an empty array, before adding.
void DataStore::Append(DataStore&& element) {
    if (!std::holds_alternative<std::vector<DataStore>>(value_)) {
        value_ = std::vector<DataStore>{};
    }
    std::get<std::vector<DataStore>>(value_).push_back(std::move(element));
}

// Later elements move down by one; an index past the end, or a value that is not an array, changes
// nothing.
void DataStore::Remove(std::size_t index) {
    if (auto* elements = std::get_if<std::vector<DataStore>>(&value_); elements && index < elements->size()) {
        elements->erase(elements->begin() + static_cast<std::ptrdiff_t>(index));
    }
}

}  // namespace Zarvel::Core
