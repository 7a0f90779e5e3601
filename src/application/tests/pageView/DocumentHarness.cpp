#include "DocumentHarness.h"

#include <Foliandra/GettingStarted/IGSHelper.h>
#include <Foliandra/Model/ModelController.h>
#include <Foliandra/Model/PagesModel.h>
#include <Foliandra/QML/FontListModel.h>
#include <Foliandra/Settings/SettingsController.h>
#include <Foliandra/Utils/ShortcutProvider.h>
#include <FontsProvider/IFontProvider.h>
#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <TestSupport/PdfFixtures.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlContext>
#include <QTest>

namespace Zarvel::PDF::QML::Testing {

namespace {

// Reports the getting-started document as unavailable and copies nothing, so that no test touches
// the user's documents folder.
class NoGettingStarted : public IGSHelper {
public:
    bool IsGettingStartedAvailable() const override { return false; }
    ioPath GetFolderPath() const override { return {}; }
    ioPath GetPathToFile() const override { return {}; }
    bool DoesFileExistsInDocuments() const override { return false; }
    void CopyGettingStartedToDocuments() override {}
};

}  // namespace

DocumentHarness::DocumentHarness()
    : settings_(std::make_shared<Settings::SettingsController>(settingsSandbox.application(), settingsSandbox.product())) {
    auto fonts = std::make_shared<Fonts::LazySystemFontProviderFactory>();
    // One font factory is shared by the registry and the controller, and the font list below is
    // filled from it too, so all three work with the same fonts.
    controller_ = std::make_shared<ModelController>(nullptr, std::make_shared<Core::DocumentRegistry>(fonts), settings_,
                                                    std::make_shared<NoGettingStarted>(), fonts, nullptr, nullptr,
                                                    nullptr, nullptr);
    controller_->AttachToQmlEngine(&qml.engine);
    // The controller publishes itself; tests that record its calls keep the stand-in.
    qml.engine.rootContext()->setContextProperty("modelController", qml.engine.standIn("modelController"));
    fonts_ = std::make_unique<FontListModel>();
    const auto provider = fonts->CreateFontProvider();
    // The provider speaks std::string and the QML model QString, so families and styles are
    // converted one by one.
    for (const std::string& family : provider->GetFamilies()) {
        QStringList styles;
        for (const std::string& style : provider->GetStyles(family))
            styles << QString::fromStdString(style);
        fonts_->SetFonts(QString::fromStdString(family), styles);
    }
    qml.engine.rootContext()->setContextProperty("fontsModel", fonts_.get());
    shortcuts_ = std::make_unique<Util::ShortcutProvider>();
    qml.engine.rootContext()->setContextProperty("shortcutProvider", shortcuts_.get());
}

DocumentHarness::~DocumentHarness() {
    // The scene goes first, since its items use models that come from the controller. The last
    // Settle lets events still queued by both run while the other members exist.
    qml.Reset();
    controller_.reset();
    Settle();
}

void DocumentHarness::Settle() {
    // Handling one event often posts another, so a single pass is not enough. The fixed number of
    // rounds also guarantees an end when something, such as a running animation, keeps posting
    // events.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QString DocumentHarness::TextPdf(const QString& name, int pages) {
    std::vector<std::vector<std::string>> text;
    for (int page = 0; page < pages; ++page) {
        std::vector<std::string> lines;
        for (int line = 0; line < 3; ++line)
            lines.push_back("Page " + std::to_string(page + 1) + " line " + std::to_string(line + 1));
        text.push_back(lines);
    }
    const QString path = dir.filePath(name);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
    // failed write the path is still returned, and opening it will then report a failure as well.
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteTextPdf(path.toStdString(), text));
    return path;
}

QString DocumentHarness::PageViewPdf(const QString& name) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(Zarvel::Test::Fixtures::WritePageViewPdf(path.toStdString()));
    return path;
}

QString DocumentHarness::EditingPdf(const QString& name) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteEditingPdf(path.toStdString()));
    return path;
}

QString DocumentHarness::ProtectedPdf(const QString& name, unsigned permissions) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(Zarvel::Test::Fixtures::WriteEncryptedPdf(path.toStdString(), 4, "", "owner-secret", permissions));
    return path;
}

