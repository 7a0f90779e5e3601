#pragma once

#include <QString>

#include <string>

namespace Zarvel::UniqueIPC::details {

// Task argument values as the receiving invokers read them back.
std::string ArgToString(const QString& value);      // UTF-8
std::string ArgToString(const std::string& value);  // unchanged
std::string ArgToString(const char* value);         // unchanged; keeps literals from becoming bool
std::string ArgToString(bool value);                // "1" or "0"

}  // namespace Zarvel::UniqueIPC::details
