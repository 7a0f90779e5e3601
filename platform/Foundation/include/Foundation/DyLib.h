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

    // A library that some work loads when it first comes: OpenSystem(fileName), then each
    // (&pointer, "name") pair found into its pointer. True when all are there; otherwise the
    // library is closed, every pointer is null and a warning names the library and `withoutIt`,
    // what the program does without it.
    template <typename... FunctionsAndNames>
    bool OpenSystemWith(const std::string& fileName, const std::string& withoutIt,
                        FunctionsAndNames... functionsAndNames) {
        if (!OpenSystem(fileName)) {
            Warn("Cannot load " + fileName + "; " + withoutIt);
            return false;
        }
        if (FindAll(functionsAndNames...)) {
            return true;
        }
        Clear(functionsAndNames...);
        Close();
        Warn(fileName + " lacks a function it should have; " + withoutIt);
        return false;
    }

private:
    static void Warn(const std::string& message);
    bool FindAll() const { return true; }
    template <typename Fn, typename... Rest>
    bool FindAll(Fn* fn, const char* name, Rest... rest) const {
        return Find(fn, name) && FindAll(rest...);
    }
    static void Clear() {}
    template <typename Fn, typename... Rest>
    static void Clear(Fn* fn, const char*, Rest... rest) {
        *fn = nullptr;
        Clear(rest...);
    }

    void* handle_ = nullptr;
};

}  // namespace Zarvel::Core
