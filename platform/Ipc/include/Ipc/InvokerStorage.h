#pragma once

#include <Ipc/Task.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Zarvel::UniqueIPC {

namespace details {

// Reads one argument value; throws std::invalid_argument or std::out_of_range with the
// reading error's text when a bool value is no number or beyond int.
void ReadArg(const std::string& value, std::string& out);
void ReadArg(const std::string& value, QString& out);
void ReadArg(const std::string& value, bool& out);

// Logs that the invoker `function` was not called, naming the reading error only.
void ReportReadFailure(const std::string& function, const char* error);

template <class T>
struct NotDeduced {
    using type = T;
};

// Calls `handler` with the task's values read as `Params`; nothing when a value cannot be read.
// A count other than the parameters' gives every parameter its default value.
template <class... Params, class Handler, std::size_t... I>
std::optional<bool> CallWithValues(const std::string& function, const std::vector<std::string>& values,
                                   Handler&& handler, std::index_sequence<I...>) {
    std::tuple<std::decay_t<Params>...> arguments{};
    if (values.size() == sizeof...(Params)) {
        try {
            (ReadArg(values[I], std::get<I>(arguments)), ...);
        } catch (const std::exception& error) {
            ReportReadFailure(function, error.what());
            return std::nullopt;
        }
    }
    return std::apply(handler, std::move(arguments));
}

// Splits off a leading `const Task&` parameter, through which a handler sees the sender.
template <class... Params>
struct Binder {
    template <class Handler>
    static std::optional<bool> Call(const Task& task, Handler&& handler) {
        return CallWithValues<Params...>(task.GetFunctionName(), task.GetArgValues(), handler,
                                         std::index_sequence_for<Params...>{});
    }
};

template <class... Rest>
struct Binder<const Task&, Rest...> {
    template <class Handler>
    static std::optional<bool> Call(const Task& task, Handler&& handler) {
        return Binder<Rest...>::Call(task, [&](auto&&... values) {
            return handler(task, std::forward<decltype(values)>(values)...);
        });
    }
};

}  // namespace details

// The functions that a peer's tasks may call, each under an API version and a function name.
// Handlers take std::string, QString and bool parameters, optionally after a leading
// `const Task&`, and return bool. They run on the peer's reader thread.
class InvokerStorage {
public:
    // The handler's result, or nothing when it was not called.
    using Invoker = std::function<std::optional<bool>(const Task&)>;

    InvokerStorage();
    ~InvokerStorage();
    InvokerStorage(const InvokerStorage&) = delete;
    InvokerStorage& operator=(const InvokerStorage&) = delete;

    // A fresh random identifier (RFC 4122 version 4 text).
    static std::string generateUUID();

    // Registers `method` of `object` (which must outlive the registration); returns its identifier.
    template <class Object, class... Params>
    std::string RegisterInvoker(const ApiVersion& version, const std::string& name, Object* object,
                                bool (Object::*method)(Params...)) {
        return Register(version, name, [object, method](const Task& task) {
            return details::Binder<Params...>::Call(
                task, [&](auto&&... values) { return (object->*method)(std::forward<decltype(values)>(values)...); });
        });
    }

    // The same for a function object with the given parameters.
    template <class... Params>
    std::string RegisterFunction(const ApiVersion& version, const std::string& name,
                                 typename details::NotDeduced<std::function<bool(Params...)>>::type function) {
        return Register(version, name, [function = std::move(function)](const Task& task) {
            return details::Binder<Params...>::Call(task, function);
        });
    }

    // A later registration under the same version and name replaces the earlier one.
    std::string Register(const ApiVersion& version, const std::string& name, Invoker invoker);

    // Calls the invoker that the task names under its version; nothing when there is none or
    // it was not called.
    std::optional<bool> Invoke(const Task& task) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::UniqueIPC
