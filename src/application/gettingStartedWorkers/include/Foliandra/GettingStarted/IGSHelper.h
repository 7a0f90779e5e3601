#pragma once

#include <Foundation/ioPath.h>

namespace Zarvel::PDF {

// The getting-started document: whether there is one, where the user's copy lives, and
// copying it there from the program's resources.
class IGSHelper {
public:
    virtual ~IGSHelper() = default;
    virtual bool IsGettingStartedAvailable() const = 0;
    // The folder of the user's copy, ending with "/".
    virtual ioPath GetFolderPath() const = 0;
    virtual ioPath GetPathToFile() const = 0;
    virtual bool DoesFileExistsInDocuments() const = 0;
    // Never overwrites an existing copy; failures are logged.
    virtual void CopyGettingStartedToDocuments() = 0;
};

}  // namespace Zarvel::PDF
