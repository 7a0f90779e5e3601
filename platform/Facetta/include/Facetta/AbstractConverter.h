#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <string>

namespace Zarvel::PDF::Converter {

// The base of every converter and converter wrapper. A started task ends with exactly one
// Failed or one Finished, both keyed by the task's source.
class AbstractConverter : public QObject {
    Q_OBJECT
public:
    struct Task {
        QString format;       // target extension
        QString source;       // file to convert
        QString destination;  // planned result path
        // "leave_in_temp" (bool), "need_export" (presence only), "password" (std::string).
        std::map<std::string, std::any> options;
    };

    // Sent with a failed task; 1 to 3 are the connection failures.
    enum ErrorType {
        NoConnection = 1,
        ConnectionLost = 2,
        ConnectionTimeout = 3,
        WriteFailed = 4,       // the result could not be written
        ConversionFailed = 5,  // a readable source could not be converted, or its program failed
        InvalidSource = 6,     // the source is damaged or encrypted
        TooComplex = 7,        // the source is too large or too complex: its program crashed or reached a limit
        NotEnoughSpace = 8,    // the disk of the working folders has no room for the task's files
    };
    Q_ENUM(ErrorType)

    // Sent with Finished: OwnNames keeps each result's file name; any other value gives the
    // results the destination's file name.
    enum ResultOptions {
        DestinationName = 0,
        OwnNames = 1,
    };
    Q_ENUM(ResultOptions)

    AbstractConverter();
    ~AbstractConverter() override;

public slots:
    // False when the task was not started.
    virtual bool ConvertFile(const Zarvel::PDF::Converter::AbstractConverter::Task& task) = 0;
    virtual bool CancelConvertation() = 0;
    // Source extension to the target extensions it can produce.
    virtual std::map<QString, QStringList> GetSupportedFormats() const = 0;
    virtual bool DoesServiceAvailable() = 0;

signals:
    void ConvertationStarted(const QString& source);
    void ConvertationFinished(const QString& source);
    void ConvertationProgress(const QString& source, double percent);
    // Pages done of the source's pages, for the converters that work a page at a time.
    void PagesConverted(const QString& source, int done, int total);
    // One result of a task of several is whole at `result`, before the task ends; the task's
    // Finished lists it again. A task that fails or is cancelled takes its results back.
    void ResultWritten(const QString& source, const QString& result);
    void UploadProgress(const QString& source, qint64 bytesSent, qint64 bytesTotal);
    void DownloadProgress(const QString& source, qint64 bytesReceived, qint64 bytesTotal);
    void Failed(const QString& source, Zarvel::PDF::Converter::AbstractConverter::ErrorType error);
    void Finished(const QString& source, const QString& result,
                  Zarvel::PDF::Converter::AbstractConverter::ResultOptions options);
    void Finished(const QString& source, const QStringList& results,
                  Zarvel::PDF::Converter::AbstractConverter::ResultOptions options);
};

}  // namespace Zarvel::PDF::Converter

Q_DECLARE_METATYPE(Zarvel::PDF::Converter::AbstractConverter::Task)
