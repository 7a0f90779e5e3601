#pragma once

#include <string>

namespace Zarvel::App {

// Starts glog for the product `id`: one log file per run in <GenericDataLocation>/<id>/logs,
// named after the id, with ERROR lines also on stderr. Later calls change nothing.
void InitGlog(const std::string& id);

// Lines of this severity or lower are buffered; -1 writes every line at once.
void SetLogBufLevel(int level);

// The folder InitGlog writes to for `id`.
std::string LogFolder(const std::string& id);

}  // namespace Zarvel::App
