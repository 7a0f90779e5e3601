#pragma once

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Application/Testing/ITest.h>
#include <Foundation/NotNull.h>

#include <list>
#include <memory>
#include <string>

namespace Zarvel::App {

// Owns the option that chooses the interface locales the URL test walks through. It does
// nothing by itself: the URL test lists its option and asks it for the list.
class DummytTestLocales : public virtual ITest {
public:
    void ApplyOptions(QCommandLineParser&) override {}
    void OnStart(QCommandLineParser&) override {}
    QList<QCommandLineOption> Options() const override;

    // The manager's locales that the option names, in the manager's order, with ru_RU, de_DE
    // and en_US moved to the front.
    std::list<std::string> GetTestLocales(QCommandLineParser& parser,
                                          const NotNull<std::shared_ptr<ILookAndFeelManager>>& lookAndFeel) const;
};

}  // namespace Zarvel::App
