#pragma once

#include <string>

namespace Zarvel::App {

// Starts glog for the product `id`, with ERROR lines also on stderr. Lines are held in memory
// until StartLogFile; a start that ends before it leaves no log file. Later calls change nothing.
void InitGlog(const std::string& id);

// Once this start is the program's one instance: its own log file (mode 0600) in LogFolder,
// named after the id, begins with the held lines; of the id's log files only the newest `keep`
// stay. Does nothing when InitGlog did not start logging.
void StartLogFile(int keep = 10);

// Removes all but the newest `keep` of `program`'s glog files in `folder`; other files stay.
void PruneLogFiles(const std::string& folder, const std::string& program, int keep);

// Lines of this severity or lower are buffered; -1 writes every line at once.
void SetLogBufLevel(int level);

// The folder InitGlog writes to for `id`.
std::string LogFolder(const std::string& id);

}  // namespace Zarvel::App
