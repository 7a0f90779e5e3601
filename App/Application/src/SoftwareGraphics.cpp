#include "SoftwareGraphics.h"

#include <Application/DisplaySettings.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace Zarvel::App {
namespace {

// Qt's xcb platform reads it when OpenGL is first asked of it; programs started later (a mail
// program, a file manager) must not inherit it.
constexpr char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

// Runs once the application object has made its platform: asking it about OpenGL makes it read
// the variable now.
void ForgetGlIntegrationChoice() {
    QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv(kGlIntegrationVariable);
}

// Runs once the application object has made its platform. A platform other than X (offscreen,
// minimal, VNC, a frame buffer) may make no OpenGL at all: Qt Quick would end the program at its
// first scene, so it draws in software there.
void UseSoftwareGraphicsWithoutOpenGL() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QQuickWindow::sceneGraphBackend().isEmpty() ||
        !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || QGuiApplication::platformName() == QLatin1String("xcb")) {
        return;
    }
    // A platform without OpenGL says so on every context asked of it; here that is the answer.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QOpenGLContext probe;
    const bool made = probe.create();
    qInstallMessageHandler(previous);
    if (made) {
        return;
    }
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    LOG(INFO) << "The platform " << QGuiApplication::platformName().toStdString()
              << " makes no OpenGL: windows and scenes are drawn without OpenGL";
}

}  // namespace

OpenGLRendering ProbeXDisplay() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return OpenGLRendering::Direct;
    }
    // GLX draws on the card only through one of the direct-rendering extensions (Mesa's DRI2 and
    // DRI3, NVIDIA's own); without them it rasterizes in software, and without GLX there is no
    // OpenGL at all.
    constexpr std::array<const char*, 4> kNames{"GLX", "DRI2", "DRI3", "NV-GLX"};
    std::array<xcb_query_extension_cookie_t, kNames.size()> cookies{};
    for (size_t i = 0; i < kNames.size(); ++i) {
        cookies[i] = xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(kNames[i])), kNames[i]);
    }
    std::array<bool, kNames.size()> present{};
    for (size_t i = 0; i < kNames.size(); ++i) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookies[i], nullptr);
        present[i] = reply && reply->present;
        free(reply);
    }
    xcb_disconnect(connection);
    const bool glx = present[0];
    const bool direct = present[1] || present[2] || present[3];
    return glx && direct ? OpenGLRendering::Direct : OpenGLRendering::SoftwareOnly;
}

bool UseSoftwareGraphicsWhereOpenGLIsSoftware(const std::function<OpenGLRendering()>& probe) {
    // Pre-routines run at every application object made; one is enough.
    static const bool checksPlatform = (qAddPreRoutine(UseSoftwareGraphicsWithoutOpenGL), true);
    (void)checksPlatform;
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty(kGlIntegrationVariable)) {
        return false;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb")) {
        return false;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") || probe() != OpenGLRendering::SoftwareOnly) {
        return false;
    }
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    qputenv(kGlIntegrationVariable, "none");
    qAddPreRoutine(ForgetGlIntegrationChoice);
    LOG(INFO) << "The display renders OpenGL only in software: windows and scenes are drawn without OpenGL";
    return true;
}

bool UseSoftwareGraphicsWhereOpenGLIsSoftware() { return UseSoftwareGraphicsWhereOpenGLIsSoftware(ProbeXDisplay); }

}  // namespace Zarvel::App
