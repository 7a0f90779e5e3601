/*
 * Builds the values that peers exchange: a version of four numbers and a label, and a task that
 * joins it to a type, a sender, an addressee and a function call.
 */
#include <Ipc/Task.h>

#include <tuple>

namespace Zarvel::UniqueIPC {

ApiVersion::ApiVersion(int first, int second, int third, int fourth, std::string label)
    : numbers_{first, second, third, fourth}, label_(std::move(label)) {}

bool ApiVersion::operator==(const ApiVersion& other) const {
    return numbers_ == other.numbers_ && label_ == other.label_;
}

bool ApiVersion::operator<(const ApiVersion& other) const {
    // The numbers decide and the label only breaks ties: 1,0,0,0 with "b" sorts before 1,0,0,1
    // with "a".
    return std::tie(numbers_, label_) < std::tie(other.numbers_, other.label_);
}

Task::Task(TaskDetails::Type type, std::string_view sender, std::string_view addressee, ApiVersion version)
    : type_(type), sender_(sender), addressee_(addressee), version_(std::move(version)) {}

// Nothing is checked here: lists of different lengths are kept until Wire::CheckTask refuses them.
void Task::SetFunction(std::string name, std::vector<std::string> typeNames, std::vector<std::string> values) {
    function_ = std::move(name);
    typeNames_ = std::move(typeNames);
    values_ = std::move(values);
}

}  // namespace Zarvel::UniqueIPC
