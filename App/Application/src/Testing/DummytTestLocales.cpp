/*
 * Turns the comma-separated locale option into the list the URL test walks through. Codes the
 * manager does not offer drop out silently, and a code given twice appears once.
 */
#include "DummytTestLocales.h"

#include "TestOptions.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <set>

namespace Zarvel::App {

QList<QCommandLineOption> DummytTestLocales::Options() const { return {TestOptions::CustomLocales}; }

std::list<std::string> DummytTestLocales::GetTestLocales(
    QCommandLineParser& parser, const NotNull<std::shared_ptr<ILookAndFeelManager>>& lookAndFeel) const {
    // Parts are compared exactly: a blank after a comma belongs to the next code.
    std::set<std::string> named;
    for (const QString& part : parser.value(TestOptions::CustomLocales).split(',', Qt::KeepEmptyParts)) {
        named.insert(part.toUtf8().toStdString());
    }
    std::list<std::string> locales;
    // Walking the manager's list, not the set, gives the manager's order instead of the
    // alphabetical one.
    for (const std::string& locale : lookAndFeel->GetLocales()) {
        if (named.count(locale)) {
            locales.push_back(locale);
        }
    }
    // Stable, so both groups keep their order: fr_FR, en_US, it_IT, de_DE becomes en_US, de_DE,
    // fr_FR, it_IT.
    std::stable_partition(locales.begin(), locales.end(), [](const std::string& locale) {
        return locale == "ru_RU" || locale == "de_DE" || locale == "en_US";
    });
    return locales;
}

}  // namespace Zarvel::App
