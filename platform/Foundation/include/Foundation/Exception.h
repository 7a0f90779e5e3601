#pragma once

#include <boost/exception/exception.hpp>
#include <boost/exception/info.hpp>
#include <boost/throw_exception.hpp>

#include <exception>
#include <string>

namespace Zarvel {

// The scope markers open where the exception was made (StackDebugInfo::Descr).
using ThrowScopes = boost::error_info<struct ThrowScopesTag, std::string>;

// The foundation's exception: a message, the open scope markers, and with ZARVEL_THROW the
// throw location, all shown by boost::diagnostic_information.
class Exception : public virtual std::exception, public virtual boost::exception {
public:
    explicit Exception(std::string message);
    const char* what() const noexcept override;

private:
    std::string message_;
};

}  // namespace Zarvel

// Throws with the file, line and function of the throw attached.
#define ZARVEL_THROW(exception) BOOST_THROW_EXCEPTION(exception)
