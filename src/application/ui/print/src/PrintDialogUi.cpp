/*
 * Creates the dialog's widgets, arranges them in nested layouts and fills in the translated texts;
 * it connects no signals and applies no stored settings. SetupUi works in a fixed order: first the
 * widgets, then the layouts that take them in, then RetranslateUi, which also sets the copy range
 * and inserts the subset rows. Widgets and layouts belong to their Qt parents, so nothing here is
 * deleted by hand.
 */
#include "PrintDialogUi.h"

#include <Foliandra/Print/PrintPreview.h>
#include <Foliandra/UI/TightLayout.h>
#include <QtUtils/Widgets.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace Zarvel::PDF {

using UI::MakeFlatHBoxLayout;
using UI::MakeFlatVBoxLayout;

namespace {

// The parent owns the new widget. The object name is what a style sheet's #name selector and
// findChild look for.
template <typename Widget>
Widget* Make(QWidget* parent, const char* name) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Every layout of the dialog is flat and has a named controller the style sheet can address.
template <typename Layout>
Layout* Named(Layout* layout, QWidget* owner, const char* name) {
    // Names the controller, not the layout. The layout comes back as it was passed, so the call
    // can wrap its creation.
    Util::installLayoutController(layout, owner)->setObjectName(QLatin1String(name));
    return layout;
}

// The context is spelled as in PrintDialog.cpp, so both files look their texts up under one name.
QString Tr(const char* text) { return QCoreApplication::translate("PrintDialog", text); }

}  // namespace

// Takes the object name from the member's own name, so the two cannot drift apart; renaming a
// member therefore also changes the name a style sheet has to use.
#define FOLVANE_MAKE(member, type, parent) member = Make<type>(parent, #member)

