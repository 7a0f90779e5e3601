#include "SystemPrintRange.h"

#include <Foliandra/Print/PrintDialog.h>

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QRadioButton>

#include <optional>

namespace Zarvel::PDF::SystemPrintRange {

namespace {

// Qt keeps a CUPS printer's job options, as key, value, key, value…, under this engine
// property; its dialog's "Pages" field and odd/even choice end up there.
const auto kCupsOptions = static_cast<QPrintEngine::PrintEnginePropertyKey>(0xfe00);
const QString kPageRanges = QStringLiteral("page-ranges");
const QString kPageSet = QStringLiteral("page-set");

// Indexes of the dialog's page set box, as Qt fills it.
enum PageSetIndex { AllSheets = 0, OddPages = 1, EvenPages = 2 };

// The dialog sets its range buttons from the printer when it is shown: the "Pages" field is
// chosen after that.
class ChooseOnShow : public QObject {
public:
    ChooseOnShow(QWidget* dialog, QRadioButton* button) : QObject(dialog), button(button) {
        dialog->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && button)
            button->setChecked(true);
        return false;
    }

private:
    QPointer<QRadioButton> button;
};

std::optional<QString> TakeCupsOption(QPrinter& printer, const QString& key) {
    QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
    for (int i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] != key)
            continue;
        const QString value = options[i + 1];
        options.erase(options.begin() + i, options.begin() + i + 2);
        printer.printEngine()->setProperty(kCupsOptions, options);
        return value;
    }
    return std::nullopt;
}

bool Stepped(const std::vector<int>& pages, int step) {
    for (size_t i = 1; i < pages.size(); ++i)
        if (pages[i] - pages[i - 1] != step)
            return false;
    return true;
}

}  // namespace

QString ListText(const std::vector<int>& pages) {
    QStringList runs;
    for (size_t i = 0; i < pages.size();) {
        size_t last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1)
            ++last;
        runs << (last == i ? QString::number(pages[i]) : QStringLiteral("%1-%2").arg(pages[i]).arg(pages[last]));
        i = last + 1;
    }
    return runs.join(QLatin1Char(','));
}

void Show(QPrintDialog& dialog, QPrinter& printer, const std::vector<int>& pages, int pageCount) {
    auto* pageSet = dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    auto* listButton = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
    auto* listEdit = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
    const bool hasPageSet = pageSet && pageSet->count() == 3;
    if (pages.empty() || (pages.front() == 1 && pages.back() == pageCount &&
                          static_cast<int>(pages.size()) == pageCount)) {
        printer.setPrintRange(QPrinter::AllPages);
        printer.setFromTo(1, pageCount);
        return;
    }
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(pages.front(), pages.back());
    if (Stepped(pages, 1))
        return;
    if (hasPageSet && pages.size() > 1 && Stepped(pages, 2)) {
        pageSet->setCurrentIndex(pages.front() % 2 == 1 ? OddPages : EvenPages);
        return;
    }
    // Without the field (a dialog of another kind) it shows the span, and the span prints.
    if (listButton && listEdit) {
        listEdit->setText(ListText(pages));
        new ChooseOnShow(&dialog, listButton);
    }
}

std::vector<int> Chosen(QPrinter& printer, int pageCount) {
    std::vector<int> pages;
    if (const std::optional<QString> typed = TakeCupsOption(printer, kPageRanges)) {
        for (int page : ParsePageRange(*typed, pageCount))
            pages.push_back(page);
    } else {
        const bool all = printer.printRange() == QPrinter::AllPages;
        const int from = all ? 1 : std::max(1, printer.fromPage());
        const int to = all ? pageCount : std::min(pageCount, printer.toPage());
        for (int page = from; page <= to; ++page)
            pages.push_back(page);
    }
    if (const std::optional<QString> parity = TakeCupsOption(printer, kPageSet)) {
        int remainder = *parity == QLatin1String("odd") ? 1 : *parity == QLatin1String("even") ? 0 : -1;
        // Qt gives the parity of the sheets of a job painted from the span's first page: the
        // pages' own is the other one when that page is even.
        if (remainder >= 0 && printer.printRange() == QPrinter::PageRange && printer.fromPage() % 2 == 0)
            remainder = 1 - remainder;
        if (remainder >= 0)
            pages.erase(std::remove_if(pages.begin(), pages.end(), [remainder](int page) { return page % 2 != remainder; }),
                        pages.end());
    }
    return pages;
}

}  // namespace Zarvel::PDF::SystemPrintRange
