/*
 * Carries the custom colours of the Qt colour dialog from one run to the next. The constructor
 * loads them from the settings into the dialog's static table and the destructor writes the table
 * back, so an instance has to live as long as colours may be picked.
 */
#include <Application/LookAndFeel/ColorDialogHelper.h>

#include <Settings/ISettingsManager.h>

#include <QColor>
#include <QColorDialog>

#include <string>

namespace Zarvel::App {

namespace {

const std::string kGroup = "Zarvel::App::ColorDialogHelper";
const std::string kCountKey = kGroup + "/ColorsCount";

std::string ColorKey(int index) {
    return kGroup + "/Color" + std::to_string(index);
}

}  // namespace

ColorDialogHelper::ColorDialogHelper(const std::shared_ptr<IApplicationSettingsManager>& settings)
    : settings_(settings) {
    const int count = settings_->GetInt(kCountKey, 0);
    if (count < 1) {
        return;
    }
    // name() leaves out alpha, so transparent becomes "#000000", the value for an index with no
    // stored colour.
    const std::string black = QColor(Qt::transparent).name().toStdString();
    for (int i = 0; i < count; ++i) {
        QColor color;
        color.setNamedColor(QString::fromStdString(settings_->GetString(ColorKey(i), black)));
        QColorDialog::setCustomColor(i, color);
    }
}

ColorDialogHelper::~ColorDialogHelper() {
    // The colour table reports no changes, so the whole table is written every time.
    settings_->Remove(kGroup);
    const int count = QColorDialog::customCount();
    settings_->SetInt(kCountKey, count);
    for (int i = 0; i < count; ++i) {
        settings_->SetString(ColorKey(i), QColorDialog::customColor(i).name().toStdString());
    }
}

}  // namespace Zarvel::App
