#include <Foliandra/View/TabBar.h>

#include <Foliandra/Utils/ShortcutProvider.h>
#include <Foliandra/View/TabsController.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPropertyAnimation>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace Zarvel::PDF::UI {

namespace {

constexpr QChar kEllipsis(0x2026);

// The first `start` and last `end` letters of text around one "…", then suffix. The ellipsis
// stands between letters, never in a run of dots or blanks.
QString Around(const QString& text, int start, int end, const QString& suffix) {
    QString left = text.left(start), right = text.right(std::min(end, std::max(0, int(text.size()) - start)));
    while (left.size() > 1 && (left.back() == '.' || left.back().isSpace()))
        left.chop(1);
    while (right.size() > 1 && (right.front() == '.' || right.front().isSpace()))
        right.remove(0, 1);
    return left + kEllipsis + right + suffix;
}

// The most letters of text that fit width around one "…" (then suffix), at least minStart of
// its start and minEnd of its end, found by halving: fewer letters are never wider. The least
// it may show when even that is too wide.
QString MostThatFit(const QString& text, const QString& suffix, int minStart, int minEnd,
                    const QFontMetrics& metrics, int width) {
    const auto shortened = [&](int kept) {
        const int start = std::max(minStart, (kept + 1) / 2);
        return Around(text, start, std::max(minEnd, kept - start), suffix);
    };
    int low = minStart + minEnd, high = int(text.size()) - 1;
    if (high < low)
        return shortened(low);
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(shortened(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return shortened(low);
}

}  // namespace

QString TabBar::ElidedName(const QString& name, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    // A short extension stays whole, with three letters of the stem before the ellipsis and one
    // after it at least.
    const int dot = name.lastIndexOf('.');
    const QString extension = dot > 0 && name.size() - dot <= 6 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    const QString withExtension = MostThatFit(stem, extension, 3, 1, metrics, width);
    if (metrics.horizontalAdvance(withExtension) <= width)
        return withExtension;
    // A tab too narrow for that (many tabs) shortens the extension too, down to a letter of each
    // end: wider than its tab, the name would be cut at both ends by the style.
    return MostThatFit(name, QString(), 1, 1, metrics, width);
}

TabBar::TabBar(QPointer<TabsController> tabsController, std::shared_ptr<Util::ShortcutProvider> shortcutProvider,
               QWidget* parent)
    : QTabBar(parent),
      m_addButtonFrame(new QFrame(this)),
      m_addButton(new QToolButton(m_addButtonFrame)),
      m_slide(new QPropertyAnimation(m_addButtonFrame, "geometry", this)),
      m_shortcutProvider(std::move(shortcutProvider)),
      m_tabsController(std::move(tabsController)) {
    m_addButtonFrame->setObjectName("m_addButtonFrame");
    m_addButton->setObjectName("m_addButton");
    auto* layout = new QHBoxLayout(m_addButtonFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_addButton);
    connect(m_addButton, &QToolButton::clicked, this, &TabBar::AddTabRequested);
    // Tabs have a fixed width: a long name keeps its start and its extension; the tooltip
    // holds all of it.
    setElideMode(Qt::ElideNone);
    Retranslate();
}

TabBar::~TabBar() = default;

QSize TabBar::sizeHint() const {
    const QSize hint = QTabBar::sizeHint();
    return {hint.width() + m_addButtonFrame->width(), hint.height()};
}

QSize TabBar::tabSizeHint(int index) const {
    const int n = count();
    const int available = width() - m_addButtonFrame->width();
    if (n == 0 || n * kTabWidth <= available)
        return {kTabWidth, kTabHeight};
    const int share = available / n;
    const int remainder = available - n * share;
    return {share + (index >= n - remainder ? 1 : 0), kTabHeight};
}

// The tabs as QTabBar draws them, each name shortened once by ElidedName. While a tab is
// dragged QTabBar draws, as only it knows where the tabs are meanwhile.
void TabBar::paintEvent(QPaintEvent* event) {
    if (m_pressedIndex >= 0) {
        QTabBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    const auto draw = [&](int index) {
        QStyleOptionTab tab;
        initStyleOption(&tab, index);
        if (!tab.rect.intersects(event->rect()))
            return;
        // The style leaves the tabs' padding of the style sheet out of the text's room.
        const int width = style()->subElementRect(QStyle::SE_TabBarTabText, &tab, this).width() - kLabelPadding;
        tab.text = ElidedName(tab.text, fontMetrics(), width);
        painter.drawControl(QStyle::CE_TabBarTab, tab);
    };
    // The current tab last, over its neighbours' edges.
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex())
            draw(i);
    if (currentIndex() >= 0)
        draw(currentIndex());
}

int TabBar::TabsEnd() const {
    int end = 0;
    for (int i = 0; i < count(); ++i)
        end += tabRect(i).width();
    return end;
}

void TabBar::SlideButton(int x, int durationMs) {
    const QRect current = m_addButtonFrame->geometry();
    m_slide->stop();
    m_slide->setDuration(durationMs);
    m_slide->setStartValue(current);
    m_slide->setEndValue(current.translated(x - current.left(), 0));
    m_slide->start();
}

void TabBar::mousePressEvent(QMouseEvent* event) {
    const int index = tabAt(event->pos());
    if (index >= 0) {
        m_pressedIndex = index;
        m_pressPosition = event->pos();
        // The tabs controller runs the context menu modally inside this signal.
        if (event->button() == Qt::RightButton)
            emit ContextMenuRequested(index, event->globalPos());
    }
    QTabBar::mousePressEvent(event);
}

void TabBar::mouseMoveEvent(QMouseEvent* event) {
    if (!isMovable() || m_pressedIndex < 0) {
        QTabBar::mouseMoveEvent(event);
        return;
    }
    const int current = currentIndex();
    if (current != -1 && !rect().contains(event->pos())) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        mouseReleaseEvent(&release);
        emit TabHasLeft(current);
        m_pressedIndex = -1;
        QTabBar::mouseMoveEvent(event);
        return;
    }
    int x = event->pos().x() - m_pressPosition.x();
    for (int i = 0; i <= m_pressedIndex && i < count(); ++i)
        x += tabRect(i).width();
    SlideButton(std::max(x, TabsEnd()), 0);
    QTabBar::mouseMoveEvent(event);
}

void TabBar::mouseReleaseEvent(QMouseEvent* event) {
    m_pressedIndex = -1;
    SlideButton(TabsEnd(), kSlideMs);
    QTabBar::mouseReleaseEvent(event);
}

void TabBar::resizeEvent(QResizeEvent* event) {
    QTabBar::resizeEvent(event);
    SlideButton(TabsEnd(), 0);
}

void TabBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QTabBar::changeEvent(event);
}

