/*
 * Keeps a QPrinter, the page placement and the list of pages to print in step with the dialog's
 * widgets. The constructor builds the widgets, applies the stored settings and connects the
 * signals last, so filling in the widgets starts no slot. After that a user's change goes into the
 * printer or into placement. A change to the page choice also rebuilds pagesToPrint and restarts
 * the preview at its first position. The preview then asks for a picture through paintRequested,
 * and the picture comes back through SetPreviewImage.
 */
#include <Foliandra/Print/PrintDialog.h>

#include "PrintDialogUi.h"

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Foliandra/Print/PrintPreview.h>
#include <QtUtils/Widgets.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExpValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace Zarvel::PDF {

namespace {

constexpr int kMinCustomScale = 10;
constexpr int kMaxCustomScale = 400;
// Numbers without a leading zero, alone or in pairs: "1-3, 5" passes, "0-3" does not. An
// unfinished "3-" may stand while it is typed, so ParsePageRange has to cope with it.
const char* const kPageRangePattern =
    "[1-9]+\\d*(?:-[1-9]+\\d*)?(?:,\\s?[1-9]+\\d*(?:-[1-9]+\\d*)?)*";

QString Tr(const char* text) { return QCoreApplication::translate("PrintDialog", text); }

QString PrinterItemText(const QPrinterInfo& info, bool sharedDescription) {
    return sharedDescription ? QStringLiteral("%1 (%2)").arg(info.description(), info.printerName())
                             : info.description();
}

}  // namespace

std::set<int> ParsePageRange(const QString& text, int pageCount) {
    std::set<int> pages;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.contains(QLatin1Char('-'))) {
            bool ok = false;
            const int page = part.trimmed().toInt(&ok, 10);
            if (ok && page >= 1 && page <= pageCount)
                pages.insert(page);
            continue;
        }
        // The outer pieces count, so "2-4-9" reads as 2 to 9. A missing end, as in "-5" or "5-",
        // fails toInt and the part is skipped.
        const QStringList pieces = part.split(QLatin1Char('-'));
        bool firstOk = false, lastOk = false;
        int first = pieces.front().trimmed().toInt(&firstOk, 10);
        int last = pieces.back().trimmed().toInt(&lastOk, 10);
        if (!firstOk || !lastOk)
            continue;
        if (last < first)
            std::swap(first, last);
        if (first > pageCount || last < 1)
            continue;
        // Clamping both ends keeps the loop within the document however large the typed numbers
        // are: with 10 pages, "8-2000" adds 8, 9 and 10.
        for (int page = std::max(first, 1); page <= std::min(last, pageCount); ++page)
            pages.insert(page);
    }
    return pages;
}

PrintDialog::PrintDialog(QPrinter* printer, const PrintSettings& params, int currentPage_, int pageCount_,
                         std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel, QWidget* parent)
    : QAbstractPrintDialog(printer, parent),
      placement(params.placement),
      currentPage(currentPage_),
      pageCount(pageCount_),
      ui(std::make_unique<Ui>()) {
    ui->SetupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);

    const QString locale = lookAndFeel ? QString::fromStdString(lookAndFeel->GetCurrentLocale()) : QString();
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->pageRangeEdit, ui->pageSubsetLabel,
                                                           ui->pageSubsetCombobox, ui->pageRangeRadiobutton,
                                                           ui->paperSizeInfoLabel, ui->paperSizeLabel})
        Util::applyProperty(widget, "Locale", locale);
    setLocale(QLocale(locale));
    Util::applyProperty(this, "Locale", locale);

    // ApplyParams needs the widgets from SetupUi. The paper list, page list and preview are then
    // filled by direct calls, because the connections that do this later are not made yet.
    ApplyParams(params);
    SetAdvanced(false);
    FillPaperFormats();
    UpdatePagesToPrint();
    RefreshPreviewPages();
    ConnectSignals();
    // The filter goes to the children that exist now; a child added later would need its own for
    // Return to reach eventFilter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Defined here because Ui is incomplete in the header and unique_ptr needs the full type to delete
// it.
PrintDialog::~PrintDialog() = default;

