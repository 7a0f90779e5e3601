#pragma once

#include <Foliandra/Workers/PrintDialogParams.h>

#include <QAbstractPrintDialog>
#include <QImage>
#include <QPageSize>
#include <QPoint>
#include <QSizeF>

#include <memory>
#include <set>
#include <vector>

class QPrinter;

namespace Zarvel::App {
class ILookAndFeelManager;
}

namespace Zarvel::PDF {

// The pages of 1..pageCount that a range text such as "1-3,5,7-15" names; "7-3" means 3 to 7,
// unreadable parts and pages outside the document add nothing.
std::set<int> ParsePageRange(const QString& text, int pageCount);

// The product's frameless print dialog. It writes printer, paper, orientation, copies,
// collation and page choice into the printer as the user changes them; the rest is read
// through the getters after exec: 0 cancelled, 1 print, 2 go on to the system print dialog.
class PrintDialog : public QAbstractPrintDialog {
    Q_OBJECT
public:
    class Ui;

    PrintDialog(QPrinter* printer, const PrintSettings& params, int currentPage, int pageCount,
                std::shared_ptr<const App::ILookAndFeelManager> lookAndFeel, QWidget* parent = nullptr);
    ~PrintDialog() override;

    int exec() override;

    int GetCopyCount() const;
    bool IsCollateCopies() const;
    // The product's stored choice, not Qt's range of the same name.
    PDF::PrintRange GetRangeMode() const;
    PageSubset GetPageSubset() const;
    QString GetPaperFormatName() const;
    const PagePlacement& GetPagePlacement() const { return placement; }
    bool IsAdvanced() const;
    // 1-based, ascending, each once, the subset applied.
    const std::vector<int>& GetPagesToPrint() const { return pagesToPrint; }
    // The document page the preview shows, 1-based; 0 when no page will print.
    int GetPreviewPageNumber() const;
    // Fills the preview's information from the previewed page's size in points.
    void SetPreviewScaleInfo(const QSizeF& documentSize);

signals:
    void paintRequested();

public slots:
    void UpdatePreview();
    void SetPreviewImage(const QImage& image);

private slots:
    void SetAdvanced(bool advanced);
    void CopyCountChanged(int count);
    void CustomScaleChanged();
    void SetSubsetEnabled(bool enabled);
    void SetPaperFormat(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void ApplyParams(const PrintSettings& params);
    void FillPrinterList();
    void FillPaperFormats();
    void ShowPaperSizeInfo(const QPageSize& size);
    void ConnectSignals();
    void OnPrinterChanged(const QString& text);
    void SetOrientation(PrintOrientation orientation);
    void SetScaleMode(PageScaleType mode);
    void UpdatePagesToPrint();
    void UpdatePrintRangeControls(QAbstractPrintDialog::PrintRange range);
    void OnRangeTextChanged(const QString& text);
    void RefreshPreviewPages();
    void UpdatePrintEnabled();
    void UpdateSubsetVisible();

    PagePlacement placement;
    std::vector<int> pagesToPrint;
    int currentPage = 1;
    int pageCount = 0;
    QPoint dragOrigin;
    std::unique_ptr<Ui> ui;
};

}  // namespace Zarvel::PDF
