/*
 * Finds the folder of the router sockets, making it when missing, and builds a router's socket
 * path inside it. A folder that fails a check ends in an exception instead of a path.
 */
#include <Ipc/LocalSockets.h>

#include <AppUtils/InstanceHandOver.h>
#include <Ipc/IpcConstants.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace Zarvel::UniqueIPC {

std::string SocketFolder() {
    const QString runtime = App::PrivateRuntimeFolder();
    if (runtime.isEmpty()) {
        throw std::runtime_error("no private runtime folder for the IPC sockets");
    }
    const std::string folder = QFile::encodeName(runtime).toStdString() + "/" + Constants::kSocketFolderName;
    // An existing entry passes here whatever it is; the checks below decide whether it will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot make the IPC socket folder");
    }
    struct stat st {};
    // lstat examines the entry itself, where stat would follow a link. Mode 0700 leaves 0 under
    // the mask 077 and passes; 0750 leaves 050 and throws.
    if (::lstat(folder.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        throw std::runtime_error("the IPC socket folder is a link, not this user's or open to others");
    }
    return folder;
}

std::string RouterSocketPath(const std::string& routerName) { return SocketFolder() + "/" + routerName; }

}  // namespace Zarvel::UniqueIPC
