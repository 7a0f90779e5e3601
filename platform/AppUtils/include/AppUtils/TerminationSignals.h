#pragma once

namespace Zarvel::App {

// SIGTERM, SIGINT and SIGHUP (logout, shutdown, `timeout`, Ctrl+C) end the program through its
// normal quit: the event loop of the application object ends and everything is taken down as
// after the last window closed. Needs the application object; a signal that comes before the
// event loop runs ends it as soon as it starts. A second signal ends the process at once.
// Further calls for the same application object change nothing.
void QuitOnTerminationSignals();

// The signal that asked the program to quit; 0 when none did.
int TerminationSignal();

}  // namespace Zarvel::App
