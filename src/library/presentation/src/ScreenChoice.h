#pragma once

#include <QRect>
#include <QVector>

namespace Zarvel::PDF::Presentation {

// The first screen whose geometry wholly contains the window's, else the first; -1 for none.
int ChooseScreen(const QVector<QRect>& screens, const QRect& window);

}  // namespace Zarvel::PDF::Presentation
