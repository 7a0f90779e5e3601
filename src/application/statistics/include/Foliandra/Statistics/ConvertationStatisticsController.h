#pragma once

#include <Facetta/AbstractConverter.h>
#include <Tracking/IApplicationTracker.h>

#include <QObject>
#include <QString>

#include <memory>
#include <string>

namespace Zarvel::PDF::Convertation {

// Collects the figures of one conversion job in the convert window and sends them as
// "CONVERTED" when the job ends; also the window's "CONVERT_OPENED" and "CONVERT_EXIT".
// The figures start again after either summary. GUI thread only.
class ConvertationStatisticsController : public QObject {
    Q_OBJECT
public:
    // The tracker may be empty: nothing is sent then and the figures keep accumulating.
    explicit ConvertationStatisticsController(const Tracking::ApplicationTrackerPtr& tracker,
                                              QObject* parent = nullptr);
    ~ConvertationStatisticsController() override;

    // Appends ",drag" or ",browse" as the window gives it.
    void AppendAddingMethod(const QString& method);
    void SetFromFormat(const QString& format);
    void SetToFormat(const QString& format);
    // The last error of the job wins: connection failures are "NO_INT", others "OTHER_ERROR".
    void SetErrors(Converter::AbstractConverter::ErrorType type);
    void SetFilesCount(qint64 count);
    // Thousands of bytes.
    void SetFilesSize(qint64 size);
    void SetUnconvertedFilesCount(qint64 count);
    void SetMergeFilesChecked(bool checked);
    void SetShuffled(bool shuffled);
    qint64 GetFilesCount() const;
    qint64 GetUnconvertedFilesCount() const;

    // The job's summary; the processing time is sent as given ("hh:mm:ss").
    void TrackConvertation(bool success, bool canceled, const std::string& processingTime);

    Q_INVOKABLE void trackOpenConvertWindow(QString source);
    Q_INVOKABLE void trackCloseConvertWindow();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Zarvel::PDF::Convertation
