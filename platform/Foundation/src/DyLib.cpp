/*
 * Loads one shared library at a time and looks up its symbols. Opening closes the previous library
 * first, even if the new one then fails to load, so pointers from GetProc must not be used after
 * another open or a Close.
 */
#include <Foundation/DyLib.h>

#include <glog/logging.h>

#include <dlfcn.h>
#include <unistd.h>

namespace Zarvel::Core {
namespace {

const char* const kSystemFolders[] = {
#ifdef FOLVANE_MULTIARCH
    "/usr/lib/" FOLVANE_MULTIARCH,
    "/lib/" FOLVANE_MULTIARCH,
#endif
    "/usr/lib",
    "/lib",
};

}  // namespace

DyLib::~DyLib() { Close(); }

bool DyLib::Open(const std::string& path) {
    Close();
    if (path.empty()) {
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

bool DyLib::OpenSystem(const std::string& fileName) {
    Close();
    // A slash could lead out of the listed folders, as in "../x.so".
    if (fileName.empty() || fileName.find('/') != std::string::npos) {
        return false;
    }
    for (const char* folder : kSystemFolders) {
        const std::string path = std::string(folder) + "/" + fileName;
        if (::access(path.c_str(), R_OK) == 0 && Open(path)) {
            return true;
        }
    }
    return false;
}

void DyLib::Close() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

void DyLib::Warn(const std::string& message) { LOG(WARNING) << message; }

void* DyLib::GetProc(const std::string& name) const {
    return handle_ ? ::dlsym(handle_, name.c_str()) : nullptr;
}

}  // namespace Zarvel::Core
