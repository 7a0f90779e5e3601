// Headers most library sources include, precompiled once per library with its own flags.
// A Qt module's headers come in only where the library uses that module (its include path).
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glog/logging.h>

#if __has_include(<QString>)
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#endif

#if __has_include(<QGuiApplication>)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#endif
#if __has_include(<QWidget>)
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#endif
#if __has_include(<QQmlEngine>)
#include <QQmlContext>
#include <QQmlEngine>
#endif
#if __has_include(<QQuickItem>)
#include <QQuickItem>
#endif
