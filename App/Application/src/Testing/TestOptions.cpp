/*
 * Defines the option objects that the tests register with the parser and later use to query it. An
 * option with a value name takes an argument; the others are plain switches. The objects are built
 * during static initialization, so static objects in other source files must not depend on them.
 */
#include "TestOptions.h"

#include <QStringList>

namespace Zarvel::App::TestOptions {

const QCommandLineOption Help(QStringLiteral("test-help"), QStringLiteral("Show help for test options"));
// Two names for one option: asking the parser with this object finds either spelling.
const QCommandLineOption SslDisable(QStringList{QStringLiteral("test-ssl-disable"), QStringLiteral("ssl-disable")},
                                    QStringLiteral("Use http when possible"));
const QCommandLineOption SslEnable(QStringList{QStringLiteral("test-ssl-enable"), QStringLiteral("ssl-enable")},
                                   QStringLiteral("Use https when possible"));
// The parser returns the default of 1000 even when the option is absent, so callers test isSet
// before acting on the value.
const QCommandLineOption CrashAfter(QStringLiteral("test-crash-after"), QStringLiteral("Set crash after timeout in ms"),
                                    QStringLiteral("crashTimeout"), QStringLiteral("1000"));
const QCommandLineOption DumpUrls(QStringLiteral("test-dump-urls"), QStringLiteral("Write URLs to dump file"));
const QCommandLineOption OpenUrls(QStringLiteral("test-open-urls"), QStringLiteral("Open URLs in browser"));
const QCommandLineOption LogUrls(QStringLiteral("test-log-urls"), QStringLiteral("Log opened URLs to file"),
                                 QStringLiteral("path"));
const QCommandLineOption OpenUrlsDelay(QStringLiteral("test-open-urls-delay"), QStringLiteral("Set open url delay in ms"),
                                       QStringLiteral("delay"), QStringLiteral("1000"));
const QCommandLineOption CustomLocales(
    QStringLiteral("test-custom-locales"), QStringLiteral("Set locales: en_US,ru_RU"), QStringLiteral("locales"),
    QStringLiteral("en_US,de_DE,ru_RU,es_ES,fr_FR,it_IT,ja_JP,nl_NL,pl_PL,pt_BR,tr_TR,ko_KR,zh_CN,zh_TW"));

}  // namespace Zarvel::App::TestOptions
