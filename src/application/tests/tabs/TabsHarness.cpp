/*
 * Lets tests drive document models with no user present: save questions are recorded and answered
 * from a queue, and PDFs written to a temporary directory are opened through one shared registry
 * and wrapped in models. The harness owns those models and hands out plain pointers, good for as
 * long as it lives. Results arrive through the Qt event loop, so a test settles or finishes saves
 * before checking them.
 */
#include "TabsHarness.h"

#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace Zarvel::PDF::Testing {

ScriptedSaveStrategy::Answer ScriptedSaveStrategy::Next() {
    if (answers.empty())
        return {};
    // Popped before the action runs, so a question asked from within the action takes the next
    // answer and not this one again.
    Answer answer = answers.front();
    answers.pop_front();
    if (answer.during)
        answer.during();
    return answer;
}

SaveDecision ScriptedSaveStrategy::AskToSave(const ioPath& path, Invoker::Type invoker) {
    // Recorded before Next() runs the action, which therefore already finds its own question in
    // the list.
    questions.push_back({false, path.utf8string(), invoker});
    return Next().decision;
}

SaveDecision ScriptedSaveStrategy::AskToSaveOverChangedFile(const ioPath& path, Invoker::Type invoker) {
    questions.push_back({false, path.utf8string(), invoker, true});
    return Next().decision;
}

SaveDecision ScriptedSaveStrategy::AskToSaveReadOnlyFileAs(const ioPath& path, Invoker::Type invoker) {
    questions.push_back({false, path.utf8string(), invoker, false, true});
    return Next().decision;
}

SaveAsAnswer ScriptedSaveStrategy::AskSavePath(const ioPath& currentPath, Invoker::Type invoker) {
    questions.push_back({true, currentPath.utf8string(), invoker});
    const Answer answer = Next();
    return {answer.decision, ioPath(answer.path)};
}

namespace {
QObject* Publish(QQmlEngine& engine, const char* name, const char* file) {
    QQmlComponent component(&engine, QUrl(QString("qrc:/tabsTest/") + file));
    QObject* object = component.create();
    if (!object) {
        ADD_FAILURE() << file << ": " << component.errorString().toStdString();
        return nullptr;
    }
    // The engine owns the object from here on, so the harness deletes none of its controllers.
    object->setParent(&engine);
    engine.rootContext()->setContextProperty(name, object);
    return object;
}
}  // namespace

TabsHarness::TabsHarness()
    : registry(std::make_shared<Zarvel::Test::EngineTapRegistry>(
          std::make_shared<Core::DocumentRegistry>(std::make_shared<Fonts::LazySystemFontProviderFactory>()))) {
    // The tab page's content is not under test here.
    engine.redirect("ContentView.qml", QUrl("qrc:/tabsTest/ContentView.qml"));
    engine.redirect("StartPage.qml", QUrl("qrc:/tabsTest/StartPage.qml"));
    modelController = Publish(engine, "modelController", "TabModelController.qml");
    windowsController = Publish(engine, "windowsController", "WindowsController.qml");
    applicationController = Publish(engine, "applicationController", "ApplicationController.qml");
}

TabsHarness::~TabsHarness() = default;

PagesModel* TabsHarness::Open(const QString& fileName, int pages) {
    const std::string path = dir.filePathUtf8(fileName);
    if (!Zarvel::Test::Fixtures::WriteNumberedPdf(path, pages))
        throw std::runtime_error("cannot write " + path);
    const auto [id, needsPassword] = registry->Open(ioPath(path));
    // Checked before Model() casts the id to unsigned, where -1 would turn into
    // 18446744073709551615.
    if (id < 0)
        throw std::runtime_error("cannot open " + path);
    return Model(id, QString::fromStdString(path));
}

PagesModel* TabsHarness::NewDocument() {
    PagesModel* model = Model(registry->Create(), QString());
    model->AddBlankPage(0);
    Settle();
    return model;
}

void TabsHarness::Settle() {
    // Handling an event may post others, so the queue is worked off repeatedly. No round waits for
    // a thread that has yet to post; FinishSaves() does that.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void TabsHarness::FinishSaves() {
    const auto saving = [this] {
        return std::any_of(models.begin(), models.end(), [](const auto& model) { return model->IsSaving(); });
    };
    // Runs the event loop while polling, for at most 60000 ms. A timeout fails the test but does
    // not stop it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !saving(); }, 60000)) << "a save never answered";
    Settle();
}

PagesModel* TabsHarness::Model(long long id, const QString& path) {
    // Held by unique_ptr, so pointers handed out earlier stay valid when the vector grows.
    models.push_back(std::make_unique<PagesModel>(static_cast<uint64_t>(id), path, nullptr, registry, nullptr, nullptr,
                                                  nullptr, nullptr,
                                                  std::make_shared<Fonts::LazySystemFontProviderFactory>()));
    return models.back().get();
}

void TabsHarness::Change(PagesModel& model) {
    QImage image(10, 10, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; filling it gives the same content each time.
    image.fill(Qt::blue);
    model.AddImageObject(image, 0, 50, 50);
}

}  // namespace Zarvel::PDF::Testing
