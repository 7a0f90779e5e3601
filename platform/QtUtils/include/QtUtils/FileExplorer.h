#pragma once

#include <Foundation/ioPath.h>

#include <QString>

#include <vector>

namespace Zarvel::Util {

// Shows files selected in the desktop's file manager (org.freedesktop.FileManager1 on the
// session bus). Without a bus or that service the containing folder is opened instead.
// True when the file manager or the folder was opened; false for no file at all.
bool ExploreSingleFile(const QString& path);
bool ExploreFile(const ioPath& file);
// The files are selected inside parent; parent is what opens without the service.
bool ExploreFile(const ioPath& parent, const std::vector<ioPath>& files);

}  // namespace Zarvel::Util
