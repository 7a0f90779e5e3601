#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace Zarvel::Test {

// Receives, while it lives, the URLs of one scheme that QDesktopServices::openUrl opens.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlRecorder(const QString& scheme);
    ~UrlRecorder() override;
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    const QList<QUrl>& urls() const { return urls_; }

public slots:
    void open(const QUrl& url);

private:
    QString scheme_;
    QList<QUrl> urls_;
};

}  // namespace Zarvel::Test
