/*
 * Collects the process ids by walking /proc and keeping the entries whose names are numbers.
 */
#include <WinCompat/Processes.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

namespace Zarvel::WinCompat {

bool EnumProcesses(std::vector<ProcessId>& ids) {
    // Cleared first, so a caller sees no old ids even when /proc cannot be opened.
    ids.clear();
    boost::system::error_code error;
    boost::filesystem::directory_iterator entry("/proc", error);
    if (error) {
        return false;
    }
    for (; entry != boost::filesystem::directory_iterator(); entry.increment(error)) {
        if (error) {
            break;
        }
        const std::string name = entry->path().filename().string();
        // /proc also holds entries such as "meminfo"; only names made of digits are processes.
        if (name.empty() || !std::all_of(name.begin(), name.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            continue;
        }
        // std::stoul throws when a run of digits is too large for its type; such a name is
        // skipped.
        try {
            ids.push_back(static_cast<ProcessId>(std::stoul(name)));
        } catch (const std::exception&) {
            // not a process id after all
        }
    }
    return true;
}

}  // namespace Zarvel::WinCompat
