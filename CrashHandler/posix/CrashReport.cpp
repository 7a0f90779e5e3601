/*
 * Turns the raw files that a crashed process left in a folder into readable reports and clears
 * them away. TakeCrashReports locks and reads a file, Parse makes a RawCrash of its text, and
 * MakeReport words the exception, the signal and the stack. ReadMaps fills the module and mapping
 * tables of the RawCrash; ModuleOf then hands out pointers into them, so the tables must not
 * change once Parse is done. StackText groups the frames by module and has addr2line name them
 * through Describe and RunTool. Without the tool, or for a module whose file has changed, the
 * frames still appear with address and offset.
 */
#include "Raw.h"

#include <Crashwell/CrashFilter.h>
#include <Crashwell/SEHInformation.h>
#include <Foundation/OwnFolder.h>

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zarvel::Core {

namespace {

constexpr std::size_t kMaxRawFile = detail::kMaxMapsCopy + 256 * 1024;
constexpr int kToolTimeoutMs = 10000;

struct Module {
    std::string path;
    std::uintptr_t loadBase = 0;
    std::uint64_t inode = 0;
};

// A half-open range: start belongs to it, end does not. The module is an index because the vector
// of modules still grows while mappings are added, which would leave pointers dangling.
struct Mapping {
    std::uintptr_t start;
    std::uintptr_t end;
    std::size_t module;  // index into the modules
};

struct RawCrash {
    int signal = 0;
    int code = 0;
    std::int64_t sender = 0;
    SEHRecord record;
    std::int64_t pid = 0;
    std::int64_t time = 0;
    std::string markers;
    std::vector<std::uintptr_t> frames;
    std::vector<Module> modules;
    std::vector<Mapping> mappings;
};

// Accepts digits of the base and nothing else: no sign, blank, prefix or capital letter. In base
// 16, "1f" gives 1 * 16 + 15 = 31, while "0x1f" fails at the x.
std::optional<std::uint64_t> Number(const std::string& text, int base) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        }
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<std::int64_t> Signed(const std::string& text) {
    if (!text.empty() && text[0] == '-') {
        const auto value = Number(text.substr(1), 10);
        return value ? std::optional<std::int64_t>(-static_cast<std::int64_t>(*value)) : std::nullopt;
    }
    const auto value = Number(text, 10);
    return value ? std::optional<std::int64_t>(static_cast<std::int64_t>(*value)) : std::nullopt;
}

// Reads from the given offset to the end of the text, including a last line without a newline.
// Anonymous memory, names such as [stack] and lines that do not parse are passed over, so
// addresses there have no module later.
void ReadMaps(const std::string& text, std::size_t from, RawCrash* crash) {
    // The inode is part of the key because two files can be mapped under one path, when the file
    // was replaced while the process ran; they need separate load bases.
    std::map<std::pair<std::string, std::uint64_t>, std::size_t> known;
    std::size_t begin = from;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        detail::MapsEntry entry;
        if (detail::ParseMapsLine(text.data() + begin, end - begin, &entry) && entry.pathLength > 0 &&
            entry.path[0] == '/') {
            const std::string path(entry.path, entry.pathLength);
            const auto key = std::make_pair(path, entry.inode);
            auto found = known.find(key);
            if (found == known.end()) {
                // The first mapping of a file starts at its load base.
                found = known.emplace(key, crash->modules.size()).first;
                // A file mapped at 1000-2000 and again at 3000-4000 becomes one module with load
                // base 1000 and two mappings, so address 3010 lies at offset 2010 (all hex).
                crash->modules.push_back({path, entry.start, entry.inode});
            }
            crash->mappings.push_back({entry.start, entry.end, found->second});
        }
        begin = end + 1;
    }
}

