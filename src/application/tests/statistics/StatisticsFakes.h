#pragma once

// Stand-ins for the collaborators of the statistics classes.

#include <Foliandra/Statistics/ICrashTracker.h>

#include <Application/LookAndFeel/ILookAndFeelManager.h>
#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <TestSupport/RecordingTracker.h>

#include <map>

namespace Zarvel::Test {

class FakeLookAndFeel : public App::ILookAndFeelManager {
public:
    std::string locale = "en_US";

    void Initialize(const std::string&, const std::string&) override {}
    const std::string& GetCurrentLocale() const override { return locale; }
    const std::list<std::string>& GetLocales() const override { return names_; }
    const std::list<std::string>& GetThemes() const override { return names_; }
    void SetLocale(const std::string& code) override { locale = code; }
    void SetTheme(const std::string&) override {}
    const std::string& GetCurrentTheme() const override { return theme_; }
    std::string GetLocalizedThemeName(const std::string& theme) const override { return theme; }
    void ApplyTheme(const ThemeDescription&) override {}
    std::string GetUnitedStylesheet() override { return {}; }
    std::string GetDefaultLocale() const override { return "en_US"; }
    void RegisterObserver(App::ILookAndFeelObserver*) override {}
    void UnregisterObserver(App::ILookAndFeelObserver*) override {}

private:
    std::list<std::string> names_;
    std::string theme_;
};

class FakeCrashTracker : public PDF::ICrashTracker {
public:
    std::string session = "session-1";
    std::deque<std::string> badSessions;

    std::string SessionId() const override { return session; }
    std::deque<std::string> BadSessionsList() const override { return badSessions; }
};

// A document's page count and restrictions.
class FakeDocumentView : public PDF::IDocumentView {
public:
    int pages = 1;
    bool editProtected = false;
    bool copyProtected = false;
    bool printProtected = false;

    void AddChangeInformer(PDF::IDocumentChangeInformer*) override {}
    void RemoveChangeInformer(PDF::IDocumentChangeInformer*) override {}
    int GetPageCount() const override { return pages; }
    std::map<std::string, std::string> GetMetadata() const override { return {}; }
    ioPath GetFilePath() const override { return {}; }
    bool IsEditContentProtected() const override { return editProtected; }
    bool IsEditPagesProtected() const override { return false; }
    bool IsCopyTextAndGraphicsProtected() const override { return copyProtected; }
    bool IsExtractingPagesProtected() const override { return false; }
    bool IsPrintProtected() const override { return printProtected; }
    bool IsPrintLowResolution() const override { return false; }
    long long StartSearch(int, const std::wstring&) override { return 0; }
    void StopSearch(long long) override {}
    std::shared_ptr<PDF::IPageView> GetPage(int) override { return nullptr; }
};

// Views by document id; an unknown id gives no view.
class FakeDocumentRegistry : public PDF::IDocumentRegistry {
public:
    std::map<long long, std::shared_ptr<FakeDocumentView>> views;

    std::pair<long long, bool> Open(const ioPath&, const std::string&) override { return {-1, false}; }
    std::pair<long long, bool> Open(const ioPath&) override { return {-1, false}; }
    long long Create() override { return -1; }
    void Close(long long) override {}
    std::shared_ptr<PDF::IDocumentView> GetView(long long id) override {
        const auto found = views.find(id);
        return found == views.end() ? nullptr : found->second;
    }
    std::shared_ptr<PDF::IDocumentController> GetController(long long) override { return nullptr; }
    std::shared_ptr<PDF::IUndoRedoController> GetUndoRedoController(long long) override { return nullptr; }
    void ImportPages(long long, long long, const std::vector<uint32_t>&, uint32_t) override {}
    void ImportAllPages(long long, long long, uint32_t) override {}
};

}  // namespace Zarvel::Test
