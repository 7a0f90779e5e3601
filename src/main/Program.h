#pragma once

#include <memory>
#include <string>

namespace Zarvel::App {
class CustomizationManager;
}

namespace Zarvel::PDF {

struct ProgramParts;

// The program between the start of logging and the end of main: it builds every service in
// order, keeps one instance per user, runs the event loop and, when it is destroyed, takes
// everything down in the reverse order of creation.
class Program {
public:
    // `argc` and `argv` must outlive the program; the application object keeps them.
    Program(int& argc, char** argv, std::shared_ptr<App::CustomizationManager> customization);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Builds, wires and starts everything; false when another instance runs and this one
    // must end with ExitCode.
    bool Compose();
    // 0 when the running instance took this start's file or request, 1 when it did not.
    int ExitCode() const;
    // The event loop; its exit code. The instance lock and pipe go as soon as it ends.
    int Exec();

    // The composed objects.
    ProgramParts& Parts();

private:
    std::unique_ptr<ProgramParts> parts_;
    int exitCode_ = 0;  // of a start that ended in Compose
    bool eventLoopRan_ = false;
};

// Steps run inside the exception guard: "Starting up...", the crash sender (reporting the
// crashes found in `crashFolder`), the program.
int RunProgram(int& argc, char** argv, std::shared_ptr<App::CustomizationManager> customization,
               const std::string& crashFolder);

}  // namespace Zarvel::PDF
