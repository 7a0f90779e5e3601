#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace Zarvel::WinCompat {

// One top-level window of this process.
struct TopLevelWindow {
    quintptr window = 0;  // an id that stays the same while the window lives
    bool visible = false;
    qint64 processId = 0;  // the owning process
};

// Lists top-level windows; callable from any thread.
class IWindowEnumerator {
public:
    virtual ~IWindowEnumerator() = default;
    virtual std::vector<TopLevelWindow> TopLevelWindows() const = 0;
};

// This process's top-level windows as the GUI thread last saw them. The first call must come
// from the GUI thread once the QGuiApplication exists; later calls share the same snapshot.
std::shared_ptr<IWindowEnumerator> ProcessWindows();

}  // namespace Zarvel::WinCompat
