/*
 * Moves the process into a private folder under /tmp by pointing the home, XDG and temp variables
 * at it. Enter must run before code that reads these variables, such as the Qt application object.
 * The root is kept in file-level state that the other methods use, and is also exported through
 * kMarker, so a child process joins its parent's sandbox instead of making another.
 */
#include <TestSupport/Sandbox.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace Zarvel::Test {
namespace {

std::string g_root;
bool g_inherited = false;

void makePrivateDir(const std::string& path) {
    // An existing folder is accepted; mkdir leaves its mode alone, so the chmod below sets it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot make sandbox folder " + path);
    }
    ::chmod(path.c_str(), 0700);
}

}  // namespace

void Sandbox::Enter() {
    // A marker that is empty or names a folder that is gone falls through to a new sandbox.
    if (const char* inherited = std::getenv(kMarker);
        inherited && *inherited && std::filesystem::is_directory(inherited)) {
        g_root = inherited;
        g_inherited = true;
        return;
    }
    // A short path under /tmp keeps local-socket names well below the 108-byte limit.
    char pattern[] = "/tmp/fvt.XXXXXX";
    // mkdtemp fills in the X's in place and returns the same local buffer, so g_root has to take a
    // copy.
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        throw std::runtime_error("cannot make the test sandbox");
    }
    g_root = made;
    g_inherited = false;
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "run"},  {"TMPDIR", "tmp"},
    };
    for (const auto& [variable, name] : folders) {
        const std::string path = g_root + "/" + name;
        makePrivateDir(path);
        ::setenv(variable, path.c_str(), 1);
    }
    ::setenv(kMarker, g_root.c_str(), 1);
    // No test reaches the user's session bus (or keyring): a bus address where nothing
    // listens, unless the program runs on a private bus of its own.
    if (!std::getenv("FOLVANE_TEST_SECRET_BUS")) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_root + "/run/no-bus").c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    ::setenv("LC_ALL", "C.UTF-8", 0);
    ::setenv("TZ", "UTC", 0);
}

void Sandbox::Leave() {
    // Only the process that made the folder deletes it; a child that leaves first would otherwise
    // pull it from under its parent.
    if (!g_inherited && !g_root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(g_root, ignored);
    }
    g_root.clear();
}

std::string Sandbox::Root() { return g_root; }

bool Sandbox::IsInherited() { return g_inherited; }

bool Sandbox::AnyFileHolds(const std::string& bytes) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A failed step ends the search with false, as does an empty root; folders without read
    // permission are skipped.
    for (fs::recursive_directory_iterator entry(g_root, fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
        if (!entry->is_regular_file(error)) {
            continue;
        }
        std::ifstream file(entry->path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (content.find(bytes) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace Zarvel::Test
