#pragma once

#include <QQmlIncubationController>

#include <memory>

class QQmlEngine;

namespace Zarvel::PDF::QML {

// Builds the engine's asynchronous components (a Loader with `asynchronous: true`) in short
// slices between the GUI thread's other events, whatever windows exist: the one a QQuickWidget
// would lend the engine goes with that widget. Set it before the first QQuickWidget is made;
// it must outlive the engine or be destroyed first.
class SlicedIncubation : public QQmlIncubationController {
public:
    SlicedIncubation();
    ~SlicedIncubation() override;

    void Install(QQmlEngine& engine);

protected:
    void incubatingObjectCountChanged(int count) override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::PDF::QML