bool DocumentHarness::Open(const QString& path) {
    controller_->openDocument({{"url", QUrl::fromLocalFile(path)}});
    // The file is read in the background; its model comes from the event loop.
    const auto published = [&] {
        // Gives null as long as the controller has no PagesModel for this path, which makes it
        // usable both as the condition of the wait and as the final answer.
        return qobject_cast<PagesModel*>(controller_->getModel(QUrl::fromLocalFile(path)).value<QObject*>());
    };
    const bool answered = QTest::qWaitFor([&] { return published() != nullptr; }, 10000);
    Settle();
    // Asked again after settling, because the events handled in between could have changed what
    // the controller publishes.
    model_ = published();
    if (!answered || model_ == nullptr) {
        ADD_FAILURE() << "not opened: " << path.toStdString();
        return false;
    }
    documentId_ = model_->getDocumentId();
    return true;
}

QQuickItem* DocumentHarness::ShowOver(const QString& path, const QByteArray& body, const QSize& size) {
    if (!Open(path))
        return nullptr;
    // The hook runs at the one moment when the model exists but no QML has been created over it,
    // so a test can still prepare the model.
    if (onOpened)
        onOpened();
    QObject* tabContent = qml.engine.standIn("tabPageContent");
    tabContent->setProperty("currentModel", QVariant::fromValue<QObject*>(model_));
    tabContent->setProperty("documentId", documentId_);
    qml.engine.standIn("rootLayout")->setProperty("documentId", documentId_);
    qml.engine.standIn("rootLayout")->setProperty("thisModel", QVariant::fromValue<QObject*>(model_));
    QVariantMap context{{"thisModel", QVariant::fromValue<QObject*>(model_)}, {"documentId", documentId_}};
    if (realController)
        context.insert("modelController", QVariant::fromValue<QObject*>(controller_.get()));
    return qml.Show(body, size, context);
}

// Looks first among the QObject children of the root, then with the scene's own search, and last
// in the window. The first match wins, so a name used in several places gives the innermost one.
// Without a scene the result is null.
QObject* DocumentHarness::Object(const char* name) const {
    if (!qml.root())
        return nullptr;
    if (auto* found = qml.root()->findChild<QObject*>(name))
        return found;
    if (auto* found = qml.Find(name))
        return found;
    // The tab's dialogs belong to the main window.
    return standIn("applicationWindow")->findChild<QObject*>(name);
}

QVariant DocumentHarness::Call(QObject* object, const char* function, const QVariantList& args) {
    QVariant result;
    // Functions written in QML take and return QVariant, so each argument is passed as one. The
    // number of Q_ARG entries is fixed at compile time, hence one case per count; a list of four,
    // as for showDestination, ends in the default case.
    QVariant a[4];
    for (int i = 0; i < args.size() && i < 4; ++i)
        a[i] = args[i];
    bool called = false;
    switch (args.size()) {
    case 0: called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result)); break;
    case 1: called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0])); break;
    case 2:
        called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]),
                                           Q_ARG(QVariant, a[1]));
        break;
    case 3:
        called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]),
                                           Q_ARG(QVariant, a[1]), Q_ARG(QVariant, a[2]));
        break;
    default:
        called = QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a[0]),
                                           Q_ARG(QVariant, a[1]), Q_ARG(QVariant, a[2]), Q_ARG(QVariant, a[3]));
        break;
    }
    // invokeMethod returns false when no function has this name and number of arguments, so a
    // misspelled name fails the test and does not pass as an empty result.
    EXPECT_TRUE(called) << function;
    return Plain(result);
}

QQuickItem* DocumentHarness::ShowContentView(const QString& path, const QSize& size) {
    QQuickItem* view = ShowOver(path, "ContentView { id: contentView }", size);
    // The tab is whole once its first page is on screen: the thumbnails' cells come then, and
    // made in the middle of a case they would hold up what it waits for.
    const QObject* pages = view ? Find("pagesView") : nullptr;
    // A page that never appears is recorded as a failure, but the view is still returned. Without
    // a view there are no pages to wait for, and the caller gets null.
    if (pages && !QTest::qWaitFor([&] { return pages->property("pageShown").toBool(); }, 10000))
        ADD_FAILURE() << "no page of " << path.toStdString() << " came on screen";
    return view;
}

}  // namespace Zarvel::PDF::QML::Testing
