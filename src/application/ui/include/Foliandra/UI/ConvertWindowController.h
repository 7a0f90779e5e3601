#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QWidget;

namespace Zarvel::PDF::UI {

// Shows the convert window over a parent window and hands it files to convert.
class ConvertWindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void ShowWindow(QWidget* parent) = 0;
    // Appends the files to the window, creating and showing it when it does not exist.
    virtual void ShowWindowAndAppendFiles(const QList<QUrl>& urls, QWidget* parent) = 0;
    // As above with one temporary copy, which the window removes later.
    virtual void ShowWindowAndAppendTempFile(const QUrl& url, QWidget* parent) = 0;

signals:
    void ConvertWindowShown();
    void ConvertWindowClosing();
    // The user asked to open converted files.
    void OpenDocuments(QList<QUrl> urls);
};

}  // namespace Zarvel::PDF::UI
