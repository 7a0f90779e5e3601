#pragma once

#include <string>

namespace Zarvel::Test {

// The private folder that a test process runs in: HOME, the XDG folders and TMPDIR point
// inside it. A helper process started by a test inherits its parent's sandbox.
class Sandbox {
public:
    // Sets up the environment before any Qt object or glog exists.
    static void Enter();
    // Removes the folder, unless it was inherited from a parent test process.
    static void Leave();

    static std::string Root();
    static bool IsInherited();
    // Whether any file below the sandbox (the keyring and the logs included) holds the bytes.
    static bool AnyFileHolds(const std::string& bytes);

    // Environment variable that only a test main's sandbox sets.
    static constexpr const char* kMarker = "FOLVANE_TEST_SANDBOX";
};

}  // namespace Zarvel::Test
