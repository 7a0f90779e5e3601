/*
 * Turns an exception record into text: the code's name, the address, the module with the offset
 * into it and, for memory faults, the operation and the address it touched. FormatSEHInformation
 * writes into a caller's sink without allocating. SEHInformation is the form for ordinary code: it
 * lends the formatter a heap buffer and returns a string.
 */
#include "SEHFormat.h"

#include <Crashwell/SEHInformation.h>

#include <vector>

namespace Zarvel::Core {

namespace {

struct CodeName {
    std::uint32_t code;
    const char* name;
};

constexpr CodeName kCodeNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

const char* OperationName(std::uintptr_t operation) {
    switch (operation) {
    case 0:
        return "read";
    case 1:
        return "write";
    case 8:
        return "user-mode data execution prevention (DEP) violation";
    default:
        return "unknown";
    }
}

}  // namespace

// Returns a string literal, never null and never to be freed. A code outside the table, such as
// 0xE06D7363, gets the fallback name.
const char* SEHCodeName(std::uint32_t code) {
    for (const CodeName& entry : kCodeNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "UNKNOWN EXCEPTION";
}

namespace detail {

void FormatSEHInformation(const SEHRecord& record, const char* modulePath, std::uintptr_t loadBase, TextSink& out) {
    const bool inModule = modulePath && modulePath[0] != '\0';
    out.Put("SE ").Put(SEHCodeName(record.code)).Put(" at address 0x").Hex(record.address).Put(" inside ");
    out.Put("0x").Hex(record.address).Put('=').Put(inModule ? modulePath : "?").Put("[+0x");
    // Address 0x7f001234 in a module loaded at 0x7f000000 gives +0x1234. Without a module the load
    // base means nothing, so the offset is written as 0.
    out.Hex(inModule ? record.address - loadBase : 0).Put(']');
    // Only for these two codes are the information values read as an operation and an address; for
    // others they are not printed.
    if (record.code == SEHCode::kAccessViolation || record.code == SEHCode::kInPageError) {
        out.Put(" Invalid operation: ").Put(OperationName(record.information[0]));
        out.Put(" at address 0x").Hex(record.information[1]);
    }
    if (record.code == SEHCode::kInPageError) {
        out.Put(" Underlying NTSTATUS code that resulted in the exception ");
        out.Dec(static_cast<std::int64_t>(record.information[2])).Put('\n');
    }
}

}  // namespace detail

std::string SEHInformation(const SEHRecord& record, const ModuleInfo& module) {
    // The 512 bytes beyond the path are for the fixed words and the numbers. This sink has no
    // descriptor, so text that did not fit would be cut off.
    std::vector<char> buffer(module.path.size() + 512);
    detail::TextSink sink(buffer.data(), buffer.size());
    detail::FormatSEHInformation(record, module.path.c_str(), module.loadBase, sink);
    return std::string(sink.data(), sink.size());
}

}  // namespace Zarvel::Core
