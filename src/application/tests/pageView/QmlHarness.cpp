/*
 * Puts a QML snippet into a window of its own and lets a test search it, read recorded calls and
 * play a drag on it. Show fills the root item and the window; Find answers null without a root,
 * and DropUrls sends its events to the window, so both need Show first. Reset empties the two
 * again, while the calls stay with the engine.
 */
#include "QmlHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QJSValue>
#include <QTest>

namespace Zarvel::PDF::QML::Testing {

QVariant Plain(const QVariant& value) {
    return value.userType() == qMetaTypeId<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

QQuickItem* QmlHarness::Show(const QByteArray& body, const QSize& size, const QVariantMap& context) {
    const QByteArray qml = "import QtQuick 2.12\nimport QtQuick.Controls 1.6\nimport \"styles\"\n"
                           "import \"elements\"\nimport \"commonElements\"\n"
                           "Item { id: root; width: " + QByteArray::number(size.width()) +
                           "; height: " + QByteArray::number(size.height()) + "\n" + body + "\n}\n";
    root_.reset(qobject_cast<QQuickItem*>(engine.createFromText(qml, context, QUrl("qrc:/components/Harness.qml"))));
    EXPECT_NE(root_, nullptr);
    if (root_) {
        window_ = Zarvel::Test::ShowInWindow(root_.get(), size);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    return root_.get();
}

void QmlHarness::Reset() {
    // The item goes before the window that shows it; plain member destruction would take the
    // window first.
    root_.reset();
    window_.reset();
}


QQuickItem* QmlHarness::Find(const char* name) const {
    if (!root_)
        return nullptr;
    // findChild follows QObject parents, so an item linked to the tree only as a visual child
    // escapes it and needs the second search.
    if (auto* found = root_->findChild<QQuickItem*>(name))
        return found;
    return Zarvel::Test::FindInItems(root_.get(), QString::fromLatin1(name));
}

QVariantList QmlHarness::Calls(const QString& standIn, const QString& name) const {
    QVariantList found;
    for (const QVariant& call : engine.calls(standIn)) {
        const QVariantList parts = call.toList();
        if (parts.value(0).toString() == name) {
            QVariantList args;
            for (const QVariant& arg : parts.mid(1)) {
                args << Plain(arg);
            }
            // The QVariant wrapper keeps one entry per call; appending the bare list would splice
            // its arguments into the result.
            found << QVariant(args);
        }
    }
    return found;
}

bool QmlHarness::DropUrls(const QList<QUrl>& urls, const QPoint& at) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &enter);
    // A refused enter ends with a leave and no drop.
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window_.get(), &leave);
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &drop);
    return drop.isAccepted();
}

}  // namespace Zarvel::PDF::QML::Testing
