#pragma once

#include <Facetta/AbstractConverter.h>

#include <functional>
#include <vector>

namespace Zarvel::Test {

// A converter that records its tasks and does what the test scripts. Tests make it report by
// emitting its signals themselves.
class ScriptedConverter : public PDF::Converter::AbstractConverter {
public:
    explicit ScriptedConverter(std::map<QString, QStringList> supported = {}) : formats(std::move(supported)) {}

    bool ConvertFile(const Task& task) override {
        tasks.push_back(task);
        if (onConvert)
            onConvert(task);
        return accept;
    }
    bool CancelConvertation() override {
        ++cancels;
        return true;
    }
    std::map<QString, QStringList> GetSupportedFormats() const override { return formats; }
    bool DoesServiceAvailable() override { return available; }

    std::map<QString, QStringList> formats;
    std::vector<Task> tasks;
    // Runs inside ConvertFile, before it answers accept.
    std::function<void(const Task&)> onConvert;
    bool accept = true;
    bool available = true;
    int cancels = 0;
};

}  // namespace Zarvel::Test
