#pragma once

class QThread;

namespace Zarvel::PDF::Core {

// True on the registry's GUI thread; anywhere else the call is logged at ERROR and refused.
bool CalledOnGuiThread(const QThread* guiThread, const char* call);

}  // namespace Zarvel::PDF::Core
