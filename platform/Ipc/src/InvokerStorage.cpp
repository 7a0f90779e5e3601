/*
 * Keeps handlers in a map keyed by API version and function name, and calls the one that matches a
 * task. Register and Invoke share the map under one mutex, while the ReadArg overloads turn
 * argument text back into typed values.
 */
#include <Ipc/InvokerStorage.h>

#include <glog/logging.h>

#include <QUuid>

#include <map>
#include <mutex>
#include <stdexcept>

namespace Zarvel::UniqueIPC {

namespace details {

void ReadArg(const std::string& value, std::string& out) { out = value; }

void ReadArg(const std::string& value, QString& out) { out = QString::fromStdString(value); }

void ReadArg(const std::string& value, bool& out) {
    // The standard conversion: leading blanks and a sign allowed, anything after the number ignored.
    try {
        // "1" and "-3" give true, "0" and "0abc" give false; "true" does not start with a number,
        // so it throws and leaves out unchanged.
        out = std::stoi(value) != 0;
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

void ReportReadFailure(const std::string& function, const char* error) {
    LOG(WARNING) << "Zarvel::UniqueIPC::InvokerStorage::Invoke: " << function << " not called: " << error;
}

}  // namespace details

struct InvokerStorage::Impl {
    struct Entry {
        std::string identifier;
        Invoker invoker;
    };
    mutable std::mutex mutex;
    std::map<std::pair<ApiVersion, std::string>, Entry> invokers;
};

InvokerStorage::InvokerStorage() : impl_(std::make_unique<Impl>()) {}

InvokerStorage::~InvokerStorage() = default;

std::string InvokerStorage::generateUUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

std::string InvokerStorage::Register(const ApiVersion& version, const std::string& name, Invoker invoker) {
    std::string identifier = generateUUID();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A second registration under the same version and name replaces the handler together with its
    // identifier.
    impl_->invokers.insert_or_assign({version, name}, Impl::Entry{identifier, std::move(invoker)});
    return identifier;
}

std::optional<bool> InvokerStorage::Invoke(const Task& task) const {
    Invoker invoker;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        const auto found = impl_->invokers.find({task.GetApiVersion(), task.GetFunctionName()});
        if (found == impl_->invokers.end()) {
            LOG(WARNING) << "Zarvel::UniqueIPC::InvokerStorage::Invoke: no invoker " << task.GetFunctionName();
            return std::nullopt;
        }
        // The copy keeps the handler usable after the lock is released, even if another thread
        // replaces the map entry while it runs.
        invoker = found->second.invoker;
    }
    // Outside the lock, so that a handler may register or send.
    return invoker(task);
}

}  // namespace Zarvel::UniqueIPC
