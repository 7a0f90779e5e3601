#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Zarvel::UniqueIPC {

// The version a peer offers or a task and an invoker are made for: four numbers and a label.
class ApiVersion {
public:
    ApiVersion(int first, int second, int third, int fourth, std::string label);

    const std::array<int, 4>& Numbers() const { return numbers_; }
    const std::string& Label() const { return label_; }

    bool operator==(const ApiVersion& other) const;
    bool operator!=(const ApiVersion& other) const { return !(*this == other); }
    bool operator<(const ApiVersion& other) const;

private:
    std::array<int, 4> numbers_;
    std::string label_;
};

namespace TaskDetails {

// What the router does with a task. Other values travel but are not routed.
enum class Type : int {
    Call = 0,         // a call of the addressee's invoker
    TargetCheck = 3,  // asks the router for its members
};

}  // namespace TaskDetails

// One message between peers: who sends it to whom, and which function it calls with which
// arguments. Values are strings; the type names say how the receiver reads them.
class Task {
public:
    Task(TaskDetails::Type type, std::string_view sender, std::string_view addressee, ApiVersion version);

    // The function to call, with one type name and one value per argument.
    void SetFunction(std::string name, std::vector<std::string> typeNames, std::vector<std::string> values);

    TaskDetails::Type GetType() const { return type_; }
    const std::string& GetSender() const { return sender_; }
    const std::string& GetAddressee() const { return addressee_; }
    const ApiVersion& GetApiVersion() const { return version_; }
    const std::string& GetFunctionName() const { return function_; }
    const std::vector<std::string>& GetArgTypes() const { return typeNames_; }
    const std::vector<std::string>& GetArgValues() const { return values_; }

private:
    TaskDetails::Type type_;
    std::string sender_;
    std::string addressee_;
    ApiVersion version_;
    std::string function_;
    std::vector<std::string> typeNames_;
    std::vector<std::string> values_;
};

}  // namespace Zarvel::UniqueIPC
