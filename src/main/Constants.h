#pragma once

#include <Customization/CustomizationManager.h>

#include <cstdint>

// The main program's own names, keys, limits and time-outs.
namespace Zarvel::PDF::Constants {

inline constexpr const char* kCustomizationFile = App::kCustomizationFileName;
inline constexpr char kStartingUp[] = "Starting up...";
// Crash files and the text copies of their reports, below GenericDataLocation, beside the logs.
inline constexpr char kCrashFolder[] = "Doxenta/crash";

// Product setting of the interface language, read at start and written back.
inline constexpr char kLocaleKey[] = "locale";
inline constexpr char kLocaleDefault[] = "unknown";
inline constexpr char kInitialTheme[] = "Default";

// Look and feel: theme description file and resource folders.
inline constexpr char kThemeDescriptionFile[] = "ThemeName";
inline constexpr char kResourceFolder[] = "languages";

// URLKeys value of the cloud host (ZARVEL_CLOUD_HOST_URL), for the cloud protocol proxy.
inline constexpr int kCloudHostLinkKey = 46;
// Fields of the cloud protocol's authentication record, in order.
inline constexpr char kCloudAuthUnused[] = "UNUSED";

inline constexpr std::uint64_t kRecentDocumentsLimit = 50;

// The single-instance pipe; each user's pipe is this name followed by the decimal user id.
inline constexpr char kInstancesPipe[] = "Doxenta Instances Pipe";
// Connecting to the pipe and writing the argument, each.
inline constexpr int kSecondInstanceTimeoutMs = 30000;
// The wait for another instance: first this, then, when it fails, the long one.
inline constexpr int kFirstInstanceWaitMs = 1000;
inline constexpr int kFirstInstanceLongWaitMs = 100000;

inline constexpr char kDefaultQmlUri[] = "com.zarvel.doxenta";
inline constexpr int kStartupFilePostDelayMs = 0;

// Log files of earlier runs that stay, this run's included.
inline constexpr int kLogFilesKept = 10;

// Exit codes of a second start: the running instance took its file or request, or did not.
inline constexpr int kHandedOverExit = 0;
inline constexpr int kSecondInstanceExit = 1;

}  // namespace Zarvel::PDF::Constants
