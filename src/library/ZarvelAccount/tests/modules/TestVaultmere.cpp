// Stand-ins for the secure-string plug-in, one per defect, each built as its own
// "Vaultmere_64.so":
//   VAULTMERE_NO_SET    lacks SetSecureString;
//   VAULTMERE_OVERLONG  fills all 256 bytes of the buffer, without a terminating zero;
//   VAULTMERE_MARKER    appends its own path to the file named by FOLVANE_TEST_VAULTMERE_MARKER
//                       when it is loaded.

#include <cstring>

#ifdef VAULTMERE_MARKER
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void NoteLoad() {
    const char* marker = std::getenv("FOLVANE_TEST_VAULTMERE_MARKER");
    Dl_info info{};
    if (!marker || !::dladdr(reinterpret_cast<void*>(&NoteLoad), &info) || !info.dli_fname) {
        return;
    }
    if (std::FILE* file = std::fopen(marker, "a")) {
        std::fprintf(file, "%s\n", info.dli_fname);
        std::fclose(file);
    }
}

}  // namespace
#endif

extern "C" {

__attribute__((visibility("default"))) bool GetSecureString(const char*, char* value) {
#ifdef VAULTMERE_OVERLONG
    std::memset(value, 'x', 256);
    return true;
#else
    std::strcpy(value, "stand-in");
    return true;
#endif
}

#ifndef VAULTMERE_NO_SET
__attribute__((visibility("default"))) bool SetSecureString(const char*, const char*) { return true; }
#endif

}  // extern "C"