// The magic line has to come first and the maps line ends the keyed part; the order of the keys in
// between is not checked. One malformed value rejects the whole file.
std::optional<RawCrash> Parse(const std::string& text) {
    RawCrash crash;
    std::size_t begin = 0;
    bool magic = false, haveSignal = false, haveCode = false, havePc = false, haveSeh = false, inMaps = false;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            return std::nullopt;  // the maps line always comes before the end
        }
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        if (!magic) {
            if (line != detail::kRawMagic) {
                return std::nullopt;
            }
            magic = true;
            continue;
        }
        // Has to be tested before the search for a blank: this line has none and would reject the
        // file.
        if (line == detail::kMapsKey) {
            inMaps = true;
            break;
        }
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) {
            return std::nullopt;
        }
        const std::string key = line.substr(0, blank);
        const std::string value = line.substr(blank + 1);
        bool ok = true;
        // Both helpers report through ok, which starts as true for each line and is checked once
        // the key has been handled. A value that does not parse stores 0, but the file is then
        // rejected.
        auto hex = [&](auto* target) {
            const auto number = Number(value, 16);
            ok = number.has_value();
            *target = static_cast<std::remove_pointer_t<decltype(target)>>(number.value_or(0));
        };
        auto dec = [&](auto* target) {
            const auto number = Signed(value);
            ok = number.has_value();
            *target = static_cast<std::remove_pointer_t<decltype(target)>>(number.value_or(0));
        };
        if (key == "signal") {
            dec(&crash.signal);
            haveSignal = ok;
        } else if (key == "code") {
            dec(&crash.code);
            haveCode = ok;
        } else if (key == "sender") {
            dec(&crash.sender);
        } else if (key == "seh") {
            hex(&crash.record.code);
            haveSeh = ok;
        } else if (key == "pc") {
            hex(&crash.record.address);
            havePc = ok;
        } else if (key == "info") {
            // A missing part stays an empty string, which Number refuses, so too few parts reject
            // the file. Parts behind the last one needed are ignored.
            std::istringstream parts(value);
            for (std::uintptr_t& information : crash.record.information) {
                std::string part;
                parts >> part;
                const auto number = Number(part, 16);
                ok = ok && number.has_value();
                information = static_cast<std::uintptr_t>(number.value_or(0));
            }
        } else if (key == "pid") {
            dec(&crash.pid);
        } else if (key == "time") {
            dec(&crash.time);
        } else if (key == "scope") {
            crash.markers += value + '\n';
        } else if (key == "scopes-skipped") {
            std::int64_t skipped = 0;
            dec(&skipped);
            if (skipped > 0) {
                crash.markers += "(" + std::to_string(skipped) + " deeper markers not kept)\n";
            }
        } else if (key == "frame") {
            std::uintptr_t frame = 0;
            hex(&frame);
            crash.frames.push_back(frame);
        }
        // Other keys (sp, addr, tid, logs) are kept in the file for reading by hand.
        if (!ok) {
            return std::nullopt;
        }
    }
    // A report cannot be worded without these. Other keys may be absent and leave their defaults,
    // so a crash with no stack frames still gets a report.
    if (!inMaps || !haveSignal || !haveCode || !havePc || !haveSeh) {
        return std::nullopt;
    }
    ReadMaps(text, begin, &crash);
    return crash;
}

const Module* ModuleOf(const RawCrash& crash, std::uintptr_t address) {
    // Null for an address outside the file mappings, such as a jump through a null pointer. The
    // result points into crash.modules and lives no longer than it; StackText also uses it as a
    // map key.
    for (const Mapping& mapping : crash.mappings) {
        if (address >= mapping.start && address < mapping.end) {
            return &crash.modules[mapping.module];
        }
    }
    return nullptr;
}

// Whether the file still is the one that was mapped; a changed file has other symbols.
bool Unchanged(const Module& module) {
    // A file that was deleted or moved away makes stat fail and counts as changed as well.
    struct stat info {};
    return ::stat(module.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == module.inode;
}

// An executable that is not position-independent is looked up by absolute address.
bool IsFixedAddressExecutable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Just long enough for the two bytes of e_type at 16 and 17. A file that is shorter or cannot
    // be opened gives false, so its addresses are taken relative to the load base.
    unsigned char header[18] = {};
    const bool read = ::read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    // ELF, little-endian e_type at offset 16: 2 is ET_EXEC.
    return read && header[0] == 0x7f && header[1] == 'E' && header[16] == 2 && header[17] == 0;
}

