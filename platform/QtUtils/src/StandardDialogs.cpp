/*
 * Passes a save-file request on to QFileDialog unchanged; the result is an empty string when the
 * user cancels.
 */
#include <QtUtils/StandardDialogs.h>

namespace Zarvel::Gui {

QString StandardDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter, QString* selectedFilter,
                                         QFileDialog::Options options) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter, options);
}

}  // namespace Zarvel::Gui
