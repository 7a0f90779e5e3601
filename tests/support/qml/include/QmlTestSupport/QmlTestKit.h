#pragma once

#include <QObject>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

class QQuickItem;
class QQuickWindow;

namespace Zarvel::Test {

// Runs the product's QML registrations once per process, as the start-up code does.
void RegisterProductQmlTypes();

// Collects every QML warning and error while it lives; the test checks that none came
// that it did not expect.
class QmlMessageGuard {
public:
    QmlMessageGuard();
    ~QmlMessageGuard();
    QmlMessageGuard(const QmlMessageGuard&) = delete;
    QmlMessageGuard& operator=(const QmlMessageGuard&) = delete;

    // A message containing this text is expected and not reported.
    void expect(const QString& part);
    // Messages not expected, in order; also reported as a test failure when the guard goes.
    QStringList unexpected() const;
    // Every message, expected or not.
    QStringList all() const;
    // console.debug and qDebug texts, which never fail a test.
    QStringList debugMessages() const;
    void clear();
};

// An engine for the product's QML: types registered, the names the page-view QML reads set to
// recording stand-ins, and the dialogs of other windows redirected to stand-ins.
class QmlTestEngine : public QQmlApplicationEngine {
    Q_OBJECT
public:
    QmlTestEngine();
    ~QmlTestEngine() override;

    // The stand-in published under a root-context name ("modelController", "mainToolTip" …).
    QObject* standIn(const QString& name) const;
    // The calls a stand-in recorded, each as [name, arg1, arg2 …].
    QVariantList calls(const QString& standInName) const;
    // Sends every URL of a QML file of that name to another URL (a stand-in, or a missing file).
    void redirect(const QString& fileName, const QUrl& target);
    // Sets what a stand-in's property holds (its configurable answers).
    void setStandInProperty(const QString& standInName, const char* property, const QVariant& value);

    // Creates an object from a QML file (a qrc URL or inline text) in a child context that holds
    // the given per-tab names; null on error, with the errors added as QML warnings.
    QObject* create(const QUrl& url, const QVariantMap& contextProperties = {});
    QObject* createFromText(const QByteArray& qml, const QVariantMap& contextProperties = {},
                            const QUrl& url = QUrl("qrc:/components/Test.qml"));

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A window at (100, 100) that shows the item, for mouse tests.
std::unique_ptr<QQuickWindow> ShowInWindow(QQuickItem* item, const QSize& size);

// The item of that object name in the item's tree (the item itself included), or null. Items
// that views and loaders made are children in the item tree only.
QQuickItem* FindInItems(QQuickItem* item, const QString& name);

}  // namespace Zarvel::Test
