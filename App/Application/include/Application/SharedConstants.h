#pragma once

#include <array>

namespace Zarvel::App {

// Names of settings that more than one subsystem reads or writes.
namespace SharedSettings {
inline constexpr char AutoUpdate[] = "autoUpdate";          // bool: automatic update checks
inline constexpr char SendStatistics[] = "sendStatistics";  // bool: usage statistics allowed
inline constexpr char Locale[] = "locale";                  // product setting: chosen locale
}  // namespace SharedSettings

// The locale value that stands for "no language chosen": follow the system.
inline constexpr char UnknownLocale[] = "unknown";

// Codes of the user-interface languages.
inline constexpr std::array<const char*, 14> InterfaceLocales = {
    "de_DE", "en_US", "es_ES", "fr_FR", "it_IT", "ja_JP", "ko_KR",
    "nl_NL", "pl_PL", "pt_BR", "ru_RU", "tr_TR", "zh_CN", "zh_TW",
};

}  // namespace Zarvel::App
