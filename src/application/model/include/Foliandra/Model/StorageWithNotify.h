#pragma once

#include <QtUtils/QtNotifier.h>

#include <utility>

namespace Zarvel::Util {

// One value and the notifier its owner calls after writing it.
template <typename T, int Count>
class StorageWithNotify;

template <typename T>
class StorageWithNotify<T, 1> : public QtNotifier {
public:
    StorageWithNotify() = default;
    explicit StorageWithNotify(T initial) : value(std::move(initial)) {}

    T value{};
};

}  // namespace Zarvel::Util
