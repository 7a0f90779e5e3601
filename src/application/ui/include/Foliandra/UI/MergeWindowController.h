#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QWidget;

namespace Zarvel::PDF::UI {

// Shows the merge window over a parent window; an existing window is only raised.
class MergeWindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void ShowWindow(QWidget* parent) = 0;
    virtual void ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget* parent) = 0;
    // As above with one temporary copy, which the window removes later.
    virtual void ShowWindowAndAppendTempFile(const QUrl& url, QWidget* parent) = 0;

signals:
    void MergeWindowShown();
    void MergeWindowClosing();
};

}  // namespace Zarvel::PDF::UI
