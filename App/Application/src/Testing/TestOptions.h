#pragma once

#include <QCommandLineOption>

// The options of the test registry, one object each for the whole program.
namespace Zarvel::App::TestOptions {

extern const QCommandLineOption Help;
extern const QCommandLineOption SslDisable;
extern const QCommandLineOption SslEnable;
extern const QCommandLineOption CrashAfter;
extern const QCommandLineOption DumpUrls;
extern const QCommandLineOption OpenUrls;
extern const QCommandLineOption LogUrls;
extern const QCommandLineOption OpenUrlsDelay;
extern const QCommandLineOption CustomLocales;

}  // namespace Zarvel::App::TestOptions
