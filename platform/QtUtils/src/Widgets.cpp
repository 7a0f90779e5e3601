/*
 * Small widget helpers: a frame and a two-column grid, a controller tying a layout to its widget,
 * and functions that make a style look at widgets again after a change. Objects made here are
 * handed to a Qt parent, and the functions taking a widget to act on accept null.
 */
#include <QtUtils/Widgets.h>

#include <QLayout>
#include <QStyle>
#include <QWidget>

namespace Zarvel::Util {

MFrame::MFrame(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {}

MFrame::~MFrame() = default;

MGridLayout::MGridLayout(QWidget* parent) : QGridLayout(parent) {}

MGridLayout::~MGridLayout() = default;

// Caption goes in column 0 and value in column 1. The row comes from the layout's own counter, so
// widgets placed directly with addWidget do not move it.
void MGridLayout::addRow(QWidget* caption, QWidget* value, int alignment) {
    const int row = m_nextRow++;
    const auto flags = Qt::Alignment(alignment);
    addWidget(caption, row, 0, flags);
    addWidget(value, row, 1, flags);
}

// The widget becomes the QObject parent, so the controller is deleted with it.
LayoutController::LayoutController(QLayout* layout, QWidget* widget)
    : QObject(widget), m_layout(layout), m_widget(widget) {}

LayoutController::~LayoutController() = default;

QLayout* LayoutController::GetLayout() const { return m_layout; }

QWidget* LayoutController::GetWidget() const { return m_widget; }

// The widget's layout is read at this moment; one set later does not reach the controller.
LayoutController* installLayoutController(QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    return installLayoutController(widget->layout(), widget);
}

// Only the widget must be non-null; the layout is stored as given. Each call creates another
// controller.
LayoutController* installLayoutController(QLayout* layout, QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    return new LayoutController(layout, widget);
}

QFrame* createSpacer(const QString& name, QWidget* parent) {
    auto* spacer = new MFrame(parent);
    spacer->setObjectName(name);
    spacer->setFrameShape(QFrame::HLine);
    return spacer;
}

void applyProperty(QWidget* widget, const char* name, const QVariant& value) {
    if (widget == nullptr) {
        return;
    }
    widget->setProperty(name, value);
    // Style sheet rules that select on a property are not looked up again when it changes;
    // unpolishing and polishing forces that.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void repolishWidgetRecursive(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    // findChildren searches the whole subtree by default, so no recursion is needed. Each child is
    // polished by its own style, which can differ from the parent's.
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->style()->unpolish(child);
        child->style()->polish(child);
    }
    widget->update();
}

namespace Details {
// Strips one leading prefix only: "m_width" gives "width", while "item_m_x" stays as it is.
QString removeClassMemberPrefix(const QString& memberName) {
    static const QLatin1String prefix("m_");
    return memberName.startsWith(prefix) ? memberName.mid(prefix.size()) : memberName;
}
}  // namespace Details

}  // namespace Zarvel::Util
