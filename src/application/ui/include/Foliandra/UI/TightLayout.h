#pragma once

#include <QBoxLayout>

namespace Zarvel::PDF::UI {

// The dialogs' layouts have no margins and no spacing of their own: the style sheet
// gives the frames and widgets their room.
template <typename Layout>
Layout* Tight(Layout* layout) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// New box layouts without parent, margins or spacing; the caller owns them until they are
// added to a widget or a parent layout.
inline QHBoxLayout* MakeFlatHBoxLayout() { return Tight(new QHBoxLayout); }
inline QVBoxLayout* MakeFlatVBoxLayout() { return Tight(new QVBoxLayout); }

}  // namespace Zarvel::PDF::UI
