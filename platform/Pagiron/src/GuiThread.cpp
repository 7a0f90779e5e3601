/*
 * Compares thread pointers; callers must return early on false, since the refusal is only logged,
 * not enforced here.
 */
#include "GuiThread.h"

#include <glog/logging.h>

#include <QThread>

namespace Zarvel::PDF::Core {

bool CalledOnGuiThread(const QThread* guiThread, const char* call) {
    if (QThread::currentThread() == guiThread)
        return true;
    LOG(ERROR) << call << " called outside the GUI thread; ignored";
    return false;
}

}  // namespace Zarvel::PDF::Core
