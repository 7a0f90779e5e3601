#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Zarvel {

template <class Pointer>
class NotNull;

// A shared pointer that is never empty: making one from an empty pointer throws, so a
// missing collaborator is refused where the wrapper is made. The conversions are implicit so
// that callers pass plain shared pointers.
template <class T>
class NotNull<std::shared_ptr<T>> {
public:
    NotNull(std::shared_ptr<T> pointer) : pointer_(std::move(pointer)) {
        if (!pointer_) {
            throw std::logic_error("NotNull can not initialized by null");
        }
    }

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    NotNull(std::shared_ptr<U> pointer)
        : NotNull(std::shared_ptr<T>(std::move(pointer))) {}

    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    NotNull(const NotNull<std::shared_ptr<U>>& other)
        : pointer_(other.get()) {}

    NotNull(std::nullptr_t) = delete;

    const std::shared_ptr<T>& get() const { return pointer_; }
    T* operator->() const { return pointer_.get(); }
    T& operator*() const { return *pointer_; }
    operator const std::shared_ptr<T>&() const { return pointer_; }

private:
    std::shared_ptr<T> pointer_;
};

}  // namespace Zarvel