void TabBar::tabInserted(int index) {
    SlideButton(TabsEnd(), 0);
    setTabToolTip(index, Qt::convertFromPlainText(
                             QCoreApplication::translate("TabBar", tabText(index).toUtf8().constData())));
}

void TabBar::tabRemoved(int) {
    SlideButton(TabsEnd(), kSlideMs);
}

void TabBar::tabLayoutChange() {
    SlideButton(TabsEnd(), kSlideMs);
    for (int i = 0; i < count(); ++i) {
        for (auto side : {QTabBar::RightSide, QTabBar::LeftSide}) {
            if (QWidget* button = tabButton(i, side))
                button->setToolTip(QString());
        }
    }
    QTabBar::tabLayoutChange();
}

void TabBar::Retranslate() {
    if (m_tabsController) {
        const QString title = QCoreApplication::translate("TabBar", "New tab");
        for (int i = 0; i < count(); ++i) {
            if (!m_tabsController->TabHasDocument(m_tabsController->GetTabIdByIndex(i))) {
                setTabText(i, title);
                setTabToolTip(i, Qt::convertFromPlainText(title));
            }
        }
    }
    m_addButton->setToolTip(QCoreApplication::translate("TabBar", "New tab (%1)")
                                .arg(m_shortcutProvider ? m_shortcutProvider->GetShortcutMainNativeText("newTab")
                                                        : QString()));
}

}  // namespace Zarvel::PDF::UI
