#pragma once

#include <QLayout>

namespace Zarvel::PDF::UI {

// The dialogs' layouts have no margins and no spacing of their own: the style sheet
// gives the frames and widgets their room.
template <typename Layout>
Layout* Tight(Layout* layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace Zarvel::PDF::UI
