#pragma once

#include <cstdint>
#include <string>

namespace Zarvel::Core {

// Exception codes of the crash report, as the report names them.
namespace SEHCode {
inline constexpr std::uint32_t kDatatypeMisalignment = 0x80000002;
inline constexpr std::uint32_t kAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kInPageError = 0xC0000006;
inline constexpr std::uint32_t kIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kArrayBoundsExceeded = 0xC000008C;
inline constexpr std::uint32_t kFltDivideByZero = 0xC000008E;
inline constexpr std::uint32_t kFltInexactResult = 0xC000008F;
inline constexpr std::uint32_t kFltInvalidOperation = 0xC0000090;
inline constexpr std::uint32_t kFltOverflow = 0xC0000091;
inline constexpr std::uint32_t kFltUnderflow = 0xC0000093;
inline constexpr std::uint32_t kIntDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kIntOverflow = 0xC0000095;
inline constexpr std::uint32_t kPrivInstruction = 0xC0000096;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FD;
// Not in the table of names: reported as "UNKNOWN EXCEPTION".
inline constexpr std::uint32_t kUnknown = 0xE0000000;
}  // namespace SEHCode

// What a crash reports of the fault: its code, the faulting instruction and three parameters
// (operation, inaccessible address, underlying status).
struct SEHRecord {
    std::uint32_t code = 0;
    std::uintptr_t address = 0;
    std::uintptr_t information[3] = {0, 0, 0};
};

// The loaded file that holds an address; an empty path when the address lies in none.
struct ModuleInfo {
    std::string path;
    std::uintptr_t loadBase = 0;
};

// One line: "SE <name> at address 0x<addr> inside 0x<addr>=<module>[+0x<offset>]", then for
// access violations and in-page errors the operation, and for in-page errors the status.
std::string SEHInformation(const SEHRecord& record, const ModuleInfo& module);

// The name of a code, "UNKNOWN EXCEPTION" for one outside the table.
const char* SEHCodeName(std::uint32_t code);

}  // namespace Zarvel::Core
