#pragma once

#include <QmlTestSupport/QmlTestKit.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>

namespace Zarvel::PDF::Testing {

inline QQuickItem* Find(QObject* root, const char* name) {
    QQuickItem* item = root ? root->findChild<QQuickItem*>(name) : nullptr;
    EXPECT_NE(item, nullptr) << name;
    return item;
}

inline bool Visible(QObject* root, const char* name) {
    QQuickItem* item = Find(root, name);
    return item != nullptr && item->isVisible();
}

inline QPoint Centre(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// What the file manager does: a drag of these files enters at the point; when it was
// accepted and drop is set, they are dropped there.
inline bool DragFiles(QQuickWindow* window, const QPoint& at, const QList<QUrl>& urls, bool drop) {
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    const bool accepted = enter.isAccepted();
    if (accepted && drop) {
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropEvent);
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
    }
    return accepted;
}

// Press and hold on a row, then move the mouse in small steps to the point, as a hand does.
inline void PressAndDrag(QQuickWindow* window, QQuickItem* row, const QPoint& to, int steps = 12) {
    const QPoint from = Centre(row);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->property("held").toBool(); }, 2000));
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, from + (to - from) * i / steps);
        QCoreApplication::processEvents();
    }
}

// Saves a picture of the item into the review folder (the window's own grab draws nothing
// offscreen; an item grab does).
inline void Grab(QQuickItem* item, const QString& name) {
    QDir().mkpath(FOLIANDRA_REVIEW_FOLDER);
    const QSharedPointer<QQuickItemGrabResult> shot = item->grabToImage();
    ASSERT_NE(shot, nullptr);
    bool ready = false;
    QObject::connect(shot.data(), &QQuickItemGrabResult::ready, [&ready] { ready = true; });
    ASSERT_TRUE(QTest::qWaitFor([&ready] { return ready; }));
    EXPECT_TRUE(shot->image().save(QString(FOLIANDRA_REVIEW_FOLDER) + "/" + name)) << name.toStdString();
}

}  // namespace Zarvel::PDF::Testing
