/*
 * Stores the message and attaches the thread's open scope markers at construction, before
 * unwinding pops them.
 */
#include <Foundation/CallStack.h>
#include <Foundation/Exception.h>

#include <utility>

namespace Zarvel {

Exception::Exception(std::string message) : message_(std::move(message)) {
    *this << ThrowScopes(StackDebugInfo::OpenScopes());
}

const char* Exception::what() const noexcept { return message_.c_str(); }

}  // namespace Zarvel
