#pragma once

namespace Zarvel::PDF {

// What the controllers need of the program's application object.
class IApplication {
public:
    virtual ~IApplication() = default;
    // True once a file-open event reached the open-file callback directly.
    virtual bool IsOpenWithUsed() const = 0;
    virtual void Quit() = 0;
};

}  // namespace Zarvel::PDF
