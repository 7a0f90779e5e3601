#pragma once

#include <QPointer>
#include <QTabBar>

#include <memory>

class QFrame;
class QPropertyAnimation;
class QToolButton;

namespace Zarvel::PDF::Util {
class ShortcutProvider;
}

namespace Zarvel::PDF::UI {

class TabsController;

// The tab strip of a main window: fixed-size tabs that shrink evenly when they do not fit, a
// new-tab button that follows the last tab, drag-out detection and right-click reports.
class TabBar : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kTabWidth = 164;
    static constexpr int kTabHeight = 28;
    static constexpr int kSlideMs = 250;
    // Left and right padding of a tab's label, as the style sheet sets it.
    static constexpr int kLabelPadding = 16;

    TabBar(QPointer<TabsController> tabsController, std::shared_ptr<Util::ShortcutProvider> shortcutProvider,
           QWidget* parent);
    ~TabBar() override;

    // A name as its tab shows it in width pixels: whole when it fits, else shortened once in
    // the middle with "…", keeping the extension and a few letters of each end of the rest.
    static QString ElidedName(const QString& name, const QFontMetrics& metrics, int width);

    QSize sizeHint() const override;
    // 164 × 28 each, or an even share of the width left of the new-tab button.
    QSize tabSizeHint(int index) const override;

signals:
    void AddTabRequested();
    void TabHasLeft(int index);
    void ContextMenuRequested(int index, QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void tabLayoutChange() override;

private:
    void Retranslate();
    void SlideButton(int x, int durationMs);
    int TabsEnd() const;

    int m_pressedIndex = -1;
    QPoint m_pressPosition;
    QFrame* m_addButtonFrame;
    QToolButton* m_addButton;
    QPropertyAnimation* m_slide;
    std::shared_ptr<Util::ShortcutProvider> m_shortcutProvider;
    QPointer<TabsController> m_tabsController;
};

}  // namespace Zarvel::PDF::UI
