#pragma once

#include "DocumentsFolder.h"
#include "OpenFailures.h"

#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesClipboard.h>
#include <Foliandra/Model/PagesModel.h>
#include <Converters/ImageInputs.h>
#include <Facetta/AbstractConverter.h>
#include <Foundation/WorkFolder.h>
#include <QtUtils/BusyCursor.h>

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QUrl>

#include <glog/logging.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Zarvel::PDF {

// One open document.
struct ModelEntry {
    std::unique_ptr<PagesModel> model;
    // The file it was opened from; empty for new and merged documents.
    QString sourcePath;
    // The name under which QML finds the model, without the "pagesModel_" prefix.
    QString publishedPath;
};

// Where the files of one append go: the open document, and the place of each file's pages.
struct AppendBatch {
    int documentId = -1;
    int start = 0;  // the first file's pages
    int next = 0;   // the next file's pages
    bool reportPending = false;  // a report of files not appended was on its way before
};

// One way into a document: a file to open in a new tab, to read again into the tab of an open
// document or to append to one, or the end of a list of them. It waits in the open queue, is
// read in the background, may stop to ask for a password and then waits in its place for the
// answer; it ends placed (a tab, or pages of a document) or failed with its reason.
struct OpenRequest {
    OpenRequest() = default;
    explicit OpenRequest(QVariantMap info, bool fromList = false) : infoOpening(std::move(info)), fromList(fromList) {}

    QVariantMap infoOpening;
    bool endOfList = false;  // of a list of tabs (`allDocumentsOpened`), or of an append
    bool fromList = false;  // a getting-started document is counted only from a list
    // The open document whose tab takes what is read, in place of it (Reload).
    std::optional<int> reloadOf;
    // The append whose pages the file's are (shared by its files and its end).
    std::shared_ptr<AppendBatch> appendTo;

    QUrl Url() const { return infoOpening.value(QStringLiteral("url")).toUrl(); }
};

// A read that ends sooner shows no busy cursor.
inline constexpr int kBusyCursorDelayMs = 300;

// Members in this order: the models die while the registry is still held.
struct ModelController::Impl {
    Impl(const std::shared_ptr<const App::ILookAndFeelManager>& lookAndFeel,
         const std::shared_ptr<IDocumentRegistry>& registry,
         const std::shared_ptr<const Settings::SettingsController>& settings,
         const std::shared_ptr<Presentation::PresentationController>& presentation,
         const std::shared_ptr<const IGSHelper>& gs)
        : lookAndFeelManager(lookAndFeel), documentRegistry(registry), settingsController(settings),
          presentationController(presentation), gsHelper(gs), pagesClipboard(registry) {}

    std::shared_ptr<const App::ILookAndFeelManager> lookAndFeelManager;
    std::shared_ptr<IDocumentRegistry> documentRegistry;
    std::shared_ptr<const Settings::SettingsController> settingsController;
    std::shared_ptr<Presentation::PresentationController> presentationController;
    std::shared_ptr<const IGSHelper> gsHelper;
    std::shared_ptr<IDocumentInteractions> interactions;
    // Temporary copies for conversion and merging, in this run's working folder; made on first use.
    std::unique_ptr<Zarvel::Core::TemporaryFolder> copiesFolder;
    int copyCounter = 0;
    QList<QUrl> unopenedFileUrls;
    // Opening requests in the order they came. A file is read in the background; those after
    // it wait for it, so files opened together still open in their order.
    std::deque<OpenRequest> openQueue;
    int openingTicket = 0;  // the registry's ticket of the file being read; 0 when none
    // Over the program while a file is read, once the read takes longer than a moment.
    Zarvel::Util::DelayedBusyCursor busyCursor{kBusyCursorDelayMs};
    // After a file was placed (a tab made), the next read waits for the event loop to come
    // round (nextOpen): a read answered meanwhile would be placed in the same pass, and a burst
    // of files would hold the loop, and the hand-overs waiting on it, for all of them.
    bool readWaitsForLoop = false;
    QTimer nextOpen;
    bool takingQueue = false;
    // The files named at start: none, expected (not yet sent), or sent and still being opened.
    enum class StartupFiles { None, Expected, Sent } startupFiles = StartupFiles::None;
    // The request whose password is being asked for: the files after it wait for the answer
    // (openDocumentWithPassword or cancelPassword), so it keeps its place.
    std::optional<OpenRequest> awaitingPassword;
    std::unique_ptr<OpenFailures> openFailures;
    // Turns a merge's images into PDFs in the conversion sandbox; made on first use.
    std::shared_ptr<Converter::AbstractConverter> mergeImages;
    // The running merge's inputs; its images' PDFs go with it, once their pages are in.
    std::unique_ptr<Service::ImageInputs> mergeInputs;
    uint64_t newDocumentCounter = 0;
    std::unordered_map<uint64_t, ModelEntry> models;
    PagesClipboard pagesClipboard;
    QPointer<QQmlApplicationEngine> qmlEngine;
    std::shared_ptr<Statistics::IFileOpenedTrackable> fileOpenedTrackable;
    std::shared_ptr<Statistics::ITextOperationTrackable> textOperationTrackable;
    std::shared_ptr<Statistics::IImageOperationTrackable> imageOperationTrackable;
    std::shared_ptr<IFontProviderFactory> fontProviderFactory;
};

// The map key of an id that travelled as int.
inline uint64_t Key(int documentId) { return static_cast<uint64_t>(static_cast<int64_t>(documentId)); }

// "Zarvel::PDF::ModelController::<operation>", the prefix of the controller's log lines.
inline std::string Qualified(const char* operation) {
    return std::string("Zarvel::PDF::ModelController::") + operation;
}

// The INFO line of an operation, written at verbosity 30 or more.
inline void LogOperation(const char* operation, const char* text) {
    if (FLAGS_v >= 30)
        LOG(INFO) << Qualified(operation) << ": " << text;
}

namespace {

// The text of the controller's own context.
inline QString Translated(const char* text) { return QCoreApplication::translate("ModelController", text); }

}  // namespace

}  // namespace Zarvel::PDF