std::string FindTool(const std::string& name) {
    const char* path = ::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (folder.size() > 0 && folder[0] == '/' && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// Runs a tool with an argument list and gives its standard output; empty on failure or after
// the time-out.
std::string RunTool(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child. The copy that dup2 makes as its
    // standard output does not carry the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's own write end is closed by now; were it still open, the read loop would never
    // see the end of the output.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return {};
    }
    std::string output;
    bool timedOut = false;
    // One deadline for all reads together, so a tool that keeps trickling output is stopped too.
    // The steady clock does not jump when the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kToolTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd poller{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&poller, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char chunk[4096];
        const ssize_t got = ::read(pipeFds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        output.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    if (timedOut) {
        ::kill(child, SIGKILL);
    }
    // Needed after the kill as well, since a dead child stays a zombie until it is waited for. A
    // signal can interrupt the wait, hence the loop.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return output;
}

std::string Hex(std::uint64_t value) {
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

// "function at file:line" for each address of one module, from addr2line; empty texts where
// nothing is known.
std::vector<std::string> Describe(const std::string& tool, const std::string& module, const std::vector<std::uintptr_t>& addresses) {
    std::vector<std::string> descriptions(addresses.size());
    if (tool.empty()) {
        return descriptions;
    }
    // With -f the tool prints the function on a line before the location, and -C demangles it. The
    // loop below relies on these two lines per address, in the order of the arguments.
    std::vector<std::string> arguments = {tool, "-f", "-C", "-e", module};
    for (const std::uintptr_t address : addresses) {
        arguments.push_back("0x" + Hex(address));
    }
    std::istringstream output(RunTool(arguments));
    for (std::string& description : descriptions) {
        std::string function, location;
        if (!std::getline(output, function) || !std::getline(output, location)) {
            break;
        }
        if (function != "??") {
            description = function;
        }
        if (location.rfind("??", 0) != 0) {
            description += (description.empty() ? "at " : " at ") + location;
        }
    }
    return descriptions;
}

std::string StackText(const RawCrash& crash) {
    std::size_t first = 0;
    // With the frames h1, h2, pc, a, first becomes 2 and the text starts with pc as #0. If the pc
    // is not among the frames, first stays 0 and all of them are kept.
    const auto pcFrame = std::find(crash.frames.begin(), crash.frames.end(), crash.record.address);
    if (pcFrame != crash.frames.end()) {
        first = static_cast<std::size_t>(pcFrame - crash.frames.begin());  // the handler's own frames go
    }
    struct Frame {
        std::uintptr_t address;
        const Module* module;
        std::string description;
    };
    std::vector<Frame> frames;
    // Positions in frames by module, so that addr2line starts once per module and not once per
    // frame. The order of this map does not show in the text, as the positions lead each
    // description back to its frame.
    std::map<const Module*, std::vector<std::size_t>> byModule;
    for (std::size_t i = first; i < crash.frames.size(); ++i) {
        const Module* module = ModuleOf(crash, crash.frames[i]);
        if (module) {
            byModule[module].push_back(frames.size());
        }
        frames.push_back({crash.frames[i], module, {}});
    }
    const std::string tool = FindTool("addr2line");
    for (const auto& [module, indexes] : byModule) {
        if (!Unchanged(*module)) {
            continue;
        }
        const bool fixed = IsFixedAddressExecutable(module->path);
        std::vector<std::uintptr_t> addresses;
        // A call can be the last instruction of a function; its return address then already
        // belongs to the next function, and the name would be wrong without the step back.
        // Position 0 is taken as the crashing instruction and stays. In hex, return address 5124
        // in a module loaded at 5000 is looked up as 123, or as 5123 in a fixed-address
        // executable.
        for (const std::size_t index : indexes) {
            // Return addresses point behind the call; the call itself is one byte earlier.
            const std::uintptr_t address = frames[index].address - (index == 0 ? 0 : 1);
            addresses.push_back(fixed ? address : address - module->loadBase);
        }
        const std::vector<std::string> descriptions = Describe(tool, module->path, addresses);
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            frames[indexes[i]].description = descriptions[i];
        }
    }
    std::string text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        text += "#" + std::to_string(i) + " 0x" + Hex(frame.address) + " in ";
        if (frame.module) {
            // This offset comes from the unadjusted address, so for a caller it is one more than
            // the offset looked up. It is relative to the load base for a fixed-address executable
            // too.
            text += frame.module->path + "[+0x" + Hex(frame.address - frame.module->loadBase) + "]";
        } else {
            text += "?";
        }
        if (!frame.description.empty()) {
            text += " " + frame.description;
        }
        text += '\n';
    }
    return text;
}

CrashReport MakeReport(const RawCrash& crash) {
    ModuleInfo module;
    if (const Module* found = ModuleOf(crash, crash.record.address)) {
        module.path = found->path;
        module.loadBase = found->loadBase;
    }
    char signalPart[128];
    detail::TextSink sink(signalPart, sizeof signalPart);
    detail::PutSignalPart(sink, crash.signal, crash.code, static_cast<pid_t>(crash.sender));

    CrashReport report;
    report.pid = crash.pid;
    report.time = crash.time;
    report.text = "Unhandled exception : " + SEHInformation(crash.record, module) + std::string(sink.data(), sink.size()) +
                  ". Stack: \n" + StackText(crash);
    report.markers = crash.markers;
    return report;
}

}  // namespace

