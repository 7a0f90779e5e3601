#pragma once

// What the converter guard (guard/main.cpp) and its caller (GroupProcess.cpp) agree on.
// Arguments: the address-space limit in bytes, the CPU limit in seconds (0: none), then the
// program's absolute path and its arguments. The guard ends as its program did: with its exit
// code, or by the signal that ended it.
namespace Zarvel::PDF::Converter::Guard {

constexpr char kProgram[] = "ConverterGuard";
constexpr int kFirstProgramArgument = 3;
// The guard was started wrongly or could not start the program.
constexpr int kCannotRun = 127;

}  // namespace Zarvel::PDF::Converter::Guard
