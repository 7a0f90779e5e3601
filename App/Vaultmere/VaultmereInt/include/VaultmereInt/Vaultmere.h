#pragma once

#include <Foundation/DyLib.h>
#include <Foundation/ioPath.h>

#include <memory>
#include <string>

namespace Zarvel {

// The binding to the secure-string plug-in.
class IVaultmere {
public:
    virtual ~IVaultmere() = default;
    virtual bool GetSecureString(const std::string& key, std::string& value) = 0;
    virtual bool SetSecureString(const std::string& key, const std::string& value) = 0;
};

// Opens "<directory>/Vaultmere_64.so"; only an absolute directory is tried, never the
// loader's search path. Throws Zarvel::Exception "Failed to locate Vaultmere.dll" when the
// library cannot be opened, and "Failed to get method <name>" when a call finds no export.
class Vaultmere : public IVaultmere {
public:
    explicit Vaultmere(const ioPath& directory);

    bool GetSecureString(const std::string& key, std::string& value) override;
    bool SetSecureString(const std::string& key, const std::string& value) override;

    static std::string FileName();

private:
    Core::DyLib library;
};

std::unique_ptr<IVaultmere> CreateVaultmere(const ioPath& directory, int mode);

}  // namespace Zarvel