int PrintDialog::exec() { return QDialog::exec(); }

int PrintDialog::GetCopyCount() const { return ui->copyCountSpinbox->value(); }

bool PrintDialog::IsCollateCopies() const { return ui->collateCopiesCheckbox->isChecked(); }

PDF::PrintRange PrintDialog::GetRangeMode() const {
    if (ui->allPagesRadiobutton->isChecked())
        return PDF::PrintRange::All;
    if (ui->currentPageRadiobutton->isChecked())
        return PDF::PrintRange::Current;
    if (ui->pageRangeRadiobutton->isChecked())
        return PDF::PrintRange::Range;
    return PDF::PrintRange::All;
}

// The row number is the enum value, so the rows inserted in RetranslateUi must keep the order of
// PageSubset.
PageSubset PrintDialog::GetPageSubset() const { return static_cast<PageSubset>(ui->pageSubsetCombobox->currentIndex()); }

QString PrintDialog::GetPaperFormatName() const { return ui->paperFormatsCombobox->currentText(); }

bool PrintDialog::IsAdvanced() const { return ui->advanceButton->isChecked(); }

void PrintDialog::ApplyParams(const PrintSettings& params) {
    ui->copyCountSpinbox->setValue(params.copies);
    // Reads the value back from the spin box, which has clamped it to 1..100: a stored 0 becomes 1
    // and leaves collation disabled.
    ui->collateCopiesCheckbox->setEnabled(ui->copyCountSpinbox->value() > 1);
    ui->collateCopiesCheckbox->setChecked(params.collate);

    switch (params.range) {
    case PDF::PrintRange::Current:
        ui->currentPageRadiobutton->setChecked(true);
        break;
    case PDF::PrintRange::Range:
        ui->pageRangeRadiobutton->setChecked(true);
        break;
    default:
        ui->allPagesRadiobutton->setChecked(true);
        break;
    }
    ui->pageRangeEdit->setEnabled(params.range == PDF::PrintRange::Range);
    ui->pageSubsetCombobox->setCurrentIndex(static_cast<int>(params.subset));

    switch (params.placement.orientation) {
    case PrintOrientation::Auto:
        ui->autoRadiobutton->setChecked(true);
        break;
    case PrintOrientation::Landscape:
        ui->landscapeRadiobutton->setChecked(true);
        break;
    case PrintOrientation::Portrait:
        ui->portraitRadiobutton->setChecked(true);
        break;
    }
    ui->pageRangeEdit->setText(QStringLiteral("%1-%2").arg(1).arg(pageCount));
    ui->preview->SetPageCount(pageCount);

    switch (params.placement.scaleMode) {
    case PageScaleType::ActualSize:
        ui->actualScaleRadiobutton->setChecked(true);
        break;
    case PageScaleType::FitToPage:
        ui->scaleFitToPageRadiobutton->setChecked(true);
        break;
    case PageScaleType::FitToPrintableArea:
        ui->scaleFitToPrintableAreaRadiobutton->setChecked(true);
        break;
    default:
        ui->customScaleRadiobutton->setChecked(true);
        break;
    }
    const bool custom = params.placement.scaleMode == PageScaleType::Custom;
    ui->customScaleLabel->setEnabled(custom);
    ui->customScaleEdit->setEnabled(custom);
    // Rounded, because a float factor can lie just below its percent: 0.29 times 100 gives
    // 28.99..., which truncation would show as 28.
    ui->customScaleEdit->setText(QString::number(std::lround(params.placement.customScale * 100.0)));
    ui->customScaleEdit->setValidator(new QIntValidator(kMinCustomScale, kMaxCustomScale, this));
    ui->customScaleEdit->setToolTip(Tr("From %1 to %2").arg(kMinCustomScale).arg(kMaxCustomScale));
    ui->pageRangeEdit->setValidator(
        new QRegExpValidator(QRegExp(QLatin1String(kPageRangePattern), Qt::CaseSensitive), this));

    FillPrinterList();
    for (QComboBox* combo : {ui->printerNamesCombobox, ui->pageSubsetCombobox, ui->paperFormatsCombobox})
        combo->setItemDelegate(new QStyledItemDelegate(this));
    // Ties the dialog's size to its layout's size hint, so it grows and shrinks when SetAdvanced
    // shows or hides widgets.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void PrintDialog::FillPrinterList() {
    QComboBox* combo = ui->printerNamesCombobox;
    combo->clear();
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    QMap<QString, int> descriptions;
    for (const QPrinterInfo& info : printers)
        ++descriptions[info.description()];
    // Each row carries its printer's name, so two printers with one description stay apart.
    for (const QPrinterInfo& info : printers)
        combo->addItem(PrinterItemText(info, descriptions.value(info.description()) > 1), info.printerName());
    combo->setCurrentIndex(combo->findData(printer()->printerName()));
}