std::vector<CrashReport> TakeCrashReports(const std::string& crashFolder) {
    std::vector<CrashReport> reports;
    // A folder that is a link is not ours; a pipe named like a crash file is never opened to
    // wait for a writer.
    const OwnFolder folder(QString::fromStdString(crashFolder));
    for (const OwnFolder::Entry& entry : folder.Entries()) {
        const std::string name = entry.name.toStdString();
        // The length test keeps size() - 4 from wrapping below zero and passes over a file named
        // just ".raw". For "a.raw" the comparison starts at 5 - 4 = 1.
        if (entry.kind != OwnFolder::Kind::File || name.size() <= 4 || name.compare(name.size() - 4, 4, ".raw") != 0) {
            continue;
        }
        const std::string path = crashFolder + "/" + name;
        const int fd = folder.OpenFile(entry.name);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        // A file still locked belongs to a running process (or another start is reading it).
        if (::fstat(fd, &info) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        std::string text;
        // A file that is too large leaves the text empty. Parse refuses that for want of the magic
        // line, so the file is renamed and not deleted.
        if (info.st_size > 0 && static_cast<std::size_t>(info.st_size) <= kMaxRawFile) {
            text.resize(static_cast<std::size_t>(info.st_size));
            std::size_t done = 0;
            while (done < text.size()) {
                const ssize_t got = ::read(fd, &text[done], text.size() - done);
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got <= 0) {
                    break;
                }
                done += static_cast<std::size_t>(got);
            }
            text.resize(done);
        }
        // An empty file holds no crash and goes without a report. Removing and renaming happen
        // while the lock is still held, as closing the descriptor gives it up.
        if (info.st_size == 0) {
            folder.Remove(entry.name);
        } else if (const std::optional<RawCrash> crash = Parse(text)) {
            reports.push_back(MakeReport(*crash));
            folder.Remove(entry.name);
        } else {
            // "x.raw" becomes "x.unreadable", which the name test above passes over, so later
            // calls do not try the file again.
            const std::string kept = name.substr(0, name.size() - 4) + ".unreadable";
            folder.Rename(entry.name, QString::fromStdString(kept));
            LOG(WARNING) << "Crash filter: the crash file " << path << " cannot be read; it is kept as "
                         << crashFolder << "/" << kept;
        }
        ::close(fd);
    }
    return reports;
}

}  // namespace Zarvel::Core
