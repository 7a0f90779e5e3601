/*
 * Declares the holder of the print dialog's widget pointers and SetupUi, the step that takes the
 * dialog. The pointers are raw and no destructor is declared here, so destroying a Ui frees none
 * of the widgets; that falls to their Qt parents.
 */
#pragma once

#include <Foliandra/Print/PrintDialog.h>

// Forward declarations are enough because the class holds only pointers; a source that calls into
// a widget must include that widget's own Qt header.
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace Zarvel::PDF {

class PrintPreview;

// The print dialog's widgets, children of the dialog or of its three group frames.
class PrintDialog::Ui {
public:
    void SetupUi(PrintDialog* dialog);

    // Every pointer starts null, so a use before it is assigned is a null dereference rather than
    // a read from a random address.
    QLabel* printerLabel = nullptr;
    QComboBox* printerNamesCombobox = nullptr;
    QPushButton* printerSettingsButton = nullptr;
    QLabel* copyLabel = nullptr;
    QSpinBox* copyCountSpinbox = nullptr;
    QCheckBox* collateCopiesCheckbox = nullptr;
    QLabel* printRangeTitleLabel = nullptr;
    QFrame* printRangeGroupWidget = nullptr;
    QRadioButton* allPagesRadiobutton = nullptr;
    QRadioButton* currentPageRadiobutton = nullptr;
    QRadioButton* pageRangeRadiobutton = nullptr;
    QLineEdit* pageRangeEdit = nullptr;
    QLabel* pageSubsetLabel = nullptr;
    QComboBox* pageSubsetCombobox = nullptr;
    QLabel* paperSizeLabel = nullptr;
    QComboBox* paperFormatsCombobox = nullptr;
    QLabel* paperSizeInfoLabel = nullptr;
    QFrame* scaleGroupWidget = nullptr;
    QLabel* scaleTitleLabel = nullptr;
    QRadioButton* actualScaleRadiobutton = nullptr;
    QRadioButton* scaleFitToPageRadiobutton = nullptr;
    QRadioButton* scaleFitToPrintableAreaRadiobutton = nullptr;
    QRadioButton* customScaleRadiobutton = nullptr;
    QLineEdit* customScaleEdit = nullptr;
    QLabel* customScaleLabel = nullptr;
    QFrame* orientationGroupWidget = nullptr;
    QLabel* orientationTitleLabel = nullptr;
    QRadioButton* autoRadiobutton = nullptr;
    QRadioButton* portraitRadiobutton = nullptr;
    QRadioButton* landscapeRadiobutton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* advanceButton = nullptr;
    PrintPreview* preview = nullptr;

private:
    void RetranslateUi();
};

}  // namespace Zarvel::PDF