// Takes the new printer from the row's data, not from its text. A text that fits no row, or a row
// without a printer name, is undone by selecting the printer in use.
void PrintDialog::OnPrinterChanged(const QString& text) {
    QComboBox* combo = ui->printerNamesCombobox;
    const int row = combo->currentIndex();
    if (row < 0 || combo->itemText(row) != text || combo->itemData(row).toString().isEmpty()) {
        // Restoring the selection would emit currentTextChanged and call this method again, so the
        // box is silenced meanwhile.
        const QSignalBlocker blocker(combo);
        const int current = combo->findData(printer()->printerName());
        combo->setCurrentIndex(current);
        if (combo->isEditable())
            combo->setEditText(current >= 0 ? combo->itemText(current) : QString());
        return;
    }
    // The printer is switched first, because FillPaperFormats asks for the sizes of the printer
    // set now.
    printer()->setPrinterName(combo->itemData(row).toString());
    FillPaperFormats();
}

void PrintDialog::FillPaperFormats() {
    // Taken before the list is cleared: once the signals are connected, the first row added
    // becomes current and SetPaperFormat writes it into the printer. With A4 remembered and Letter
    // listed first, the printer goes to Letter and back to A4 at setCurrentText. If the printer
    // offers no A4, setCurrentText finds no row and Letter stays.
    const QPageSize remembered = printer()->pageLayout().pageSize();
    ui->paperFormatsCombobox->clear();
    for (const QPageSize& size : QPrinterInfo(*printer()).supportedPageSizes())
        ui->paperFormatsCombobox->addItem(size.name());
    ui->paperFormatsCombobox->setCurrentText(remembered.name());
    ShowPaperSizeInfo(printer()->pageLayout().pageSize());
}

// A name the printer does not offer, including the empty one sent when the list is cleared,
// changes nothing.
void PrintDialog::SetPaperFormat(const QString& name) {
    const QList<QPageSize> sizes = QPrinterInfo(*printer()).supportedPageSizes();
    const auto found = std::find_if(sizes.begin(), sizes.end(), [&](const QPageSize& size) { return size.name() == name; });
    if (found == sizes.end())
        return;
    printer()->setPageSize(*found);
    ShowPaperSizeInfo(printer()->pageLayout().pageSize());
    UpdatePreview();
}

void PrintDialog::ShowPaperSizeInfo(const QPageSize& size) {
    const QSizeF mm = size.size(QPageSize::Millimeter);
    ui->paperSizeInfoLabel->setText(
        QStringLiteral("%1 x %2 mm").arg(QString::number(mm.width(), 'g', 6), QString::number(mm.height(), 'g', 6)));
}

void PrintDialog::CopyCountChanged(int count) {
    if (count < 1)
        return;
    ui->collateCopiesCheckbox->setEnabled(count > 1);
    printer()->setCopyCount(count);
}

// QPrinter has no automatic orientation, so Auto is kept in placement alone and the printer is set
// to portrait for it. The printer's layout has to change before UpdatePreview reads it.
void PrintDialog::SetOrientation(PrintOrientation orientation) {
    placement.orientation = orientation;
    printer()->setPageOrientation(orientation == PrintOrientation::Landscape ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait);
    UpdatePreview();
}

void PrintDialog::SetScaleMode(PageScaleType mode) {
    placement.scaleMode = mode;
    UpdatePreview();
}

