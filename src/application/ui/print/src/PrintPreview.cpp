/*
 * Shows one page of a print job on a scaled sheet of paper with a soft shadow, and lets the user
 * move between pages. PrintPreviewWidget only paints: its setters store paper size, picture,
 * message and colours, and paintEvent lays them out. PrintPreview wraps it with buttons, a page
 * box and a text label, and keeps currentPage and pageCount. The buttons and the box change pages
 * through GoTo, which stores the page, emits paintRequested to ask for a picture and refreshes the
 * controls; a picture comes in by SetImage.
 */
#include <Foliandra/Print/PrintPreview.h>

#include <Foliandra/UI/TightLayout.h>
#include <QtUtils/Widgets.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QSpinBox>

#include <algorithm>
#include <cstdlib>

namespace Zarvel::PDF {

using UI::MakeFlatHBoxLayout;
using UI::MakeFlatVBoxLayout;

// Names a child after the member that holds it, so the style sheet can select it.
#define FOLVANE_NAME_MEMBER(member) \
    (member)->setObjectName(Util::Details::removeClassMemberPrefix(QStringLiteral(#member)))

// Reads the numbers between the first '(' and the first ')', or the whole text when there are no
// parentheses; the word before them is not checked. "rgba(10, 20, 30, 128)" gives red 10, green
// 20, blue 30 and alpha 128. Fewer than three parts, or a colour part that is no integer from 0 to
// 255, gives an invalid colour, to be tested with isValid.
QColor ParseRgbColor(const QString& text) {
    QString inner = text.section(QLatin1Char(')'), 0, 0);
    const int open = inner.indexOf(QLatin1Char('('));
    if (open >= 0)
        inner = inner.mid(open + 1);
    const QStringList parts = inner.split(QLatin1Char(','));
    if (parts.size() < 3)
        return {};
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok, 10);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return {};
    }
    QColor color(rgb[0], rgb[1], rgb[2]);
    // Alpha is treated more leniently than the colour parts: 300 is clamped to 255, and text that
    // is no integer leaves the colour opaque.
    if (parts.size() > 3) {
        bool ok = false;
        const int alpha = parts[3].trimmed().toInt(&ok, 10);
        if (ok)
            color.setAlpha(std::clamp(alpha, 0, 255));
    }
    return color;
}

namespace {

// A colour name QColor knows, else rgb()/rgba() text; otherwise the colour stays.
void AssignColorText(QColor& target, const QString& text) {
    if (QColor::isValidColor(text)) {
        target = QColor(text);
        return;
    }
    if (text.contains(QLatin1String("rgb"))) {
        const QColor parsed = ParseRgbColor(text);
        if (parsed.isValid())
            target = parsed;
    }
}

// Paints the shadow in nine parts inside r, which already includes the blur margin: a solid core,
// four strips and four corner squares. With r 100 by 80 at the origin and a blur of 10, the core
// is 80 by 60 at (10, 10), the top strip 80 by 10 at (10, 0), and each corner 10 by 10.
void DrawShadow(QPainter& painter, const QRectF& r, const PrintPreviewWidget::ShadowParameters& shadow) {
    const double b = shadow.blurRadius;
    const QColor c = shadow.color;
    // The same colour with alpha 0, so the fade changes opacity alone and not the hue.
    QColor c0 = c;
    c0.setAlpha(0);
    const double left = r.left(), top = r.top();
    const double right = r.left() + r.width(), bottom = r.top() + r.height();
    const double innerWidth = static_cast<int>(r.width() - 2 * b);
    const double innerHeight = static_cast<int>(r.height() - 2 * b);
    painter.fillRect(QRectF(left + b, top + b, r.width() - 2 * b, r.height() - 2 * b), c);
    if (b <= 0)
        return;

    auto edge = [&](const QRectF& rect, QPointF from, QPointF to) {
        QLinearGradient gradient(from, to);
        gradient.setColorAt(0, c);
        gradient.setColorAt(1, c0);
        painter.fillRect(rect, gradient);
    };
    const QRectF topEdge(left + b, top, innerWidth, b);
    edge(topEdge, topEdge.bottomLeft(), topEdge.topLeft());
    const QRectF rightEdge(right - b, top + b, b, innerHeight);
    edge(rightEdge, rightEdge.topLeft(), rightEdge.topRight());
    const QRectF bottomEdge(left + b, bottom - b, innerWidth, b);
    edge(bottomEdge, bottomEdge.topLeft(), bottomEdge.bottomLeft());
    const QRectF leftEdge(left, top + b, b, innerHeight);
    edge(leftEdge, leftEdge.topRight(), leftEdge.topLeft());

    // The gradient is centred on the corner of the core and reaches full transparency at distance
    // b; beyond that the square stays clear, which rounds the shadow off.
    auto corner = [&](const QRectF& rect, QPointF centre) {
        QRadialGradient gradient(centre, b, centre);
        gradient.setColorAt(0, c);
        gradient.setColorAt(1, c0);
        painter.fillRect(rect, gradient);
    };
    const QRectF topLeft(left, top, b, b);
    corner(topLeft, topLeft.bottomRight());
    const QRectF topRight(right - b, top, b, b);
    corner(topRight, topRight.bottomLeft());
    const QRectF bottomRight(right - b, bottom - b, b, b);
    corner(bottomRight, bottomRight.topLeft());
    const QRectF bottomLeft(left, bottom - b, b, b);
    corner(bottomLeft, bottomLeft.topRight());
}

}  // namespace

PrintPreviewWidget::PrintPreviewWidget(QWidget* parent) : QFrame(parent) {}

PrintPreviewWidget::~PrintPreviewWidget() = default;

void PrintPreviewWidget::SetPaperSize(const QSize& size) {
    // A default QSize is -1 by -1 and is turned away here, so the earlier paper stays. An
    // unchanged size costs no repaint.
    if (size.width() < 0 || size.height() < 0 || size == paperSize)
        return;
    paperSize = size;
    update();
}

void PrintPreviewWidget::SetImage(const QImage& image) {
    if (image.isNull())
        return;
    pageImage = image;
    update();
}

void PrintPreviewWidget::ClearImage() {
    pageImage = QImage();
    update();
}

void PrintPreviewWidget::SetMessage(const QString& text) {
    message = text;
    update();
}

void PrintPreviewWidget::SetShadowBlurRadius(int value) {
    if (value >= 0)
        shadow.blurRadius = value;
}

void PrintPreviewWidget::SetShadowColor(const QString& text) { AssignColorText(shadow.color, text); }

void PrintPreviewWidget::SetPaperBackground(const QString& text) { AssignColorText(paperBackground, text); }

// Reserves room for the shadow on both sides, fits the paper's shape into the rest and centres it.
// For a widget of 228 by 328, offsets of 4, blur 10 and spread 0, 200 by 300 remain. Paper of 210
// by 297 has a ratio of about 0.707, so full height would need 212 of width; the width is cut to
// 200 and the height becomes 282. The shadow then spans x from 8 to 228, just inside the widget.
void PrintPreviewWidget::paintEvent(QPaintEvent*) {
    const int ox = shadow.offsetX, oy = shadow.offsetY;
    const int b = shadow.blurRadius, s = shadow.spreadRadius;
    const int availableWidth = width() - 2 * (std::abs(ox) + b + s);
    const int availableHeight = height() - 2 * (std::abs(oy) + b + s);
    if (availableWidth < 0 || availableHeight < 0)
        return;
    // Only the proportion of the paper counts, not its unit. Without a usable height the sheet is
    // square, which avoids a division by zero.
    const double ratio = paperSize.isValid() && paperSize.height() > 0
                             ? static_cast<double>(paperSize.width()) / paperSize.height()
                             : 1.0;
    int sheetHeight = availableHeight;
    int sheetWidth = static_cast<int>(ratio * sheetHeight);
    if (sheetWidth > availableWidth) {
        sheetWidth = availableWidth;
        sheetHeight = ratio > 0 ? static_cast<int>(sheetWidth / ratio) : 0;
    }
    const QRect sheet((width() - sheetWidth) / 2, (height() - sheetHeight) / 2, sheetWidth, sheetHeight);
    const QRect shadowRect(sheet.x() + ox - s - b, sheet.y() + oy - s - b, sheetWidth + 2 * s + 2 * b,
                           sheetHeight + 2 * s + 2 * b);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Paint order matters: the sheet has to cover the shadow's core, and the picture or the
    // message goes on top of the sheet.
    DrawShadow(painter, shadowRect, shadow);
    painter.fillRect(sheet, paperBackground);
    if (pageImage.isNull()) {
        if (!message.isEmpty()) {
            painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
            painter.drawText(sheet.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message);
        }
        return;
    }
    const QImage scaled = pageImage.scaled(sheet.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int dx = (sheet.width() - scaled.width()) / 2;
    const int dy = (sheet.height() - scaled.height()) / 2;
    painter.drawImage(sheet.topLeft() + QPoint(dx, dy), scaled);
}

PrintPreview::PrintPreview(QWidget* parent) : QFrame(parent) {
    m_printPreviewWidget = new PrintPreviewWidget(this);
    m_toFirstPageButton = new QPushButton(this);
    m_toLastPageButton = new QPushButton(this);
    m_toNextPageButton = new QPushButton(this);
    m_toPrevPageButton = new QPushButton(this);
    m_currentPageInfoSpinbox = new QSpinBox(this);
    m_pageCountInfoLabel = new QLabel(this);
    m_scaleInfoLabel = new QLabel(this);
    FOLVANE_NAME_MEMBER(m_printPreviewWidget);
    FOLVANE_NAME_MEMBER(m_toFirstPageButton);
    FOLVANE_NAME_MEMBER(m_toLastPageButton);
    FOLVANE_NAME_MEMBER(m_toNextPageButton);
    FOLVANE_NAME_MEMBER(m_toPrevPageButton);
    FOLVANE_NAME_MEMBER(m_currentPageInfoSpinbox);
    FOLVANE_NAME_MEMBER(m_pageCountInfoLabel);
    FOLVANE_NAME_MEMBER(m_scaleInfoLabel);
    m_scaleInfoLabel->setTextFormat(Qt::PlainText);

    auto* pageNumberInfo = new QFrame(this);
    pageNumberInfo->setObjectName(QStringLiteral("pageNumberInfoWidget"));
    auto* pageNumberLayout = MakeFlatHBoxLayout();
    pageNumberLayout->addStretch();
    pageNumberLayout->addWidget(m_currentPageInfoSpinbox);
    pageNumberLayout->addWidget(m_pageCountInfoLabel);
    pageNumberLayout->addStretch();
    pageNumberInfo->setLayout(pageNumberLayout);

    auto* navigation = MakeFlatHBoxLayout();
    Util::installLayoutController(navigation, this)->setObjectName(QStringLiteral("navigationLayoutController"));
    navigation->addStretch();
    navigation->addWidget(m_toFirstPageButton);
    navigation->addWidget(m_toPrevPageButton);
    navigation->addWidget(pageNumberInfo);
    navigation->addWidget(m_toNextPageButton);
    navigation->addWidget(m_toLastPageButton);
    navigation->addStretch();

    auto* layout = MakeFlatVBoxLayout();
    layout->addWidget(m_scaleInfoLabel);
    layout->addWidget(m_printPreviewWidget, 1);
    layout->addLayout(navigation);
    setLayout(layout);

    m_currentPageInfoSpinbox->setFocusPolicy(Qt::ClickFocus);
    // Range and value are set before the connections below, so this setup does not reach
    // SetCurrentPage and ask for a paint. The range stays at 1 to 1 until SetPageCount.
    m_currentPageInfoSpinbox->setMinimum(1);
    m_currentPageInfoSpinbox->setMaximum(1);
    m_currentPageInfoSpinbox->setValue(currentPage);
    UpdatePageCountInfo();

    connect(m_currentPageInfoSpinbox, QOverload<int>::of(&QSpinBox::valueChanged), this, &PrintPreview::SetCurrentPage);
    connect(m_toFirstPageButton, &QPushButton::clicked, this, &PrintPreview::ToFirstPage);
    connect(m_toLastPageButton, &QPushButton::clicked, this, &PrintPreview::ToLastPage);
    connect(m_toPrevPageButton, &QPushButton::clicked, this, &PrintPreview::ToPrevPage);
    connect(m_toNextPageButton, &QPushButton::clicked, this, &PrintPreview::ToNextPage);
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::SetInfoVisible(bool visible) { m_scaleInfoLabel->setVisible(visible); }

void PrintPreview::SetPaperSize(const QSize& size) { m_printPreviewWidget->SetPaperSize(size); }

void PrintPreview::SetImage(const QImage& image) {
    if (image.isNull())
        m_printPreviewWidget->ClearImage();
    else
        m_printPreviewWidget->SetImage(image);
}

void PrintPreview::SetInfo(const QSizeF& paper, const QSizeF& document, int scale) {
    // A default QSizeF is -1 by -1 and would be shown as such, so invalid sizes count as 0.
    const QSizeF p = paper.isValid() ? paper : QSizeF(0, 0);
    const QSizeF d = document.isValid() ? document : QSizeF(0, 0);
    auto cm = [](double value) { return QString::number(value, 'f', 1); };
    m_scaleInfoLabel->setText(QCoreApplication::translate("PrintDialog", "Scale: %1 % \nDocument: %2 x %3 cm \nPaper: %4 x %5 cm")
                                  .arg(scale)
                                  .arg(cm(d.width()), cm(d.height()), cm(p.width()), cm(p.height())));
}

void PrintPreview::Refresh() {
    if (pageCount > 0)
        emit paintRequested();
    UpdatePageCountInfo();
}

// Sets how many pages there are and keeps currentPage within them. With page 8 open, a count of 5
// moves currentPage to 5, and lowering the box's maximum sends 5 through SetCurrentPage to GoTo,
// which emits paintRequested. When the count stays the same or grows, nothing is emitted here, and
// Refresh is the way to ask for a picture.
void PrintPreview::SetPageCount(int count) {
    if (count < 0)
        return;
    pageCount = count;
    if (count == 0) {
        // Nothing will print, so no page may show.
        m_printPreviewWidget->ClearImage();
        m_printPreviewWidget->SetMessage(QCoreApplication::translate("PrintDialog", "No pages to print"));
        const QSignalBlocker blocker(m_currentPageInfoSpinbox);
        m_currentPageInfoSpinbox->setRange(0, 0);
        UpdatePageCountInfo();
        return;
    }
    m_printPreviewWidget->SetMessage(QString());
    if (m_currentPageInfoSpinbox->minimum() < 1) {
        // After a count of 0 the box holds 0, and raising the minimum moves it to 1. Unblocked,
        // that would run SetCurrentPage(1) and overwrite the remembered currentPage.
        const QSignalBlocker blocker(m_currentPageInfoSpinbox);
        m_currentPageInfoSpinbox->setMinimum(1);
    }
    currentPage = std::max(1, std::min(currentPage, count));
    // Lowering the maximum may lower the box's value, which reports it like a user change.
    m_currentPageInfoSpinbox->setMaximum(count);
    UpdatePageCountInfo();
}

void PrintPreview::SetCurrentPage(int curr) {
    if (curr < 1 || curr > pageCount)
        return;
    GoTo(curr);
}

void PrintPreview::GoTo(int page) {
    if (page < 1 || page > pageCount)
        return;
    // Stored before the signal, so a slot that reads the current page while handling it gets the
    // new one.
    currentPage = page;
    emit paintRequested();
    UpdatePageCountInfo();
}

void PrintPreview::UpdatePageCountInfo() {
    {
        // The box reports its own changes to SetCurrentPage; this one only mirrors the state.
        const QSignalBlocker blocker(m_currentPageInfoSpinbox);
        m_currentPageInfoSpinbox->setValue(pageCount > 0 ? currentPage : 0);
    }
    const bool pages = pageCount > 0;
    m_currentPageInfoSpinbox->setEnabled(pages);
    m_pageCountInfoLabel->setText(QStringLiteral("/ %1").arg(pageCount));
    // On page 1 of 3 the first two buttons are off and the last two on; with a single page all
    // four are off.
    m_toFirstPageButton->setEnabled(pages && currentPage != 1);
    m_toPrevPageButton->setEnabled(pages && currentPage != 1);
    m_toNextPageButton->setEnabled(pages && currentPage != pageCount);
    m_toLastPageButton->setEnabled(pages && currentPage != pageCount);
}

void PrintPreview::ToFirstPage() { GoTo(1); }

void PrintPreview::ToLastPage() { GoTo(pageCount); }

void PrintPreview::ToNextPage() {
    if (currentPage < pageCount)
        GoTo(currentPage + 1);
}

void PrintPreview::ToPrevPage() {
    if (currentPage > 1)
        GoTo(currentPage - 1);
}

}  // namespace Zarvel::PDF
