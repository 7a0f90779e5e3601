#pragma once

#include <QMetaType>
#include <QPointer>
#include <QQmlContext>
#include <QString>
#include <QWidget>

namespace Zarvel::PDF::UI {

// One document tab: its page (a QQuickWidget), its text, its own QML context and its position
// in the tab strip (-1 while not placed). Only guards pointers; owns nothing.
struct TabData {
    TabData() = default;
    TabData(QPointer<QWidget> widget, QString title, QPointer<QQmlContext> context, int index)
        : widget(std::move(widget)), title(std::move(title)), context(std::move(context)), index(index) {}

    QPointer<QWidget> widget;
    QString title;
    QPointer<QQmlContext> context;
    int index = -1;
};

}  // namespace Zarvel::PDF::UI

Q_DECLARE_METATYPE(Zarvel::PDF::UI::TabData)
