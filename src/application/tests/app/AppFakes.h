/*
 * Stands in for the services around the application and its controller, so that tests run without
 * touching the desktop, the browser or the real program's life cycle. The answers come from public
 * fields or constructor arguments that a test sets, while counters and a call list keep what was
 * asked for. The installer does the most: its answers pass through one logging helper, and it can
 * hold back the reply to a query until the test gives it.
 */
#pragma once

// Recording stand-ins for the collaborators of the application and gui controllers.
#include <functional>
#include <Foliandra/App/IApplication.h>
#include <Foliandra/GettingStarted/IGSHelper.h>

#include <Application/ILifetimeManager.h>
#include <Customization/ILinksManager.h>
#include <FontsProvider/IFontProvider.h>
#include <ProductServices/DefaultApp.h>

#include <QFile>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace Zarvel::Test::Fakes {

class Links : public App::ILinksManager {
public:
    // "test://link/<key>" for every key.
    QString GetUrl(URLKeys key) const override { return QStringLiteral("test://link/%1").arg(int(key)); }
    void OpenUrl(const QString&) const override {}
};

class Lifetime : public App::ILifetimeManager {
public:
    void RegisterEventHandler(App::ILifetimeObserver*) override {}
    void UnregisterEventHandler(App::ILifetimeObserver*) override {}
    void start() override {}
    bool isStarted() const override { return true; }
    bool tryToRestart(App::WorkingMode, const QPixmap&, QString) override { return false; }
    // Reports success and counts the request, but nothing quits and isQuitting stays false, so the
    // test process lives on.
    bool tryToQuit() override {
        ++quits;
        return true;
    }
    bool isQuitting() const override { return false; }
    void addOnStartCallback(const std::function<void()>&) override {}
    int quits = 0;
};

class Application : public PDF::IApplication {
public:
    bool IsOpenWithUsed() const override { return openWithUsed; }
    void Quit() override {}
    bool openWithUsed = false;
};

// A getting-started document whose user copy is a file of the test's folder.
class GettingStarted : public PDF::IGSHelper {
public:
    explicit GettingStarted(QString copy) : copy_(std::move(copy)) {}
    bool IsGettingStartedAvailable() const override { return true; }
    // Drops the last part of the path and puts the slash back: "/tmp/x/Getting Started.pdf" gives
    // "/tmp/x/".
    ioPath GetFolderPath() const override { return ioPath(copy_.section('/', 0, -2).toStdString() + "/"); }
    ioPath GetPathToFile() const override { return ioPath(copy_.toStdString()); }
    // Looks at the disk on each call, so a test can make the copy appear later by writing the
    // file.
    bool DoesFileExistsInDocuments() const override { return QFile::exists(copy_); }
    // Counts the call and writes no file. Unless the test creates the copy itself, this acts like
    // a copy that failed.
    void CopyGettingStartedToDocuments() override { ++copies; }
    int copies = 0;

private:
    QString copy_;
};

class Installer : public DefaultApp::IAppAsDefaultInstaller {
public:
    bool IsAvailable() override { return Note("IsAvailable", available); }
    bool IsDefault() override { return Note("IsDefault", isDefault); }
    bool SetAsDefault() override { return Note("SetAsDefault", setAsDefault); }
    bool IsPrepared() override { return Note("IsPrepared", prepared); }
    bool Prepare() override { return Note("Prepare", prepare); }
    // Held when `holdQuery` is set, as the desktop's tool would, until the test answers.
    void QueryIsDefault(QObject* context, std::function<void(bool)> answer) override {
        // When held, the answer is stored and the test calls heldAnswer itself, at the moment it
        // chooses; isDefault is then not consulted. Otherwise the interface's own implementation
        // handles the query.
        if (holdQuery) {
            Note("QueryIsDefault", true);
            heldAnswer = std::move(answer);
        } else {
            IAppAsDefaultInstaller::QueryIsDefault(context, std::move(answer));
        }
    }

    bool available = true, isDefault = false, setAsDefault = true, prepared = true, prepare = true;
    bool holdQuery = false;
    std::function<void(bool)> heldAnswer;
    QStringList* calls = nullptr;  // outlives the controller that owns the installer

private:
    bool Note(const char* name, bool answer) {
        // Without a list the fake still answers but keeps no record.
        if (calls) {
            calls->append(name);
        }
        return answer;
    }
};

class FontProvider : public PDF::IFontProvider {
public:
    explicit FontProvider(std::map<std::string, std::list<std::string>> fonts) : fonts_(std::move(fonts)) {}
    std::list<std::string> GetFamilies() const override {
        std::list<std::string> families;
        // The map is sorted by key, so families come out in alphabetical order, not in the order
        // the test gave them.
        for (const auto& [family, styles] : fonts_) {
            families.push_back(family);
        }
        return families;
    }
    // Throws std::out_of_range for a family that was not given to the constructor.
    std::list<std::string> GetStyles(const std::string& family) const override { return fonts_.at(family); }
    bool HasFont(const std::string&, const std::string&) const override { return false; }
    std::shared_ptr<PDF::IFont> GetFont(const std::string&, const std::string&) const override { return nullptr; }

private:
    std::map<std::string, std::list<std::string>> fonts_;
};

}  // namespace Zarvel::Test::Fakes