// Runs for each edit: typing 150 passes through 1, which is refused, and 15, taken as 0.15, before
// it ends at 1.5. A refused text leaves the previous factor in force.
void PrintDialog::CustomScaleChanged() {
    bool ok = false;
    const int value = ui->customScaleEdit->text().toInt(&ok, 10);
    // The validator lets larger numbers stand while they are typed; they are no factor.
    if (!ok || value < kMinCustomScale || value > kMaxCustomScale)
        return;
    placement.customScale = static_cast<float>(value) / 100.0f;
    UpdatePreview();
}

// Called with false by the constructor, later with the details button's checked state. The button
// has already switched when its click arrives, so UpdateSubsetVisible, which reads the button,
// agrees with the argument.
void PrintDialog::SetAdvanced(bool advanced) {
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->printerSettingsButton, ui->scaleGroupWidget})
        widget->setVisible(advanced);
    UpdateSubsetVisible();
    ui->preview->SetInfoVisible(advanced);
    ui->advanceButton->setText(advanced ? Tr("Hide details") : Tr("Show details"));
    // Style sheet rules that test a property are not evaluated again when it changes, so each
    // widget is repolished after the change.
    Util::applyProperty(ui->preview, "Advanced", advanced);
    Util::repolishWidgetRecursive(ui->preview);
    Util::applyProperty(this, "Advanced", advanced);
    Util::repolishWidgetRecursive(this);
}

// A subset that leaves pages out stays in sight in the simple form too.
void PrintDialog::UpdateSubsetVisible() {
    // With the odd pages chosen, the box stays when the details are hidden; going back to all
    // pages in the simple form hides it at once.
    const bool visible = ui->advanceButton->isChecked() ||
                         ui->pageSubsetCombobox->currentIndex() != static_cast<int>(PageSubset::All);
    ui->pageSubsetLabel->setVisible(visible);
    ui->pageSubsetCombobox->setVisible(visible);
}

void PrintDialog::SetSubsetEnabled(bool enabled) {
    ui->pageSubsetCombobox->setEnabled(enabled);
    ui->pageSubsetLabel->setEnabled(enabled);
}

// Passes the printable rectangle, so the sheet's proportions leave out the margins. The size goes
// in before Refresh, which asks for the image.
void PrintDialog::UpdatePreview() {
    ui->preview->SetPaperSize(printer()->pageLayout().paintRectPoints().size());
    ui->preview->Refresh();
}

// The preview counts positions in pagesToPrint, not document pages. It returns to position 1
// because the old position may lie beyond the end of the new list.
void PrintDialog::RefreshPreviewPages() {
    ui->preview->SetPageCount(static_cast<int>(pagesToPrint.size()));
    ui->preview->SetCurrentPage(1);
    UpdatePreview();
}

void PrintDialog::SetPreviewImage(const QImage& image) { ui->preview->SetImage(image); }

void PrintDialog::UpdatePagesToPrint() {
    pagesToPrint.clear();
    switch (printer()->printRange()) {
    case QPrinter::AllPages:
        for (int page = 1; page <= pageCount; ++page)
            pagesToPrint.push_back(page);
        break;
    case QPrinter::PageRange: {
        const std::set<int> pages = ParsePageRange(ui->pageRangeEdit->text(), pageCount);
        // A text that names no page of the document, such as "50" with 10 pages, stands for the
        // current page.
        if (pages.empty())
            pagesToPrint.push_back(currentPage);
        else
            pagesToPrint.assign(pages.begin(), pages.end());
        break;
    }
    case QPrinter::CurrentPage:
        pagesToPrint.push_back(currentPage);
        break;
    case QPrinter::Selection:
        break;
    }
    // A single page is kept whatever the subset says. From 3, 4, 5 and 6 the even subset drops
    // page numbers with remainder 1 and leaves 4 and 6; from 1 and 3 it leaves nothing.
    if (pagesToPrint.size() >= 2) {
        const int subset = ui->pageSubsetCombobox->currentIndex();
        if (subset == static_cast<int>(PageSubset::Even) || subset == static_cast<int>(PageSubset::Odd)) {
            const int dropped = subset == static_cast<int>(PageSubset::Even) ? 1 : 0;
            pagesToPrint.erase(std::remove_if(pagesToPrint.begin(), pagesToPrint.end(),
                                              [dropped](int page) { return page % 2 == dropped; }),
                               pagesToPrint.end());
        }
    }
    UpdatePrintEnabled();
}

