#pragma once

#include <QObject>

namespace Zarvel::Test {

// The enumerations of the tab state, registered for QML as the tab layer registers them, until
// that layer's class is part of the library.
class TabPageStateStandIn : public QObject {
    Q_OBJECT
public:
    enum class EditMode { Edit = 0, AddText = 1, None = 2 };
    Q_ENUM(EditMode)
    enum class AnnotationMode { Annotation = 0, AddHighlight = 1, None = 2 };
    Q_ENUM(AnnotationMode)
    enum class PreviewMode { Original = 0, FSP = 1, None = 2 };
    Q_ENUM(PreviewMode)
    enum class ZoomMode { ActualSize = 0, FitToWidth = 1, FitToHeight = 2, FreeSize = 3 };
    Q_ENUM(ZoomMode)
};

}  // namespace Zarvel::Test
