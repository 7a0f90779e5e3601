#include "SoftwareGraphics.h"

#include <Application/DisplaySettings.h>

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Zarvel::App {
namespace {

// Qt's xcb platform reads it when OpenGL is first asked of it; programs started later (a mail
// program, a file manager) must not inherit it.
constexpr char kGlIntegrationVariable[] = "QT_XCB_GL_INTEGRATION";

// The display check's connection, open until the application object has made its own. An X server
// with no other client (Xvfb without a desktop) resets when its last client goes, and a connection
// made during the reset waits for it or is refused, which Qt answers with an abort.
xcb_connection_t* g_displayCheck = nullptr;
int g_displayCheckScreen = 0;

// Runs once the application object has made its platform: asking it about OpenGL makes it read
// the variable now.
void ForgetGlIntegrationChoice() {
    QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv(kGlIntegrationVariable);
}

// Qt reads "--platform" as "-platform".
QString PlatformArgument(const QStringList& arguments) {
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--")) {
            break;
        }
        if (arguments.at(i) == QLatin1String("-platform") || arguments.at(i) == QLatin1String("--platform")) {
            return arguments.at(i + 1);
        }
    }
    return QString();
}

// The program's arguments, without its name.
QStringList ProgramArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// The X display Qt's xcb platform opens: "-display" among the arguments, else DISPLAY.
QByteArray XDisplayName(const QStringList& arguments) {
    for (int i = 0; i + 1 < arguments.size() && arguments.at(i) != QLatin1String("--"); ++i) {
        if (arguments.at(i) == QLatin1String("-display") || arguments.at(i) == QLatin1String("--display")) {
            return arguments.at(i + 1).toLocal8Bit();
        }
    }
    return qgetenv("DISPLAY");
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

QString PlatformQtWillUse(const QStringList& arguments, const PlatformCheck& usable) {
    QString names = PlatformArgument(arguments);
    if (names.isEmpty()) {
        names = qEnvironmentVariable("QT_QPA_PLATFORM");
    }
    if (names.isEmpty()) {
        names = QStringLiteral("xcb");
        const QString desktops =
            (qEnvironmentVariable("XDG_CURRENT_DESKTOP") + ':' + qEnvironmentVariable("XDG_SESSION_DESKTOP")).toLower();
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") &&
            !desktops.contains(QLatin1String("gnome"))) {
            names = QStringLiteral("wayland;xcb");
        }
    }
    for (const QString& entry : names.split(';', Qt::SkipEmptyParts)) {
        // "xcb:option=value" names the plugin before the colon.
        const QString name = entry.section(':', 0, 0);
        if (usable(name)) {
            return name;
        }
    }
    return QString();
}

bool PlatformIsUsable(const QString& name) {
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(':', Qt::SkipEmptyParts);
    folders << QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    // The Wayland plugins are files of their own per client buffer ("wayland-egl", "wayland").
    const bool wayland = name.startsWith(QLatin1String("wayland"));
    const QString pattern = wayland ? QStringLiteral("libqwayland*.so") : QStringLiteral("libq%1.so").arg(name);
    const bool installed = std::any_of(folders.cbegin(), folders.cend(), [&](const QString& folder) {
        return !QDir(folder).entryList({pattern}, QDir::Files).isEmpty();
    });
    if (!installed || !wayland) {
        return installed;
    }
    const QString socket = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    return QFileInfo::exists(socket.startsWith('/') ? socket : qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + socket);
}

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

bool UseSoftwareGraphicsWhereOpenGLIsSoftware(const QStringList& arguments, const PlatformCheck& usable,
                                              const std::function<OpenGLRendering()>& probe) {
    // Pre-routines run at every application object made; one is enough.
    static const bool checksPlatform = (qAddPreRoutine(UseSoftwareGraphicsWithoutOpenGL), true);
    (void)checksPlatform;
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty(kGlIntegrationVariable)) {
        return false;
    }
    if (PlatformQtWillUse(arguments, usable) != QLatin1String("xcb")) {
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

bool UseSoftwareGraphicsWhereOpenGLIsSoftware(int argc, char** argv) {
    return UseSoftwareGraphicsWhereOpenGLIsSoftware(ProgramArguments(argc, argv), PlatformIsUsable, ProbeXDisplay);
}

QString UnreachableXDisplay(int argc, char** argv) {
    const QStringList arguments = ProgramArguments(argc, argv);
    if (PlatformQtWillUse(arguments, PlatformIsUsable) != QLatin1String("xcb")) {
        return QString();
    }
    const QByteArray name = XDisplayName(arguments);
    if (name.isEmpty()) {
        return QStringLiteral("cannot open a display: DISPLAY is not set");
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screen);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return QStringLiteral("cannot open the display \"%1\"").arg(QString::fromLocal8Bit(name));
    }
    ReleaseDisplayCheck();
    g_displayCheck = connection;
    g_displayCheckScreen = screen;
    return QString();
}

XDisplayConnection TakeDisplayCheck() {
    return {std::exchange(g_displayCheck, nullptr), g_displayCheckScreen};
}

void ReleaseDisplayCheck() {
    if (g_displayCheck) {
        xcb_disconnect(g_displayCheck);
        g_displayCheck = nullptr;
    }
}

}  // namespace Zarvel::App
