#pragma once

#include <QtUtils/Widgets.h>

#include <QAbstractButton>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QIcon>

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

// A question's bottom row, "m_buttonsFrame": one button at the left and the button box at the
// right, on one line (the frame's padding gives the row its room). The box's buttons carry
// text only, like every other button of the program.
inline Zarvel::Util::MFrame* MakeButtonRow(QWidget* parent, QAbstractButton* left, QDialogButtonBox* box) {
    auto* frame = new Zarvel::Util::MFrame(parent);
    frame->setObjectName("m_buttonsFrame");
    left->setParent(frame);
    box->setParent(frame);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QAbstractButton* button : box->buttons())
        button->setIcon(QIcon());
    auto* row = Tight(new QHBoxLayout(frame));
    // A margin in the style sheet would change the left button's box, and so its height.
    row->setSpacing(24);
    row->addWidget(left, 0, Qt::AlignBottom);
    row->addStretch();
    row->addWidget(box, 0, Qt::AlignBottom);
    return frame;
}

}  // namespace Zarvel::PDF::UI
