/*
 * Turns QML warnings into test failures by sitting in Qt's message chain. Each message first goes
 * to the handler that was there before, then IsQmlWarning decides whether it counts. A match fails
 * the running test or, when none is running, raises a counter that can be read after the run.
 */
#include <TestSupport/QmlWarnings.h>

#include <gtest/gtest.h>

#include <QByteArray>

#include <atomic>
#include <cstdio>

namespace Zarvel::Test {

namespace {

// Atomic because Qt calls the handler on whichever thread logs.
std::atomic<int> outsideTests{0};
QtMessageHandler previous = nullptr;

void Check(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previous)
        previous(type, context, text);
    if (!IsQmlWarning(type, context, text))
        return;
    if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        ADD_FAILURE() << "QML warning: " << text.toStdString();
    } else {
        ++outsideTests;
        std::fprintf(stderr, "QML warning outside any test: %s\n", text.toLocal8Bit().constData());
    }
}

}  // namespace

bool IsQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    // The engine reports through the default category with the file's URL in the text; the
    // console object through "qml" and "js".
    const QByteArray category(context.category ? context.category : "");
    return category.startsWith("qml") || category.startsWith("js") || text.contains("qrc:/") ||
           text.contains(".qml") || text.contains("QML");
}

void InstallQmlWarningCheck() {
    // The static runs its initializer once: a second install would save Check as its own previous
    // handler and recurse without end.
    static const bool installed = [] {
        previous = qInstallMessageHandler(Check);
        return true;
    }();
    (void)installed;
}

int QmlWarningsOutsideTests() { return outsideTests; }

}  // namespace Zarvel::Test
