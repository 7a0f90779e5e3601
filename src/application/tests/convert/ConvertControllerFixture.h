#pragma once

#include <Converters/IMergeWorker.h>
#include <Foliandra/Model/ConvertController.h>
#include <Foliandra/Model/IDocumentInteractions.h>
#include <Foliandra/Statistics/ConvertationStatisticsController.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <TestSupport/EngineTapRegistry.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/RecordingTracker.h>
#include <TestSupport/ScriptedConverter.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <deque>
#include <functional>

namespace Zarvel::PDF::Convertation::Testing {

using Converter::AbstractConverter;
using Tracking::IApplicationTracker;

// Passwords answered in turn; an empty deque cancels.
class ScriptedInteractions : public IDocumentInteractions {
public:
    std::optional<std::string> AskPassword(const QString& fileName, bool) override {
        prompts << fileName;
        if (answers.empty())
            return std::nullopt;
        const std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int AskSave(const QString&, int, QWidget*) override { return Cancelled; }
    void ShowProperties(const DocumentProperties&) override {}
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    int SendDocument(const QString&) override { return 0; }
    QString GetExistingDirectory(const QString& caption, const QString& startFolder) override {
        folderRequests << caption + "|" + startFolder;
        return folderAnswer;
    }
    void ShowInFileManager(const ioPath& file) override { shownFiles << QString::fromStdString(file.utf8string()); }
    QList<QUrl> GetOpenFileUrls(QWidget*, const QString&, const QUrl&, const QString&, QString*) override {
        return {};
    }

    std::deque<std::string> answers;
    QStringList prompts;
    // The folder dialog's answer (empty cancels) and its "caption|start folder" requests.
    QString folderAnswer;
    QStringList folderRequests;
    QStringList shownFiles;
};

// Records its tasks; writes a merged file of its own unless told to fail, and answers from the
// event loop as the real merger does.
class ScriptedMerger : public Service::IMergeWorker {
public:
    void MergeDocs(const Task& task, Done done) override {
        tasks.push_back(task);
        Result result;
        for (const auto& file : task.files)
            result.files.push_back(file.path);
        if (fail) {
            if (tooComplex) {
                result.unusable = task.files.back().path;
                result.tooComplex = true;
            }
        } else {
            const QString folder = dir.makeDir(QString::number(tasks.size()));
            const QString path = folder + "/merged.pdf";
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("merged");
            result.path = ioPath(path.toStdString());
        }
        QMetaObject::invokeMethod(
            &context, [this, done, result, merge = ++merges] {
                if (merge == merges)
                    done(result);
            },
            Qt::QueuedConnection);
    }
    void Cancel() override {
        ++merges;
        ++cancels;
    }
    std::vector<Task> tasks;
    bool fail = false;
    bool tooComplex = false;  // a failure names the last input as too large or too complex
    int cancels = 0;
    Zarvel::Test::TempDir dir;

private:
    QObject context;
    int merges = 0;  // a cancel or a later merge drops the answer of an earlier one
};

// The conversion controller over scripted converters, a merger and interactions; shared by the
// controller tests and the convert window's QML tests and review snapshots.
class ConverterRig {
public:
    ConverterRig() {
        statistics->SetFilesCount(3);
        controller = std::make_unique<ConverterController>(registry, statistics, remote, images, merger);
        controller->SetInteractions(interactions);
        out = dir.makeDir("out");
        // Scripted converters write their result where they are told.
        for (auto* converter : {remote.get(), images.get()}) {
            converter->onConvert = [](const AbstractConverter::Task& task) {
                QFile file(task.destination);
                file.open(QIODevice::WriteOnly);
                file.write("converted");
            };
        }
    }

    // An input shaped like its type for the admission check; the scripted converters never
    // read it.
    QUrl Input(const QString& name) {
        return QUrl::fromLocalFile(
            dir.writeFile("in/" + name, QByteArray::fromStdString(Zarvel::Test::Fixtures::ShapedLike(name.toStdString()))));
    }
    QUrl Out() const { return QUrl::fromLocalFile(out); }

    // Runs the queued request, and a merge it starts.
    void Convert(const QList<QUrl>& files, const QString& target, const QUrl& destination, bool merge = false) {
        controller->ConvertFiles(files, target, destination, merge);
        Settle();
    }

    // The inner converter finishes the task of that source at the path it was given; a merge
    // that this starts ends too.
    void Finish(Zarvel::Test::ScriptedConverter& converter, const QString& source) {
        for (const auto& task : converter.tasks) {
            if (task.source == source) {
                emit converter.Finished(task.source, task.destination, AbstractConverter::DestinationName);
                Settle();
                return;
            }
        }
        ADD_FAILURE() << "no task for " << source.toStdString();
    }

    static void Settle() {
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
    }

    IApplicationTracker::Parameters LastConverted() const {
        const auto events = tracker->events();
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == "CONVERTED")
                return it->parameters;
        }
        return {};
    }

    Zarvel::Test::TempDir dir;
    QString out;
    std::shared_ptr<Zarvel::Test::EngineTapRegistry> registry =
        std::make_shared<Zarvel::Test::EngineTapRegistry>(std::make_shared<Core::DocumentRegistry>(nullptr));
    boost::intrusive_ptr<Zarvel::Test::RecordingTracker> tracker{new Zarvel::Test::RecordingTracker};
    std::shared_ptr<ConvertationStatisticsController> statistics =
        std::make_shared<ConvertationStatisticsController>(tracker);
    std::shared_ptr<Zarvel::Test::ScriptedConverter> remote = std::make_shared<Zarvel::Test::ScriptedConverter>(
        std::map<QString, QStringList>{{"docx", {"pdf"}}, {"txt", {"pdf"}}, {"pdf", {"docx", "txt"}}});
    std::shared_ptr<Zarvel::Test::ScriptedConverter> images = std::make_shared<Zarvel::Test::ScriptedConverter>(
        std::map<QString, QStringList>{{"png", {"pdf"}}, {"tif", {"pdf"}}, {"pdf", {"png", "jpg", "tif", "bmp"}}});
    std::shared_ptr<ScriptedMerger> merger = std::make_shared<ScriptedMerger>();
    std::shared_ptr<ScriptedInteractions> interactions = std::make_shared<ScriptedInteractions>();
    std::unique_ptr<ConverterController> controller;
};

class ControllerTest : public ::testing::Test, public ConverterRig {};

}  // namespace Zarvel::PDF::Convertation::Testing
