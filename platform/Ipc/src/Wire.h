#pragma once

#include <Ipc/Task.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The frames between peers and the router: a 4-byte big-endian length, then a UTF-8 JSON object.
namespace Zarvel::UniqueIPC::Wire {

inline constexpr std::size_t kMaxPayload = 64 * 1024;
inline constexpr std::size_t kMaxArguments = 16;
inline constexpr std::size_t kMaxValue = 16 * 1024;
inline constexpr std::size_t kMaxName = 128;

// Function names and peer ids: 1 to 128 characters of [A-Za-z0-9._-].
bool IsValidName(const std::string& name);

// Why the task may not travel; nothing when it may. The reason never holds a value.
std::optional<std::string> CheckTask(const Task& task);

// Whole frames, length included; empty when the task cannot be written as JSON.
std::string TaskFrame(const Task& task);
std::string HelloFrame(const std::string& peerId, const std::vector<ApiVersion>& versions);
std::string HelloReplyFrame(bool accepted);

// Payloads read back; nothing when the payload is not exactly such a frame.
std::optional<Task> ParseTask(const std::string& payload);
std::optional<std::string> ParseHello(const std::string& payload);  // the peer id
std::optional<bool> ParseHelloReply(const std::string& payload);    // accepted or not

// Cuts a byte stream into payloads.
class FrameReader {
public:
    enum class Result { NeedMore, Payload, TooLarge };

    void Append(const char* data, std::size_t size);
    // TooLarge as soon as a length over the limit is seen; the stream is then unusable.
    Result Next(std::string& payload);

private:
    std::string buffer_;
};

}  // namespace Zarvel::UniqueIPC::Wire
