/*
 * Shared support for the presentation tests. It writes number-coded PDFs into the fixture's own
 * folder, opens them in a real registry, and serves solid images from a model that counts its
 * reads.
 */
#include "Harness.h"

#include <FontsProvider/SystemFonts.h>
#include <Pagiron/Core/DocumentRegistry.h>

namespace Zarvel::Test {

EngineTest::EngineTest()
    : registry(std::make_shared<PDF::Core::DocumentRegistry>(std::make_shared<PDF::Fonts::LazySystemFontProviderFactory>())) {}

EngineTest::~EngineTest() = default;

int EngineTest::Open(const std::vector<Fixtures::PageSpec>& pages, const QString& name) {
    const std::string path = dir.filePathUtf8(name);
    if (!Fixtures::WriteNumberCodedPdf(path, pages)) {
        // ASSERT macros need a void function, so a non-fatal failure is recorded and -1 returned.
        ADD_FAILURE() << "fixture not written";
        return -1;
    }
    return static_cast<int>(registry->Open(ioPath(path)).first);
}

int EngineTest::OpenPages(int count, const QString& name) {
    std::vector<Fixtures::PageSpec> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(i % 3 == 1 ? Fixtures::PageSpec{842, 595, 0} : Fixtures::PageSpec{595, 842, 0});
    return Open(pages, name);
}

QVariant ImageListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= rows)
        return {};
    // asked has 64 counters, so a model may have at most 64 rows.
    ++asked[static_cast<size_t>(index.row())];
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    return image;
}

}  // namespace Zarvel::Test
