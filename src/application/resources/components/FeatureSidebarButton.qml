import QtQuick 2.12
import "elements"

// A button of the start page's side (FeatureSidebar).
// A file of its own rather than an inline component: Qt 5.15 does not keep a file with inline
// components in its disk cache, and compiles it again at every start.
StyledButtonForSidebar {
    width: 216
    height: 32
}
