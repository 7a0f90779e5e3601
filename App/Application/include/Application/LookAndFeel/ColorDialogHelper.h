#pragma once

#include <memory>

namespace Zarvel::App {

class IApplicationSettingsManager;

// Keeps the colour dialog's custom colours from one run to the next: construction loads the
// stored colours into QColorDialog's process-wide table, destruction writes the table back.
// Hold one around the use of a colour dialog.
class ColorDialogHelper {
public:
    explicit ColorDialogHelper(const std::shared_ptr<IApplicationSettingsManager>& settings);
    // A copy loads nothing; it saves when it goes, like the original.
    ColorDialogHelper(const ColorDialogHelper& other) = default;
    ColorDialogHelper& operator=(const ColorDialogHelper& other) = default;
    virtual ~ColorDialogHelper();

private:
    std::shared_ptr<IApplicationSettingsManager> settings_;
};

}  // namespace Zarvel::App