void PrintDialog::Ui::SetupUi(PrintDialog* dialog) {
    FOLVANE_MAKE(printerLabel, QLabel, dialog);
    FOLVANE_MAKE(printerNamesCombobox, QComboBox, dialog);
    FOLVANE_MAKE(printerSettingsButton, QPushButton, dialog);
    FOLVANE_MAKE(copyLabel, QLabel, dialog);
    FOLVANE_MAKE(copyCountSpinbox, QSpinBox, dialog);
    FOLVANE_MAKE(collateCopiesCheckbox, QCheckBox, dialog);
    FOLVANE_MAKE(printRangeTitleLabel, QLabel, dialog);
    FOLVANE_MAKE(printRangeGroupWidget, QFrame, dialog);
    // Radio buttons exclude each other among siblings. The page range, scale and orientation
    // buttons each have a frame of their own, so choosing Landscape does not uncheck "All".
    FOLVANE_MAKE(allPagesRadiobutton, QRadioButton, printRangeGroupWidget);
    FOLVANE_MAKE(currentPageRadiobutton, QRadioButton, printRangeGroupWidget);
    FOLVANE_MAKE(pageRangeRadiobutton, QRadioButton, printRangeGroupWidget);
    FOLVANE_MAKE(pageRangeEdit, QLineEdit, printRangeGroupWidget);
    FOLVANE_MAKE(pageSubsetLabel, QLabel, dialog);
    FOLVANE_MAKE(pageSubsetCombobox, QComboBox, dialog);
    FOLVANE_MAKE(paperSizeLabel, QLabel, dialog);
    FOLVANE_MAKE(paperFormatsCombobox, QComboBox, dialog);
    FOLVANE_MAKE(paperSizeInfoLabel, QLabel, dialog);
    FOLVANE_MAKE(scaleGroupWidget, QFrame, dialog);
    FOLVANE_MAKE(scaleTitleLabel, QLabel, scaleGroupWidget);
    FOLVANE_MAKE(actualScaleRadiobutton, QRadioButton, scaleGroupWidget);
    FOLVANE_MAKE(scaleFitToPageRadiobutton, QRadioButton, scaleGroupWidget);
    FOLVANE_MAKE(scaleFitToPrintableAreaRadiobutton, QRadioButton, scaleGroupWidget);
    FOLVANE_MAKE(customScaleRadiobutton, QRadioButton, scaleGroupWidget);
    FOLVANE_MAKE(customScaleEdit, QLineEdit, scaleGroupWidget);
    FOLVANE_MAKE(customScaleLabel, QLabel, scaleGroupWidget);
    FOLVANE_MAKE(orientationGroupWidget, QFrame, dialog);
    FOLVANE_MAKE(orientationTitleLabel, QLabel, dialog);
    FOLVANE_MAKE(autoRadiobutton, QRadioButton, orientationGroupWidget);
    FOLVANE_MAKE(portraitRadiobutton, QRadioButton, orientationGroupWidget);
    FOLVANE_MAKE(landscapeRadiobutton, QRadioButton, orientationGroupWidget);
    FOLVANE_MAKE(printButton, QPushButton, dialog);
    FOLVANE_MAKE(cancelButton, QPushButton, dialog);
    FOLVANE_MAKE(advanceButton, QPushButton, dialog);
    FOLVANE_MAKE(preview, PrintPreview, dialog);
    // Not a member: after this method it is reached by its object name or as a child of the
    // dialog.
    auto* separator = Make<QWidget>(dialog, "separatorWidget");

    // Given the dialog as parent, this layout becomes the dialog's own, which ApplyParams finds
    // through layout(). The others start without a parent and pass to the layout or widget they
    // are added to.
    auto* general = Named(UI::Tight(new QVBoxLayout(dialog)), dialog, "generalLayoutController");
    auto* common = Named(MakeFlatHBoxLayout(), dialog, "commonLayoutController");
    general->addLayout(common);

    auto* settings = Named(MakeFlatVBoxLayout(), dialog, "settingsLayoutController");
    common->addLayout(settings);
    auto* printInfo = Named(MakeFlatHBoxLayout(), dialog, "printInfoLayoutController");
    printInfo->addWidget(printerLabel);
    printInfo->addWidget(printerNamesCombobox);
    printInfo->addStretch();
    settings->addLayout(printInfo);
    auto* copy = Named(MakeFlatHBoxLayout(), dialog, "copyLayoutController");
    copy->addWidget(copyLabel);
    auto* copyCount = Named(MakeFlatHBoxLayout(), dialog, "copyCountLayoutController");
    copyCount->addWidget(copyCountSpinbox);
    copyCount->addWidget(collateCopiesCheckbox);
    copy->addLayout(copyCount);
    copy->addStretch();
    settings->addLayout(copy);
    auto* pageSettings = Named(MakeFlatVBoxLayout(), dialog, "pageSettingsLayoutController");
    pageSettings->addWidget(printRangeGroupWidget);
    auto* subset = Named(MakeFlatHBoxLayout(), dialog, "pageSubsetLayoutController");
    subset->addWidget(pageSubsetLabel);
    subset->addWidget(pageSubsetCombobox);
    pageSettings->addLayout(subset);
    auto* paperSize = Named(MakeFlatHBoxLayout(), dialog, "paperSizeLayoutController");
    paperSize->addWidget(paperSizeLabel);
    paperSize->addWidget(paperFormatsCombobox);
    paperSize->addWidget(paperSizeInfoLabel);
    pageSettings->addLayout(paperSize);
    settings->addLayout(pageSettings);
    // One frame holds the scale rows, so SetAdvanced shows or hides them together.
    settings->addWidget(scaleGroupWidget);
    auto* orientation = Named(MakeFlatVBoxLayout(), dialog, "orientatioLayoutController");
    orientation->addWidget(orientationTitleLabel);
    orientation->addWidget(orientationGroupWidget);
    settings->addLayout(orientation);
    // Takes up the spare height, so the rows stay at the top when the preview column is taller.
    settings->addStretch();

    auto* previewColumn = Named(MakeFlatVBoxLayout(), dialog, "previewLayoutController");
    auto* printerSettings = Named(MakeFlatHBoxLayout(), dialog, "printerSettingsLayoutController");
    printerSettings->addWidget(printerSettingsButton);
    printerSettings->addStretch();
    previewColumn->addLayout(printerSettings);
    previewColumn->addWidget(separator);
    previewColumn->addWidget(preview);
    previewColumn->addStretch();
    common->addLayout(previewColumn);

    auto* controlButtons = Named(MakeFlatHBoxLayout(), dialog, "controlButtonsLayoutController");
    controlButtons->addWidget(advanceButton);
    // The stretch keeps the details button at the left and pushes Cancel and Print to the right.
    controlButtons->addStretch();
    controlButtons->addWidget(cancelButton);
    controlButtons->addWidget(printButton);
    general->addLayout(controlButtons);

    auto* printRange = Named(MakeFlatVBoxLayout(), printRangeGroupWidget, "printRangeLayoutController");
    printRange->addWidget(printRangeTitleLabel);
    auto* allAndCurrent = Named(MakeFlatHBoxLayout(), printRangeGroupWidget, "allAndCurrentLayoutController");
    allAndCurrent->addWidget(allPagesRadiobutton);
    allAndCurrent->addWidget(currentPageRadiobutton);
    allAndCurrent->addStretch();
    printRange->addLayout(allAndCurrent);
    auto* pageRange = Named(MakeFlatHBoxLayout(), printRangeGroupWidget, "pageRangeLayoutController");
    pageRange->addWidget(pageRangeRadiobutton);
    pageRange->addWidget(pageRangeEdit);
    printRange->addLayout(pageRange);
    // Installing the layout makes the widgets in it children of the frame, including the title
    // label, which was created as a child of the dialog.
    printRangeGroupWidget->setLayout(printRange);

    auto* scale = Named(MakeFlatVBoxLayout(), scaleGroupWidget, "scaleFactorLayoutController");
    scale->addWidget(scaleTitleLabel);
    // Adds one row for a scale choice; the stretch at its end keeps the widgets together at the
    // left. The rows appear in the order of the calls.
    auto addChoice = [&](const char* name, std::initializer_list<QWidget*> widgets) {
        auto* row = Named(MakeFlatHBoxLayout(), scaleGroupWidget, name);
        for (QWidget* widget : widgets)
            row->addWidget(widget);
        row->addStretch();
        scale->addLayout(row);
    };
    addChoice("actualScaleLayoutController", {actualScaleRadiobutton});
    addChoice("scaleFitToPageLayoutController", {scaleFitToPageRadiobutton});
    addChoice("scaleFitToPrintableAreaLayoutController", {scaleFitToPrintableAreaRadiobutton});
    addChoice("customScaleLayoutController", {customScaleRadiobutton, customScaleEdit, customScaleLabel});
    scaleGroupWidget->setLayout(scale);

    auto* orientationButtons = Named(MakeFlatHBoxLayout(), dialog, "orientationRbtnsLayoutController");
    orientationButtons->addWidget(autoRadiobutton);
    orientationButtons->addWidget(portraitRadiobutton);
    orientationButtons->addWidget(landscapeRadiobutton);
    orientationButtons->addStretch();
    orientationGroupWidget->setLayout(orientationButtons);

    // Concerns entries made by the user. Rows added by code are not checked, so two printers with
    // one description still get two rows.
    printerNamesCombobox->setDuplicatesEnabled(false);
    // Makes the button keep a checked state, which IsAdvanced reads and clicked hands to
    // SetAdvanced; an ordinary button would send false each time.
    advanceButton->setCheckable(true);
    RetranslateUi();
}

