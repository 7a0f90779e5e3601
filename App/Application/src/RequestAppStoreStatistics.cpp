/*
 * Shows a modal consent question about usage statistics and stores the answer, unless it has been
 * answered before or statistics are already on.
 */
#include "RequestAppStoreStatistics.h"

#include <Application/SharedConstants.h>
#include <QtUtils/AlertBox.h>
#include <Settings/ISettingsManager.h>

#include <QAbstractButton>
#include <QApplication>

namespace Zarvel::App {
namespace {
// A missing key counts as true, so renaming it would ask users again who have already answered.
constexpr char kFirstShow[] = "is_first_show_appstore_statistic";
}  // namespace

void RequestAppStoreStatistics(const std::shared_ptr<IProductSettingsManager>& settings) {
    if (!settings->GetBool(kFirstShow, true)) {
        return;
    }
    // Returns without clearing the first-show flag, so the question can still appear later if
    // statistics are switched off.
    if (settings->GetBool(SharedSettings::SendStatistics, false)) {
        return;
    }
    Util::AlertBox box(Util::AlertBox::Warning, QApplication::tr("Attention"),
                       QApplication::tr("Help improve Zarvel software by automatically sending anonymous usage stats"),
                       QMessageBox::Ok | QMessageBox::Cancel, nullptr,
                       Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setObjectName("requestAppStoreStatistics");
    box.button(QMessageBox::Ok)->setText(QApplication::tr("Agree"));
    box.button(QMessageBox::Cancel)->setText(QApplication::tr("Disagree"));
    // Enter and Escape both lead to "Disagree", so consent takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    const QMessageBox::StandardButton clicked = box.Exec();
    // Anything but "Agree" is stored as a refusal.
    settings->SetBool(SharedSettings::SendStatistics, clicked == QMessageBox::Ok);
    settings->SetBool(kFirstShow, false);
}

}  // namespace Zarvel::App
