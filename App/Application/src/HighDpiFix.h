#pragma once

#include <memory>
#include <string>

namespace Zarvel::App {

// A system library as HighDpiFix uses it.
class ISystemLibrary {
public:
    virtual ~ISystemLibrary() = default;
    virtual bool OpenSystem(const std::string& fileName) = 0;
    virtual void* GetProc(const std::string& name) = 0;
};

// HighDpiFix with the loader given; the loader is released before it returns.
void HighDpiFix(std::unique_ptr<ISystemLibrary> library);

}  // namespace Zarvel::App
