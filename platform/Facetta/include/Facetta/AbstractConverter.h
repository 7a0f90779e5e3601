#pragma once

namespace Zarvel::PDF::Converter {

// The base of every converter. So far it names only why a conversion failed.
class AbstractConverter {
public:
    // Sent with a failed task; 1 to 3 are the connection failures.
    enum ErrorType {
        NoConnection = 1,
        ConnectionLost = 2,
        ConnectionTimeout = 3,
        InvalidSource = 6,  // the source is damaged or encrypted
    };
};

}  // namespace Zarvel::PDF::Converter
