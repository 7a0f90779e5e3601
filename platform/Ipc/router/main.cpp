/*
 * Gives the command line the first word: an answer of zero or more becomes the exit code without
 * the router being started, while a negative one lets the router's own main run and supply it.
 */
#include <AppUtils/CommandLine.h>
#include <Ipc/Router.h>

namespace {

const char kUsage[] =
    "Usage: RouterApplication\n"
    "Serves this user's local router, through which Linkora forwards links to Folvane. Folvane\n"
    "and Linkora start it when none runs; it ends at once when one already does. Takes no\n"
    "arguments.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // The programs that start the router give it no arguments.
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "RouterApplication", kUsage, {}, 0, 0);
        exitCode >= 0)
        return exitCode;
    return Zarvel::UniqueIPC::RouterApplicationMain();
}
