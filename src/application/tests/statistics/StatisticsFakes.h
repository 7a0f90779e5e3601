/*
 * Gives the statistics tests a crash tracker, a document view and a document registry whose
 * answers are set through public fields. The registry hands out the views a test has put in its
 * map, and each view reports the page count and protection flags set on it. Operations outside
 * that are inert: they do nothing or return an empty or failing result.
 */
#pragma once

// Stand-ins for the collaborators of the statistics classes.

#include <Foliandra/Statistics/ICrashTracker.h>

#include <Pagiron/IDocumentRegistry.h>
#include <Pagiron/IDocumentView.h>
#include <TestSupport/FakeLookAndFeel.h>
#include <TestSupport/RecordingTracker.h>

#include <map>

namespace Zarvel::Test {

// Reads its fields on each call, so a test can change them between building two controllers.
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
    // One page and no protection by default, so a test sets only the restriction it is about.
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
    // No page object exists whatever the count says, so callers may rely on the number of pages
    // but not on their content.
    std::shared_ptr<PDF::IPageView> GetPage(int) override { return nullptr; }
};

// Views by document id; an unknown id gives no view.
class FakeDocumentRegistry : public PDF::IDocumentRegistry {
public:
    // Shared pointers let a test keep a view and change its flags after registering it.
    std::map<long long, std::shared_ptr<FakeDocumentView>> views;

    // Opening always fails with id -1, so documents appear only by being put into views directly.
    std::pair<long long, bool> Open(const ioPath&, const std::string&) override { return {-1, false}; }
    std::pair<long long, bool> Open(const ioPath&) override { return {-1, false}; }
    long long Create() override { return -1; }
    void Close(long long) override {}
    std::shared_ptr<PDF::IDocumentView> GetView(long long id) override {
        // Uses find rather than the index operator, which would insert an empty entry for each
        // unknown id.
        const auto found = views.find(id);
        return found == views.end() ? nullptr : found->second;
    }
    std::shared_ptr<PDF::IDocumentController> GetController(long long) override { return nullptr; }
    std::shared_ptr<PDF::IUndoRedoController> GetUndoRedoController(long long) override { return nullptr; }
    bool ImportPages(long long, long long, const std::vector<uint32_t>&, uint32_t) override { return false; }
    bool ImportAllPages(long long, long long, uint32_t) override { return false; }
    bool AppendToMerge(long long, long long, const std::string&) override { return false; }
};

}  // namespace Zarvel::Test
