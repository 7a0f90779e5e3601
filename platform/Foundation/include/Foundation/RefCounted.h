#pragma once

#include <atomic>

namespace Zarvel::Core {

// Base of objects held through boost::intrusive_ptr. The count is atomic, so holders on
// several threads may share one object; the last release deletes it.
class RefCounted {
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    friend void intrusive_ptr_add_ref(const RefCounted* object) noexcept {
        object->references_.fetch_add(1, std::memory_order_relaxed);
    }
    friend void intrusive_ptr_release(const RefCounted* object) noexcept {
        if (object->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete object;
        }
    }

    mutable std::atomic<long> references_{0};
};

}  // namespace Zarvel::Core