// An empty page list would still make the printer eject one blank sheet.
void PrintDialog::UpdatePrintEnabled() { ui->printButton->setEnabled(!pagesToPrint.empty()); }

void PrintDialog::UpdatePrintRangeControls(QAbstractPrintDialog::PrintRange range) {
    // Goes into the printer first, as UpdatePagesToPrint reads the range from there.
    setPrintRange(range);
    UpdatePagesToPrint();
    RefreshPreviewPages();
    SetSubsetEnabled(pagesToPrint.size() >= 2);
    // setText emits textChanged when the text differs, and OnRangeTextChanged then builds the list
    // anew. If "5" was left by the current page choice, a switch to the range first lists page 5
    // and then, with "1-12", the whole document less what the subset drops.
    ui->pageRangeEdit->setText(range == QAbstractPrintDialog::CurrentPage
                                   ? QString::number(currentPage)
                                   : QStringLiteral("%1-%2").arg(1).arg(pageCount));
}

// The subset box depends on the pages the text names before the subset is applied. With "1-2" and
// the even subset one page is left, yet the box stays enabled and the choice can be undone.
void PrintDialog::OnRangeTextChanged(const QString& text) {
    SetSubsetEnabled(ParsePageRange(text, pageCount).size() > 1);
    UpdatePagesToPrint();
    RefreshPreviewPages();
}

// Turns the preview's position into a document page: for "4,8,9" position 2 is page 8. A position
// outside the list gives the first page.
int PrintDialog::GetPreviewPageNumber() const {
    if (pagesToPrint.empty())
        return 0;
    if (printer()->printRange() == QPrinter::CurrentPage)
        return currentPage;
    const int position = ui->preview->GetCurrentPage();
    if (position < 1 || position > static_cast<int>(pagesToPrint.size()))
        return pagesToPrint.front();
    return pagesToPrint[static_cast<size_t>(position - 1)];
}

void PrintDialog::SetPreviewScaleInfo(const QSizeF& documentSize) {
    // A size within a few points of a standard format takes that format's exact measures. Dividing
    // the millimetres by ten gives the centimetres SetInfo expects.
    const QPageSize documentFormat(documentSize.toSize(), QString(), QPageSize::FuzzyMatch);
    // The page as the worker places it (turned already where the placement turns it) on the paper
    // as it lies in the printer's orientation: the caption reads both the same way round.
    const QSizeF document = documentFormat.size(QPageSize::Millimeter) / 10.0;
    QSizeF paper = printer()->pageLayout().pageSize().size(QPageSize::Millimeter) / 10.0;
    if (printer()->pageLayout().orientation() == QPageLayout::Landscape)
        paper.transpose();

    // The smaller ratio makes both sides fit. A5, 14.8 x 21 cm, on upright A4 gives 1.419 and
    // 1.414, so 141 percent, as the cast rounds down. A page without extent counts as 100.
    auto fitToPage = [&] {
        if (document.width() <= 0 || document.height() <= 0)
            return 100;
        const double fit = std::min(paper.height() / document.height(), paper.width() / document.width());
        return static_cast<int>(fit * 100.0);
    };
    int percentage = 100;
    switch (placement.scaleMode) {
    case PageScaleType::FitToPage:
        percentage = fitToPage();
        break;
    case PageScaleType::FitToPrintableArea:
        // Shrinks but does not enlarge: A5 on A4 stays at 100, while A3 on A4 goes down to 70.
        percentage = document.width() < paper.width() && document.height() < paper.height() ? 100 : fitToPage();
        break;
    case PageScaleType::Custom:
        percentage = static_cast<int>(std::lround(placement.customScale * 100.0));
        break;
    default:
        break;
    }
    ui->preview->SetInfo(paper, document, percentage);
}

