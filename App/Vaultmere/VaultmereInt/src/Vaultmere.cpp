/*
 * Passes string reads and writes on to two functions found by name in a shared library. The
 * constructor opens the library once, and each call goes through CheckedCall, so a missing export
 * shows at the call and not at construction.
 */
#include <VaultmereInt/Vaultmere.h>

#include <Foundation/Exception.h>

#include <cstring>

namespace Zarvel {

namespace {

// Looks the export up on every call; a missing one throws.
template <class R, class Signature, class... Arguments>
R CheckedCall(Core::DyLib& library, const char* name, Arguments... arguments) {
    void* address = library.GetProc(name);
    if (!address) {
        ZARVEL_THROW(Exception(std::string("Failed to get method ") + name));
    }
    // The cast is unchecked: Signature must match the export's real parameters and result.
    return reinterpret_cast<Signature*>(address)(arguments...);
}

using GetSignature = bool(const char*, char*);
using SetSignature = bool(const char*, const char*);

}  // namespace

std::string Vaultmere::FileName() { return sizeof(void*) == 8 ? "Vaultmere_64.so" : "Vaultmere.so"; }

Vaultmere::Vaultmere(const ioPath& directory) {
    const std::string folder = directory.utf8string();
    if (folder.empty() || folder.front() != '/' || !library.Open((directory / FileName()).utf8string())) {
        ZARVEL_THROW(Exception("Failed to locate Vaultmere.dll"));
    }
}

bool Vaultmere::GetSecureString(const std::string& key, std::string& value) {
    char buffer[256] = {};
    if (!CheckedCall<bool, GetSignature>(library, "GetSecureString", key.c_str(), static_cast<char*>(buffer))) {
        // The caller's value is left untouched on failure.
        return false;
    }
    // Ends the text within the buffer, so a value has at most 255 characters.
    buffer[255] = '\0';
    value.assign(buffer, strnlen(buffer, sizeof buffer));
    return true;
}

bool Vaultmere::SetSecureString(const std::string& key, const std::string& value) {
    return CheckedCall<bool, SetSignature>(library, "SetSecureString", key.c_str(), value.c_str());
}

std::unique_ptr<IVaultmere> CreateVaultmere(const ioPath& directory, int mode) {
    // Any mode but 1 gives null, which callers must expect; mode 1 can throw instead.
    if (mode != 1) {
        return nullptr;
    }
    return std::make_unique<Vaultmere>(directory);
}

}  // namespace Zarvel
