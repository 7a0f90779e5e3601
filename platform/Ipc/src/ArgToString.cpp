/*
 * Overloads that turn one argument into text: a bool becomes "1" or "0", and a null C string an
 * empty string.
 */
#include <Ipc/ArgToString.h>

namespace Zarvel::UniqueIPC::details {

std::string ArgToString(const QString& value) { return value.toStdString(); }

std::string ArgToString(const std::string& value) { return value; }

std::string ArgToString(const char* value) { return value ? std::string(value) : std::string(); }

std::string ArgToString(bool value) { return value ? "1" : "0"; }

}  // namespace Zarvel::UniqueIPC::details
