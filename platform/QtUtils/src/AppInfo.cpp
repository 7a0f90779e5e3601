/*
 * Builds the version and word-size texts and matches a process id to a program file.
 */
#include <QtUtils/AppInfo.h>

#include <Foundation/Os.h>

#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

namespace Zarvel::Util {

QString GenerateApplicationVisibleVersion(const Core::Version& version) {
    QStringList parts;
    // Stops at the first negative part: 3, 1, -1 gives "3.1".
    for (int index = 0; index < 3 && version.Get(index) >= 0; ++index) {
        parts << QString::number(version.Get(index));
    }
    return parts.join('.');
}

QString AppBits() { return QString::number(QSysInfo::WordSize); }

bool IsProcessRunning(unsigned long processId, const QString& programPath) {
    const QString running = QString::fromStdString(Core::Os::GetProcessExecutable(processId));
    if (running.isEmpty()) {
        return false;
    }
    const QString program = QFileInfo(programPath).canonicalFilePath();
    // A missing file has an empty canonical path, so two missing files would otherwise compare
    // equal.
    return !program.isEmpty() && QFileInfo(running).canonicalFilePath() == program;
}

}  // namespace Zarvel::Util
