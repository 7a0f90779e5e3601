#pragma once

// Faults for the crash filter's tests, in a library of their own so that reports can be seen
// to name it.
namespace CrashwellFaults {

void StoreThroughNull();
int LoadThroughNull();
void ExecuteData();
int DivideByZero();
void Trap();
int ReadPastFileEnd(const char* path);
void Abort();
int RecurseForever(int depth);
void StoreThroughNullOnThread();
void RecurseForeverOnThread();

}  // namespace CrashwellFaults