void PrintDialog::ConnectSignals() {
    connect(ui->printButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->advanceButton, &QPushButton::clicked, this, &PrintDialog::SetAdvanced);
    connect(ui->printerNamesCombobox, &QComboBox::currentTextChanged, this, &PrintDialog::OnPrinterChanged);
    connect(ui->printerSettingsButton, &QPushButton::clicked, this, [this] { done(2); });
    // toggled also reports the button being switched off, so the field is disabled when another
    // scale is chosen. The mode itself follows clicked.
    connect(ui->customScaleRadiobutton, &QRadioButton::toggled, this, [this](bool on) {
        ui->customScaleEdit->setEnabled(on);
        ui->customScaleLabel->setEnabled(on);
    });
    connect(ui->customScaleEdit, &QLineEdit::textEdited, this, &PrintDialog::CustomScaleChanged);
    connect(ui->actualScaleRadiobutton, &QRadioButton::clicked, this, [this] { SetScaleMode(PageScaleType::ActualSize); });
    connect(ui->scaleFitToPageRadiobutton, &QRadioButton::clicked, this, [this] { SetScaleMode(PageScaleType::FitToPage); });
    connect(ui->scaleFitToPrintableAreaRadiobutton, &QRadioButton::clicked, this,
            [this] { SetScaleMode(PageScaleType::FitToPrintableArea); });
    connect(ui->customScaleRadiobutton, &QRadioButton::clicked, this, [this] { SetScaleMode(PageScaleType::Custom); });
    // A change of choice toggles two buttons, the old one off and the new one on; the test lets
    // the new one alone act.
    connect(ui->allPagesRadiobutton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            UpdatePrintRangeControls(QAbstractPrintDialog::AllPages);
    });
    connect(ui->currentPageRadiobutton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            UpdatePrintRangeControls(QAbstractPrintDialog::CurrentPage);
    });
    connect(ui->pageRangeRadiobutton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            UpdatePrintRangeControls(QAbstractPrintDialog::PageRange);
        ui->pageRangeEdit->setEnabled(on);
    });
    connect(ui->pageRangeEdit, &QLineEdit::textChanged, this, &PrintDialog::OnRangeTextChanged);
    connect(ui->pageSubsetCombobox, &QComboBox::currentTextChanged, this, [this] {
        UpdatePagesToPrint();
        RefreshPreviewPages();
        UpdateSubsetVisible();
    });
    connect(ui->paperFormatsCombobox, &QComboBox::currentTextChanged, this, &PrintDialog::SetPaperFormat);
    connect(ui->copyCountSpinbox, QOverload<int>::of(&QSpinBox::valueChanged), this, &PrintDialog::CopyCountChanged);
    connect(ui->collateCopiesCheckbox, &QCheckBox::stateChanged, this,
            [this](int state) { printer()->setCollateCopies(state == Qt::Checked); });
    connect(ui->portraitRadiobutton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetOrientation(PrintOrientation::Portrait);
    });
    connect(ui->landscapeRadiobutton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetOrientation(PrintOrientation::Landscape);
    });
    connect(ui->autoRadiobutton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            SetOrientation(PrintOrientation::Auto);
    });
    connect(ui->preview, &PrintPreview::paintRequested, this, &PrintDialog::paintRequested);
}

bool PrintDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        // Return prints, unless there is nothing to print.
        if (ui->printButton->isEnabled())
            accept();
        // Return is swallowed even when printing is disabled, so a focused child such as Cancel
        // does not react to it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PrintDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragOrigin = event->globalPos();
}

void PrintDialog::mouseReleaseEvent(QMouseEvent*) { dragOrigin = QPoint(); }

void PrintDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragOrigin.isNull())
        return;
    // Moves by the distance since the last event: from 100,100 to 110,105 the dialog shifts by 10
    // and 5. Global positions are used because local ones change as the dialog moves.
    move(pos() + (event->globalPos() - dragOrigin));
    dragOrigin = event->globalPos();
}

}  // namespace Zarvel::PDF
