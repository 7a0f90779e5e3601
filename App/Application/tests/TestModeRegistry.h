#pragma once

// A test registry over given arguments whose timers are recorded, not run, with the services
// of the URL test: a look-and-feel fake offering four locales and the real links manager over
// a customization with per-locale links.
#include <Application/LifetimeManager.h>
#include <Application/Testing/Testing.h>
#include <Customization/LinksManager.h>

#include <TestSupport/FakeLookAndFeel.h>
#include <TestSupport/SettingsSandbox.h>

#include <QObject>
#include <QStandardPaths>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Zarvel::App::TestMode {

// CHANGELOG_URL has no address in fr_FR; the other locales have their own.
inline const QByteArray kLinksIni =
    "[Links]\n"
    "CHANGELOG_URL=\n"
    "[Links.es_ES]\n"
    "CHANGELOG_URL=https://www.zarvel.example/es/changes\n"
    "[Links.ru_RU]\n"
    "CHANGELOG_URL=https://www.zarvel.example/ru/changes\n"
    "FAQ_URL=https://www.zarvel.example/ru/faq\n"
    "[Links.en_US]\n"
    "CHANGELOG_URL=https://www.zarvel.example/en/changes\n";

// Refuses to switch to one locale, as a manager whose translations cannot be loaded might.
class ThrowingLookAndFeel : public Test::FakeLookAndFeel {
public:
    using FakeLookAndFeel::FakeLookAndFeel;
    std::string refused;
    void SetLocale(const std::string& code) override {
        if (code == refused) {
            throw std::runtime_error("no translations for " + code);
        }
        FakeLookAndFeel::SetLocale(code);
    }
};

struct Services {
    explicit Services(const QByteArray& ini = kLinksIni, const std::string& current = "es_ES")
        : sandbox(ini),
          lookAndFeel(std::make_shared<ThrowingLookAndFeel>(std::list<std::string>{"es_ES", "ru_RU", "fr_FR", "en_US"},
                                                            current)),
          links(std::make_shared<LinksManager>(sandbox.customization(), lookAndFeel, sandbox.mail(),
                                               sandbox.product(), sandbox.installer())) {
        sandbox.customization()->SetCurrentLocale(current);
    }

    Test::SettingsSandbox sandbox;
    std::shared_ptr<ThrowingLookAndFeel> lookAndFeel;
    std::shared_ptr<LinksManager> links;
};

struct Scheduled {
    int delayMs;
    QObject* context;
    std::function<void()> function;
};

struct Registry {
    // `services`, when given, are handed to `initialize`.
    explicit Registry(QStringList arguments, Services* services = nullptr,
                      std::shared_ptr<LifetimeManager> manager = std::make_shared<LifetimeManager>())
        : lifetime(std::move(manager)),
          testing(lifetime, QStringList{"Doxenta"} + arguments,
                  [this](int delayMs, QObject* context, std::function<void()> function) {
                      scheduled.push_back({delayMs, context, std::move(function)});
                  }) {
        if (services) {
            testing.initialize(services->sandbox.customization(), services->lookAndFeel, services->links);
        }
    }

    std::shared_ptr<LifetimeManager> lifetime;
    std::vector<Scheduled> scheduled;
    Testing testing;
};

// Where the URL test writes its dump in this process.
inline QString DumpPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/Doxenta-url-dump.csv";
}

}  // namespace Zarvel::App::TestMode
