#include <Foliandra/QML/SlicedIncubation.h>

#include <QQmlEngine>
#include <QTimer>

namespace Zarvel::PDF::QML {

namespace {
// Short enough that input and frames keep their pace while a page builds.
constexpr int kSliceMs = 5;
}  // namespace

class SlicedIncubation::Impl {
public:
    QTimer timer;  // zero-interval: one slice per pass of the event loop
};

SlicedIncubation::SlicedIncubation() : impl_(std::make_unique<Impl>()) {
    impl_->timer.setInterval(0);
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        incubateFor(kSliceMs);
        if (incubatingObjectCount() == 0) {
            impl_->timer.stop();
        }
    });
}

SlicedIncubation::~SlicedIncubation() = default;

void SlicedIncubation::Install(QQmlEngine& engine) { engine.setIncubationController(this); }

void SlicedIncubation::incubatingObjectCountChanged(int count) {
    if (count > 0) {
        impl_->timer.start();
    } else {
        impl_->timer.stop();
    }
}

}  // namespace Zarvel::PDF::QML
