#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

namespace Zarvel::PDF::Util {

// File names, folders and sizes for QML ("fileUtils"). Every URL is taken as a local file;
// a missing file gives 0, empty texts and an empty URL.
class FileUtils : public QObject {
    Q_OBJECT
public:
    explicit FileUtils(QObject* parent = nullptr);
    ~FileUtils() override;

    // Bytes divided by 1000, truncated.
    Q_INVOKABLE qint64 getFileSizeInKb(const QUrl& url) const;
    // After the last dot.
    Q_INVOKABLE QString fileExtension(const QUrl& url);
    // Up to the first dot.
    Q_INVOKABLE QString filenameWithoutExtension(const QUrl& url);
    // Up to the last dot.
    Q_INVOKABLE QString filenameWithoutLastExtension(const QUrl& url);
    Q_INVOKABLE QString getFileName(const QUrl& url);
    Q_INVOKABLE QString getFileName(const QString& path);
    Q_INVOKABLE void openFileInFileManager(const QUrl& url) const;
    // The folder of the first file, with all of them selected.
    Q_INVOKABLE void openFilesInFileManager(const QList<QUrl>& urls) const;
    // Failures are only logged.
    Q_INVOKABLE void removeFile(const QUrl& url) const;
    // The canonical folder of the file; empty when the file does not exist.
    Q_INVOKABLE QUrl getDirectoryByFilePath(const QUrl& url);
    // Documents/"Folvane by Zarvel"/, not created here.
    Q_INVOKABLE QUrl getDefaultDocumentsFolder() const;
};

// Byte counts in units of 1024, unrounded ("sizeConverterUtils").
class SizeConverterUtils : public QObject {
    Q_OBJECT
public:
    explicit SizeConverterUtils(QObject* parent = nullptr);
    ~SizeConverterUtils() override;

    Q_INVOKABLE double bytesToKb(double bytes) const;
    Q_INVOKABLE double bytesToMb(double bytes) const;
    Q_INVOKABLE double bytesToGb(double bytes) const;
};

}  // namespace Zarvel::PDF::Util
