#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QSize>
#include <QSizeF>

class QLabel;
class QPushButton;
class QSpinBox;

namespace Zarvel::PDF {

// "rgb(r, g, b)" or "rgba(r, g, b, a)" with components 0..255 (alpha clamped); invalid
// otherwise.
QColor ParseRgbColor(const QString& text);

// The paper sheet of the print preview: the page image fitted into a sheet of the paper's
// proportions with a soft shadow, styled through its properties.
class PrintPreviewWidget : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int shadowOffsetX READ GetShadowOffsetX WRITE SetShadowOffsetX)
    Q_PROPERTY(int shadowOffsetY READ GetShadowOffsetY WRITE SetShadowOffsetY)
    Q_PROPERTY(int shadowBlurRadius READ GetShadowBlurRadius WRITE SetShadowBlurRadius)
    Q_PROPERTY(int shadowSpreadRadius READ GetShadowSpreadRadius WRITE SetShadowSpreadRadius)
    Q_PROPERTY(QString shadowColor READ GetShadowColor WRITE SetShadowColor)
    Q_PROPERTY(QString paperBackground READ GetPaperBackground WRITE SetPaperBackground)
public:
    struct ShadowParameters {
        int offsetX = 0;
        int offsetY = 0;
        int blurRadius = 0;
        int spreadRadius = 0;
        QColor color = QColor(0, 0, 0, 50);
    };

    explicit PrintPreviewWidget(QWidget* parent = nullptr);
    ~PrintPreviewWidget() override;

    // Only the proportions count; an invalid size is ignored.
    void SetPaperSize(const QSize& size);
    // A null image is ignored; ClearImage drops the image.
    void SetImage(const QImage& image);
    void ClearImage();
    // Text drawn on the empty sheet while no page image is shown.
    void SetMessage(const QString& text);
    const QString& GetMessage() const { return message; }

    int GetShadowOffsetX() const { return shadow.offsetX; }
    void SetShadowOffsetX(int value) { shadow.offsetX = value; }
    int GetShadowOffsetY() const { return shadow.offsetY; }
    void SetShadowOffsetY(int value) { shadow.offsetY = value; }
    int GetShadowBlurRadius() const { return shadow.blurRadius; }
    void SetShadowBlurRadius(int value);
    int GetShadowSpreadRadius() const { return shadow.spreadRadius; }
    void SetShadowSpreadRadius(int value) { shadow.spreadRadius = value; }
    QString GetShadowColor() const { return shadow.color.name(QColor::HexArgb); }
    void SetShadowColor(const QString& text);
    QString GetPaperBackground() const { return paperBackground.name(QColor::HexArgb); }
    void SetPaperBackground(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize paperSize{-1, -1};
    QImage pageImage;
    QString message;
    ShadowParameters shadow;
    QColor paperBackground = Qt::white;
};

// The preview pane of the print dialog: the sheet, page navigation and, in the detailed form,
// the scale information. It asks for page images through paintRequested.
class PrintPreview : public QFrame {
    Q_OBJECT
public:
    explicit PrintPreview(QWidget* parent = nullptr);
    ~PrintPreview() override;

    // 1-based; 0 while there is no page to show.
    int GetCurrentPage() const { return pageCount > 0 ? currentPage : 0; }
    void SetInfoVisible(bool visible);
    void SetPaperSize(const QSize& size);
    void SetImage(const QImage& image);
    // Sizes in centimetres, scale in percent.
    void SetInfo(const QSizeF& paper, const QSizeF& document, int scale);
    // Emits paintRequested, when there is a page to show, and updates the navigation.
    void Refresh();

signals:
    void paintRequested();

public slots:
    // 0 shows "No pages to print" on an empty sheet.
    void SetPageCount(int count);
    void SetCurrentPage(int curr);

private slots:
    void UpdatePageCountInfo();
    void ToFirstPage();
    void ToLastPage();
    void ToPrevPage();
    void ToNextPage();

private:
    void GoTo(int page);

    int currentPage = 1;
    int pageCount = 0;
    PrintPreviewWidget* m_printPreviewWidget = nullptr;
    QPushButton* m_toFirstPageButton = nullptr;
    QPushButton* m_toLastPageButton = nullptr;
    QPushButton* m_toNextPageButton = nullptr;
    QPushButton* m_toPrevPageButton = nullptr;
    QSpinBox* m_currentPageInfoSpinbox = nullptr;
    QLabel* m_pageCountInfoLabel = nullptr;
    QLabel* m_scaleInfoLabel = nullptr;
};

}  // namespace Zarvel::PDF
