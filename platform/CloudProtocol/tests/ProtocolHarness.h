/*
 * Turns the asynchronous cloud protocol calls into blocking helpers whose result a test can
 * compare directly. A helper builds the request's fields and hands Run a lambda that starts the
 * request with callbacks feeding a shared Tracker. Run then spins the event loop until a
 * completion is recorded, checks when and how often it came, and returns its result. StartDownload
 * alone returns the request id at once and leaves the waiting to its caller. Broken guarantees are
 * reported as non-fatal failures, so the caller still gets a result.
 */
#pragma once

#include <CloudProtocol/ZarvelCloudProtocol.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace Zarvel::Test {

// Drives one protocol request and checks the guarantees every completion gives: exactly one,
// from the event loop, after the request call returned.
class ProtocolHarness {
public:
    using Protocol = Social::ZarvelCloudProtocol;
    using Result = Social::RequestResult;
    using FileInfo = Protocol::FileInfo;
    using Quota = QMap<QString, Protocol::QuotaValue>;

    // What the callbacks saw of one request. The lambdas share ownership of it, so a callback that
    // comes after Run gave up waiting still writes to a live object. Nothing resets it, so each
    // request needs a fresh one.
    struct Tracker {
        bool returned = false;
        bool beforeReturn = false;
        int completions = 0;
        // Stays Canceled until a completion arrives, so a Run that timed out returns Canceled as
        // well; its failed expectations tell the two apart.
        Result result = Result::Canceled;
        std::vector<int> progress;
        bool progressAfterCompletion = false;

        void Done(Result outcome) {
            // Sticky: one early completion keeps the flag true even if a later one comes in time.
            beforeReturn = beforeReturn || !returned;
            ++completions;
            result = outcome;
        }
        void Progress(int percent) {
            progressAfterCompletion = progressAfterCompletion || completions > 0;
            progress.push_back(percent);
        }
    };
    using TrackerPtr = std::shared_ptr<Tracker>;

    // Starts with `start` (which returns the id) and waits for the completion.
    template <typename Start>
    static Result Run(Start start, TrackerPtr tracker = std::make_shared<Tracker>()) {
        const qint64 id = start(tracker);
        // Set only after start has returned, so a completion delivered inside the request call
        // still finds false and is recorded as early.
        tracker->returned = true;
        EXPECT_GE(id, 0);
        // A negative id counts as a request that did not start, so no completion is awaited.
        if (id < 0) {
            return Result::Canceled;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return tracker->completions > 0; }, 20000));
        // One more pass over the pending events lets a duplicate completion or late progress that
        // is already queued reach the checks below.
        QCoreApplication::processEvents();
        EXPECT_EQ(tracker->completions, 1);
        EXPECT_FALSE(tracker->beforeReturn);
        EXPECT_FALSE(tracker->progressAfterCompletion);
        return tracker->result;
    }

    static QMap<QString, QString> AuthFields(const QString& token) {
        return {{Protocol::API_VERSION, QStringLiteral("2")},
                {Protocol::SSO_TOKEN, token},
                {Protocol::APP_ID_ON_CLOUD, QStringLiteral("pdf")}};
    }

    static Result Auth(Protocol& protocol, const QString& token) {
        return Run([&](const TrackerPtr& t) {
            return protocol.auth(AuthFields(token), [t](qint64, Result r) { t->Done(r); });
        });
    }

    static Result List(Protocol& protocol, QList<FileInfo>* files = nullptr) {
        return Run([&](const TrackerPtr& t) {
            // The list is captured as a raw pointer and must live until the callback has run; null
            // discards the entries.
            return protocol.retriveFileList({}, [t, files](qint64, Result r, QList<FileInfo> list) {
                if (files) {
                    *files = list;
                }
                t->Done(r);
            });
        });
    }

    static Protocol::FileFieldData DownloadFields(const QString& id, const QString& target, qint64 size = 0) {
        Protocol::FileFieldData data;
        data.fields = {{Protocol::ID, id}, {Protocol::FILE_NAME, target}, {Protocol::FILE_SIZE, QString::number(size)}};
        return data;
    }

    // Leaves the tracker's returned flag alone. A caller that does not go through Run must set it
    // after this call, or the completion is recorded as early.
    static qint64 StartDownload(Protocol& protocol, const QString& id, const QString& target, const TrackerPtr& t,
                                qint64 size = 0) {
        return protocol.downloadFile(
            DownloadFields(id, target, size), [t](qint64, Result r) { t->Done(r); },
            [t](qint64, int percent) { t->Progress(percent); });
    }

    static Result Download(Protocol& protocol, const QString& id, const QString& target,
                           TrackerPtr tracker = std::make_shared<Tracker>()) {
        return Run([&](const TrackerPtr& t) { return StartDownload(protocol, id, target, t); }, tracker);
    }

    static QMap<QString, QString> UploadFields(const QString& id = {}) {
        QMap<QString, QString> fields{{Protocol::FILE_MIME_TYPE, QStringLiteral("application/pdf")},
                                      {Protocol::CHUNK_MIME_TYPE, QStringLiteral("application/pdf")}};
        // With an empty id the key is left out altogether, not sent with an empty value; a given
        // id names the file to replace.
        if (!id.isEmpty()) {
            fields.insert(Protocol::ID, id);
        }
        return fields;
    }

    static Result Upload(Protocol& protocol, const QString& path, const QString& id = {},
                         Social::ZarvelCloudSharingResult* result = nullptr,
                         TrackerPtr tracker = std::make_shared<Tracker>()) {
        return Run(
            [&](const TrackerPtr& t) {
                return protocol.uploadFile(
                    path, UploadFields(id),
                    [t, result](qint64, Result r, const Social::ZarvelCloudSharingResult& shared) {
                        if (result) {
                            *result = shared;
                        }
                        t->Done(r);
                    },
                    [t](qint64, int percent) { t->Progress(percent); });
            },
            tracker);
    }

    static Result Delete(Protocol& protocol, const QString& id) {
        Protocol::FileFieldData data;
        data.fields = {{Protocol::ID, id}};
        return Run(
            [&](const TrackerPtr& t) { return protocol.deleteFile(data, [t](qint64, Result r) { t->Done(r); }); });
    }

    static Result UserQuota(Protocol& protocol, Quota* quota) {
        return Run([&](const TrackerPtr& t) {
            // Unlike the optional outputs of the other helpers, quota is written unconditionally
            // and must not be null.
            return protocol.userQuota([t, quota](qint64, Result r, const Quota& value) {
                *quota = value;
                t->Done(r);
            });
        });
    }

    static Result Preview(Protocol& protocol, const QString& id, int width, int height, QPixmap* pixmap = nullptr) {
        const QMap<QString, QString> fields{{Protocol::ID, id},
                                            {Protocol::FILE_PREVIEW_WIDTH, QString::number(width)},
                                            {Protocol::FILE_PREVIEW_HEIGHT, QString::number(height)}};
        return Run([&](const TrackerPtr& t) {
            return protocol.retrievePreview(fields, [t, pixmap](qint64, Result r, QPixmap image) {
                if (pixmap) {
                    *pixmap = image;
                }
                t->Done(r);
            });
        });
    }
};

}  // namespace Zarvel::Test
