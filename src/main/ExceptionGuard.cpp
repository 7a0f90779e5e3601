/*
 * Logs exceptions that leave a callable before the caller sees them; types matching neither
 * handler pass through unlogged.
 */
#include "ExceptionGuard.h"

#include <Foundation/Exception.h>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

namespace Zarvel::PDF {

int RunGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const Zarvel::Exception& error) {
        LOG(ERROR) << "A Zarvel::Exception-based exception has been caught: " << boost::diagnostic_information(error);
        // Rethrows the original object; `throw error` would copy only its Zarvel::Exception part.
        throw;
    } catch (const std::exception& error) {
        LOG(ERROR) << "An std::exception-based exception has been caught: " << boost::diagnostic_information(error);
        throw;
    }
}

}  // namespace Zarvel::PDF
