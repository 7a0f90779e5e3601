/*
 * Takes apart lines of a /proc maps file and words the signal part of a crash text. ParseMapsLine
 * goes over a line once with small helpers that share a cursor: a helper moves it past what it
 * accepts, and a required field that is missing ends the attempt. PutSignalPart combines
 * SignalName and CodeName and falls back to numbers where they know no name. The parsing allocates
 * no memory, and the names are string constants.
 */
#include "Raw.h"

#include <csignal>

namespace Zarvel::Core::detail {

namespace {

// Leaves the cursor on the first character that is no hex digit: "7f-" gives 7 * 16 + 15 = 127 and
// stops at the minus. False means that there was no digit.
bool ParseHex(const char*& cursor, const char* end, std::uint64_t* value) {
    const char* begin = cursor;
    std::uint64_t result = 0;
    while (cursor < end) {
        const char c = *cursor;
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        result = result * 16 + static_cast<std::uint64_t>(digit);
        ++cursor;
    }
    *value = result;
    return cursor != begin;
}

bool ParseDec(const char*& cursor, const char* end, std::uint64_t* value) {
    const char* begin = cursor;
    std::uint64_t result = 0;
    while (cursor < end && *cursor >= '0' && *cursor <= '9') {
        result = result * 10 + static_cast<std::uint64_t>(*cursor - '0');
        ++cursor;
    }
    *value = result;
    return cursor != begin;
}

bool Skip(const char*& cursor, const char* end, char c) {
    if (cursor < end && *cursor == c) {
        ++cursor;
        return true;
    }
    return false;
}

void SkipBlanks(const char*& cursor, const char* end) {
    while (cursor < end && *cursor == ' ') {
        ++cursor;
    }
}

// Skips one field up to the next blank.
bool SkipField(const char*& cursor, const char* end) {
    const char* begin = cursor;
    while (cursor < end && *cursor != ' ') {
        ++cursor;
    }
    return cursor != begin;
}

const char* CodeName(int signal, int code) {
    switch (signal) {
    case SIGSEGV:
        return code == SEGV_MAPERR ? "SEGV_MAPERR" : code == SEGV_ACCERR ? "SEGV_ACCERR" : nullptr;
    case SIGBUS:
        return code == BUS_ADRALN ? "BUS_ADRALN" : code == BUS_ADRERR ? "BUS_ADRERR" : code == BUS_OBJERR ? "BUS_OBJERR" : nullptr;
    case SIGFPE: {
        // Indexed by the signal code, which starts at 1 here, so place 0 stays null. The range
        // test below has to match the last entry.
        static const char* const names[] = {nullptr, "FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF",
                                            "FPE_FLTUND", "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};
        return code > 0 && code <= FPE_FLTSUB ? names[code] : nullptr;
    }
    case SIGILL: {
        static const char* const names[] = {nullptr, "ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP",
                                            "ILL_PRVOPC", "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
        return code > 0 && code <= ILL_BADSTK ? names[code] : nullptr;
    }
    default:
        return nullptr;
    }
}

}  // namespace

bool ParseMapsLine(const char* line, std::size_t length, MapsEntry* entry) {
    const char* cursor = line;
    const char* end = line + length;
    std::uint64_t start = 0, stop = 0, offset = 0, inode = 0;
    // From "1000-2000 r-xp 400 08:01 42   /lib/a.so" the checks take the range 1000 to 2000 and
    // the offset 400 as hex, step over the device 08:01 and read the inode 42 as decimal.
    if (!ParseHex(cursor, end, &start) || !Skip(cursor, end, '-') || !ParseHex(cursor, end, &stop) ||
        !Skip(cursor, end, ' ')) {
        return false;
    }
    // Looks at the first permission letter without moving the cursor. It is stored before the rest
    // is checked, so the entry counts only if the result is true.
    entry->readable = cursor < end && *cursor == 'r';
    if (!SkipField(cursor, end) || !Skip(cursor, end, ' ') || !ParseHex(cursor, end, &offset) ||
        !Skip(cursor, end, ' ') || !SkipField(cursor, end) || !Skip(cursor, end, ' ') ||
        !ParseDec(cursor, end, &inode)) {
        return false;
    }
    // Blanks pad the line up to the path. Anonymous memory has nothing behind them, which gives
    // length 0; a path that contains blanks stays whole.
    SkipBlanks(cursor, end);
    entry->start = start;
    entry->end = stop;
    entry->offset = offset;
    entry->inode = inode;
    entry->path = cursor;
    entry->pathLength = static_cast<std::size_t>(end - cursor);
    return true;
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return nullptr;
    }
}

void PutSignalPart(TextSink& out, int signal, int code, pid_t sender) {
    out.Put(" Signal: ");
    if (const char* name = SignalName(signal)) {
        out.Put(name);
    } else {
        out.Put("signal ").Dec(signal);
    }
    if (code <= 0) {  // SI_USER, SI_TKILL, SI_QUEUE: sent, not raised by a fault
        out.Put(" (sent by process ").Dec(sender).Put(')');
    } else if (const char* name = CodeName(signal, code)) {
        out.Put(" (").Put(name).Put(')');
    } else {
        // A positive code without a name keeps its number: SIGSEGV with code 128 gives " Signal:
        // SIGSEGV (code 128)".
        out.Put(" (code ").Dec(code).Put(')');
    }
}

}  // namespace Zarvel::Core::detail
