#pragma once

#include <Foliandra/Model/DocumentTechData.h>
#include <Foliandra/Model/Page.h>
#include <Foliandra/Model/Preview.h>

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentView.h>

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel::PDF::Testing {

// Does what the pages model and its views do with the view data's reports: through queued
// connections it adds and removes holders and renumbers them, and it repaints a holder whose
// view size changed and a page reported changed, as the painted items do.
class PagesModelStandIn : public QObject {
public:
    explicit PagesModelStandIn(DocumentTechData& data) {
        qRegisterMetaType<std::vector<uint>>("std::vector<uint>");
        for (unsigned i = 0; i < data.PageCount(); ++i)
            Paint(data, i);
        connect(&data, &DocumentTechData::PageAdded, this, [&data, this](DocumentTechData::Index index) {
            data.AddPage(static_cast<int>(index));
            data.UpdateIndexes(static_cast<int>(index));
            Paint(data, index);
            ++handled;
        }, Qt::QueuedConnection);
        connect(&data, &DocumentTechData::PagesRemoved, this, [&data, this](std::vector<uint> indexes) {
            std::sort(indexes.rbegin(), indexes.rend());
            for (uint index : indexes)
                data.RemovePage(static_cast<int>(index));
            if (!indexes.empty())
                data.UpdateIndexes(static_cast<int>(indexes.back()));
            ++handled;
        }, Qt::QueuedConnection);
        connect(&data, &DocumentTechData::PageChanged, this, [&data](DocumentTechData::Index index) {
            if (UI::Page* page = data.Page(index))
                page->GetImage();
        }, Qt::QueuedConnection);
    }
    int handled = 0;

private:
    void Paint(DocumentTechData& data, unsigned index) {
        for (UI::Preview* holder : {static_cast<UI::Preview*>(data.Page(index)), data.Preview(index)})
            connect(holder, &UI::Preview::ViewSizeChanged, this, [holder] { holder->GetImage(); });
    }
};

// A generated document of five number-coded pages: page 2 landscape, page 3 turned a quarter.
class ViewDataTest : public ::testing::Test {
protected:
    static std::vector<::Zarvel::Test::Fixtures::PageSpec> FivePages() {
        return {{300, 400, 0}, {310, 400, 0}, {500, 300, 0}, {320, 400, 90}, {330, 400, 0}};
    }

    long long Open(const std::vector<::Zarvel::Test::Fixtures::PageSpec>& pages) {
        const std::string path = dir.filePathUtf8("coded.pdf");
        EXPECT_TRUE(::Zarvel::Test::Fixtures::WriteNumberCodedPdf(path, pages));
        const auto [id, needsPassword] = registry->Open(path);
        EXPECT_GE(id, 0);
        return id;
    }

    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    // Waits until every page holder made so far has a current image.
    static bool WaitForPageImages(const DocumentTechData& data) {
        return WaitFor([&] {
            for (unsigned i = 0; i < data.PageCount(); ++i)
                if (const UI::Page* page = data.MadePageOrNull(i); page && !page->IsImageValid())
                    return false;
            return true;
        });
    }

    static int NumberShown(const UI::Preview* holder) {
        return ::Zarvel::Test::Fixtures::ReadPageNumber(const_cast<UI::Preview*>(holder)->GetImage());
    }

    ::Zarvel::Test::TempDir dir;
    std::unique_ptr<Core::DocumentRegistry> registry = std::make_unique<Core::DocumentRegistry>(nullptr);
};

}  // namespace Zarvel::PDF::Testing