// Runs once for a dialog: insertItem adds rows rather than replacing them, so a second call would
// double the subset list and also set the copies back to 1.
void PrintDialog::Ui::RetranslateUi() {
    printerLabel->setText(Tr("Printer:"));
    printerSettingsButton->setText(Tr("Printer Settings"));
    copyLabel->setText(Tr("Copy:"));
    // The range clamps what ApplyParams sets later, so it has to be in place first; a stored 250
    // becomes 100.
    copyCountSpinbox->setRange(1, 100);
    copyCountSpinbox->setValue(1);
    collateCopiesCheckbox->setText(Tr("Collate copies"));
    printRangeTitleLabel->setText(Tr("Pages for printing:"));
    allPagesRadiobutton->setText(Tr("All"));
    currentPageRadiobutton->setText(Tr("Current"));
    pageRangeRadiobutton->setText(Tr("Pages:"));
    pageRangeEdit->setToolTip(Tr("For example: 1-3,5,7-15"));
    pageSubsetLabel->setText(Tr("Page Subset: "));
    // Row 0 keeps the whole range, row 1 the even and row 2 the odd pages. The row numbers are
    // cast to and from PageSubset, so the order is part of the logic, not of the wording.
    pageSubsetCombobox->insertItem(0, Tr("All pages from range"));
    pageSubsetCombobox->insertItem(1, Tr("Even pages from range"));
    pageSubsetCombobox->insertItem(2, Tr("Odd pages from range"));
    paperSizeLabel->setText(Tr("Paper Size:"));
    scaleTitleLabel->setText(Tr("Scale:"));
    actualScaleRadiobutton->setText(Tr("Actual size"));
    scaleFitToPageRadiobutton->setText(Tr("Fit to page"));
    scaleFitToPrintableAreaRadiobutton->setText(Tr("Fit to printable area"));
    customScaleRadiobutton->setText(Tr("Custom:"));
    customScaleLabel->setText(Tr("%"));
    orientationTitleLabel->setText(Tr("Orientation:"));
    autoRadiobutton->setText(Tr("Auto"));
    portraitRadiobutton->setText(Tr("Portrait"));
    landscapeRadiobutton->setText(Tr("Landscape"));
    advanceButton->setText(Tr("Show details"));
    printButton->setText(Tr("Print"));
    cancelButton->setText(Tr("Cancel"));
}

}  // namespace Zarvel::PDF
