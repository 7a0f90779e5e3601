#include <QmlTestSupport/QmlTestKit.h>
#include <TestSupport/QmlWarnings.h>

#include <Foliandra/QML/QmlTypeRegistrar.h>
#include <Foliandra/Statistics/StatisticsEnums.h>

#include <gtest/gtest.h>

#include <QJSValue>
#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>

#include <cstdio>
#include <map>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function of the resource file
// and fails to link from inside one.
static void InitStandInResources() {
    Q_INIT_RESOURCE(standins);
}

namespace Zarvel::Test {

void RegisterProductQmlTypes() {
    // The lambda runs when this static is first initialised, which the language does once even if
    // threads race; later calls only pass by it.
    static const bool registered = [] {
        auto& registrar = PDF::QML::QmlTypeRegistrar::GetInstance();
        registrar.SetDefaultUri("com.zarvel.doxenta");
        PDF::Statistics::DeclareQML();
        registrar.RegisterAll();
        return true;
    }();
    (void)registered;
}

namespace {

struct MessageLog {
    QMutex mutex;
    QStringList all;
    QStringList debug;
    QStringList expected;
    QtMessageHandler previous = nullptr;
    int guards = 0;
};

// A function-local static, so the log is ready on first use, whatever the order in which files
// initialise their globals.
MessageLog& Log() {
    static MessageLog log;
    return log;
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (IsQmlWarning(type, context, text)) {
        // Checked against the expected messages when the guard goes, so not handed on to the
        // program's check, which would fail the test for an expected one.
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
        QMutexLocker lock(&Log().mutex);
        Log().all << text;
        return;
    }
    if (type == QtDebugMsg) {
        QMutexLocker lock(&Log().mutex);
        Log().debug << text;
    }
    // The mutex is free again here, so other threads can log while the previous handler runs.
    if (Log().previous) {
        Log().previous(type, context, text);
    }
}

}  // namespace

QmlMessageGuard::QmlMessageGuard() {
    QMutexLocker lock(&Log().mutex);
    // Only the outermost guard empties the log and installs the handler. With two nested guards
    // the count goes 0, 1, 2, 1, 0: the inner one shares the log and the expected texts, and the
    // last to go puts the previous handler back.
    if (Log().guards++ == 0) {
        Log().all.clear();
        Log().debug.clear();
        Log().expected.clear();
        Log().previous = qInstallMessageHandler(Handler);
    }
}

QmlMessageGuard::~QmlMessageGuard() {
    // Read before the lock is taken: unexpected() locks the same mutex, which is not recursive.
    const QStringList left = unexpected();
    EXPECT_TRUE(left.isEmpty()) << "Unexpected QML messages:\n" << left.join("\n").toStdString();
    QMutexLocker lock(&Log().mutex);
    if (--Log().guards == 0) {
        qInstallMessageHandler(Log().previous);
        Log().previous = nullptr;
    }
}

void QmlMessageGuard::expect(const QString& part) {
    QMutexLocker lock(&Log().mutex);
    Log().expected << part;
}

// Matching happens here and not on arrival, so a text may be declared expected after its message
// came. It is a case-sensitive substring match, and one expected text covers every message that
// contains it.
QStringList QmlMessageGuard::unexpected() const {
    QMutexLocker lock(&Log().mutex);
    QStringList result;
    for (const QString& message : Log().all) {
        bool known = false;
        for (const QString& part : Log().expected) {
            known = known || message.contains(part);
        }
        if (!known) {
            result << message;
        }
    }
    return result;
}

QStringList QmlMessageGuard::all() const {
    QMutexLocker lock(&Log().mutex);
    return Log().all;
}

QStringList QmlMessageGuard::debugMessages() const {
    QMutexLocker lock(&Log().mutex);
    return Log().debug;
}

// The expected texts stay in force; only what was collected is dropped.
void QmlMessageGuard::clear() {
    QMutexLocker lock(&Log().mutex);
    Log().all.clear();
    Log().debug.clear();
}

namespace {

// Dialogs of other windows that the product's QML creates by relative URL.
class StandInInterceptor : public QQmlAbstractUrlInterceptor {
public:
    StandInInterceptor() {
        for (const char* dialog : {"ErrorDialog.qml", "MessageDialog.qml", "FileDialogCustom.qml"}) {
            targets[dialog] = QUrl(QString("qrc:/standins/dialogs/") + dialog);
        }
    }
    QUrl intercept(const QUrl& url, DataType type) override {
        if (type != QmlFile || url.scheme() != "qrc" || url.path().startsWith("/standins/")) {
            return url;
        }
        const auto found = targets.find(url.fileName());
        return found == targets.end() ? url : found->second;
    }
    std::map<QString, QUrl> targets;
};

// Root-context names and the stand-in file of each.
const std::pair<const char*, const char*> kGlobalStandIns[] = {
    {"modelController", "ModelController.qml"},
    {"statisticsController", "StatisticsController.qml"},
    {"settingsController", "SettingsController.qml"},
    {"fileUtils", "FileUtils.qml"},
    {"guiController", "GuiController.qml"},
    {"guiLogsController", "GuiLogsController.qml"},
    {"shortcutProvider", "ShortcutProvider.qml"},
    {"applicationWindow", "ApplicationWindow.qml"},
    {"tabsController", "TabsController.qml"},
    {"tabPageState", "TabPageState.qml"},
    {"tabPageContent", "TabPageContent.qml"},
    {"rootLayout", "RootLayout.qml"},
    {"mainToolTip", "MainToolTip.qml"},
    {"customizationManager", "CustomizationManager.qml"},
    {"thisModel", "PagesModel.qml"},
};

}  // namespace

struct QmlTestEngine::Impl {
    StandInInterceptor interceptor;
    std::map<QString, QObject*> standIns;
};

QmlTestEngine::QmlTestEngine() : impl_(std::make_unique<Impl>()) {
    RegisterProductQmlTypes();
    InitStandInResources();
    setUrlInterceptor(&impl_->interceptor);
    for (const auto& [name, file] : kGlobalStandIns) {
        QQmlComponent component(this, QUrl(QString("qrc:/standins/") + file));
        QObject* object = component.create();
        if (object == nullptr) {
            ADD_FAILURE() << "stand-in " << file << ": " << component.errorString().toStdString();
            continue;
        }
        // create() leaves the object to its caller. The engine as parent frees it in time and
        // keeps the JavaScript garbage collector from taking it.
        object->setParent(this);
        impl_->standIns[name] = object;
        rootContext()->setContextProperty(name, object);
    }
}

QmlTestEngine::~QmlTestEngine() {
    // impl_ is destroyed before the base class, so the engine must let go of the interceptor
    // first.
    setUrlInterceptor(nullptr);
}

QObject* QmlTestEngine::standIn(const QString& name) const {
    const auto found = impl_->standIns.find(name);
    return found == impl_->standIns.end() ? nullptr : found->second;
}

QVariantList QmlTestEngine::calls(const QString& standInName) const {
    QObject* object = standIn(standInName);
    if (object == nullptr) {
        return {};
    }
    QVariant calls = object->property("calls");
    // A JavaScript array in a QML var property can arrive wrapped in a QJSValue, from which
    // toList() would give an empty list.
    if (calls.userType() == qMetaTypeId<QJSValue>()) {
        calls = calls.value<QJSValue>().toVariant();
    }
    return calls.toList();
}

void QmlTestEngine::redirect(const QString& fileName, const QUrl& target) {
    impl_->interceptor.targets[fileName] = target;
}

void QmlTestEngine::setStandInProperty(const QString& standInName, const char* property, const QVariant& value) {
    if (QObject* object = standIn(standInName)) {
        object->setProperty(property, value);
    }
}

namespace {
// Takes over the context: it is deleted on failure, and otherwise becomes a child of the object,
// whose bindings need it for as long as they live.
QObject* Finish(QQmlComponent& component, QQmlContext* context) {
    QObject* object = component.isReady() ? component.create(context) : nullptr;
    if (object == nullptr) {
        for (const auto& error : component.errors()) {
            qWarning("%s", qPrintable(error.toString()));
        }
        delete context;
        return nullptr;
    }
    context->setParent(object);
    return object;
}

QQmlContext* ContextWith(QQmlEngine* engine, const QVariantMap& properties) {
    auto* context = new QQmlContext(engine->rootContext());
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        context->setContextProperty(it.key(), it.value());
    }
    return context;
}
}  // namespace

QObject* QmlTestEngine::create(const QUrl& url, const QVariantMap& contextProperties) {
    QQmlComponent component(this, url);
    return Finish(component, ContextWith(this, contextProperties));
}

QObject* QmlTestEngine::createFromText(const QByteArray& qml, const QVariantMap& contextProperties, const QUrl& url) {
    QQmlComponent component(this);
    // Relative names in the text resolve against this URL: with the default, "Foo.qml" means
    // qrc:/components/Foo.qml.
    component.setData(qml, url);
    return Finish(component, ContextWith(this, contextProperties));
}

std::unique_ptr<QQuickWindow> ShowInWindow(QQuickItem* item, const QSize& size) {
    auto window = std::make_unique<QQuickWindow>();
    window->resize(size);
    window->setPosition(100, 100);
    // Sets the visual parent only; the window does not own the item and does not delete it.
    item->setParentItem(window->contentItem());
    window->show();
    window->requestActivate();
    return window;
}

// Searches depth first and returns the first match, so of two items with one name the earlier in
// the tree wins. The item must not be null.
QQuickItem* FindInItems(QQuickItem* item, const QString& name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = FindInItems(child, name))
            return found;
    return nullptr;
}

}  // namespace Zarvel::Test
