#pragma once

#include <string>

namespace Zarvel::Core {

// A dynamically loaded library, closed by the destructor.
class DyLib {
public:
    DyLib() = default;
    ~DyLib();
    DyLib(const DyLib&) = delete;
    DyLib& operator=(const DyLib&) = delete;

    // Loads the library at this path (a previous one is closed first); false when it fails.
    bool Open(const std::string& path);
    // Loads a library by file name from the system library folders only, never from the
    // program or working folder; a name with a folder part is refused.
    bool OpenSystem(const std::string& fileName);
    bool IsOpen() const { return handle_ != nullptr; }
    void Close();

    // The address of an exported symbol; null when absent or when nothing is open.
    void* GetProc(const std::string& name) const;
    // The exported function `name` as a pointer of its type, into *fn; false when absent.
    template <typename Fn>
    bool Find(Fn* fn, const std::string& name) const {
        *fn = reinterpret_cast<Fn>(GetProc(name));
        return *fn != nullptr;
    }

private:
    void* handle_ = nullptr;
};

}  // namespace Zarvel::Core
