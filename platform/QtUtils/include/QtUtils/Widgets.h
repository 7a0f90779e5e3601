#pragma once

#include <QFrame>
#include <QGridLayout>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QLayout;
class QWidget;

namespace Zarvel::Util {

// A plain frame; its own class so that style sheets can select the product's frames.
class MFrame : public QFrame {
    Q_OBJECT
public:
    explicit MFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MFrame() override;
};

// A two-column grid filled row by row: caption on the left, value on the right.
class MGridLayout : public QGridLayout {
    Q_OBJECT
public:
    explicit MGridLayout(QWidget* parent = nullptr);
    ~MGridLayout() override;

    // Appends one row; the alignment flags apply to both cells (0 keeps the default).
    void addRow(QWidget* caption, QWidget* value, int alignment);

private:
    int m_nextRow = 0;
};

// Ties a layout to the widget it lays out, under an object name the style sheet can address.
// It lives as a child of that widget.
class LayoutController : public QObject {
    Q_OBJECT
public:
    LayoutController(QLayout* layout, QWidget* widget);
    ~LayoutController() override;

    QLayout* GetLayout() const;
    QWidget* GetWidget() const;

private:
    QPointer<QLayout> m_layout;
    QPointer<QWidget> m_widget;
};

// A controller for the widget's own layout (none when it has none yet).
LayoutController* installLayoutController(QWidget* widget);
// A controller for the layout and the widget it lays out.
LayoutController* installLayoutController(QLayout* layout, QWidget* widget);

// A horizontal separator frame with the given object name.
QFrame* createSpacer(const QString& name, QWidget* parent = nullptr);

// Sets a dynamic property and polishes the widget again, so style sheet rules on it apply.
void applyProperty(QWidget* widget, const char* name, const QVariant& value);

// Unpolishes and polishes the widget and every descendant, so rules that select on changed
// properties of a parent apply to the children too.
void repolishWidgetRecursive(QWidget* widget);

namespace Details {
// A member's name without its "m_" prefix, as an object name: "m_printPreviewWidget" gives
// "printPreviewWidget". Other names come back unchanged.
QString removeClassMemberPrefix(const QString& memberName);
}  // namespace Details

}  // namespace Zarvel::Util
