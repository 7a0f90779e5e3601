#pragma once

#include <Slidara/IViewSizeProvider.h>

#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QAbstractListModel>
#include <QImage>

#include <memory>
#include <vector>

namespace Zarvel::PDF {
class IDocumentRegistry;
}

namespace Zarvel::Test {

// A real engine with number-coded documents opened from a private folder.
class EngineTest : public ::testing::Test {
protected:
    EngineTest();
    ~EngineTest() override;

    // Opens a fresh file of these pages; its id.
    int Open(const std::vector<Fixtures::PageSpec>& pages, const QString& name = "doc.pdf");
    // Portrait 595 × 842 pages, every third (index 1, 4, …) landscape 842 × 595.
    int OpenPages(int count, const QString& name = "doc.pdf");

    TempDir dir;
    std::shared_ptr<PDF::IDocumentRegistry> registry;
};

class FixedSize : public PDF::IViewSizeProvider {
public:
    FixedSize(double w, double h) : w(w), h(h) {}
    double GetWidth() const override { return w; }
    double GetHeight() const override { return h; }
    double w, h;
};

// Rows of solid images of a given size, counting how often each row is asked.
class ImageListModel : public QAbstractListModel {
public:
    ImageListModel(int rows, QSize size) : rows(rows), size(size) {}
    int rowCount(const QModelIndex& = {}) const override { return rows; }
    QVariant data(const QModelIndex& index, int role) const override;
    void Touch(int first, int last) { emit dataChanged(index(first), index(last), {}); }

    int rows;
    QSize size;
    mutable std::vector<int> asked = std::vector<int>(64, 0);
};

}  // namespace Zarvel::Test
