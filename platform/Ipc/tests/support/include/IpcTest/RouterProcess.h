#pragma once

#include <QProcess>
#include <QString>

#include <chrono>

namespace Zarvel::Test {

// The built router program, run as a child of the test in its sandbox and ended with it.
class RouterProcess {
public:
    // Starts the program and waits until a peer can join it.
    RouterProcess();
    // Ends the router (SIGTERM, then SIGKILL) unless it has ended already.
    ~RouterProcess();
    RouterProcess(const RouterProcess&) = delete;
    RouterProcess& operator=(const RouterProcess&) = delete;

    // True once a peer joined it within the start wait.
    bool Serving() const { return serving_; }
    QProcess& Process() { return process_; }

    // The router program beside the test programs.
    static QString ProgramPath();
    // Waits for a peer to join any router of this user; true when one did.
    static bool WaitUntilServing(std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    QProcess process_;
    bool serving_ = false;
};

}  // namespace Zarvel::Test
