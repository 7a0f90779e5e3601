#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace Zarvel::Gui {

// The product's standard file dialogs.
class StandardDialogs {
public:
    // As QFileDialog::getSaveFileName; empty when cancelled.
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, QString* selectedFilter = nullptr,
                                   QFileDialog::Options options = {});
};

}  // namespace Zarvel::Gui
