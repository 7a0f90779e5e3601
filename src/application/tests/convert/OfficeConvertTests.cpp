#include <Foliandra/Model/ConvertController.h>
#include <Foliandra/Statistics/ConvertationStatisticsController.h>
#include <Pagiron/Core/DocumentConverter.h>
#include <Pagiron/Core/DocumentRegistry.h>
#include <TestSupport/PdfFixtures.h>
#include <TestSupport/TempDir.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <string>
#include <vector>

namespace Zarvel::PDF::Convertation::Testing {
namespace {

namespace Fx = Zarvel::Test::Fixtures;

// The text of a PDF, page after page, read back through the engine's text writer.
std::string PdfText(const QString& pdf) {
    const std::string text = pdf.toStdString() + ".txt";
    const auto result = Core::DocumentConverter::Convert(pdf.toStdString(), "pdf", text, "txt", {}, nullptr);
    return result == Core::DocumentConverter::Result::Done ? Fx::ReadBytes(text) : std::string();
}

// The spreadsheet (from a CSV) and the presentation (from a flat ODP) that the office-inputs
// fixture made with LibreOffice, converted back to PDF by the controller through the real
// converters: one request, two office tasks one after the other.
TEST(OfficeConvertTest, SpreadsheetAndPresentationBecomePdfsWithTheirText) {
    const QString inputs = FOLVANE_OFFICE_INPUTS;
    if (QStandardPaths::findExecutable("soffice").isEmpty() || !QFileInfo::exists(inputs + "/sheet.xlsx"))
        GTEST_SKIP() << "LibreOffice is not installed";
    Zarvel::Test::TempDir dir;
    // Copies of the inputs, so that the results land beside nothing of the fixture's.
    QList<QUrl> files;
    for (const QString name : {"sheet.xlsx", "slides.pptx"}) {
        ASSERT_TRUE(QFile::copy(inputs + "/" + name, dir.filePath(name)));
        files << QUrl::fromLocalFile(dir.filePath(name));
    }
    const QString out = dir.makeDir("out");
    auto registry = std::make_shared<Core::DocumentRegistry>(nullptr);
    {
        ConverterController controller(registry,
                                       std::make_shared<ConvertationStatisticsController>(Tracking::ApplicationTrackerPtr()));
        QSignalSpy finished(&controller, &ConverterController::ConvertationFinished);
        QSignalSpy failed(&controller, &ConverterController::Failed);
        QSignalSpy unsupported(&controller, &ConverterController::UnsupportedFormat);
        for (const QUrl& file : files)
            ASSERT_EQ(controller.CheckFile(file), 0);
        controller.ConvertFiles(files, "PDF", QUrl::fromLocalFile(out), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() + failed.count() + unsupported.count() >= 2; },
                                    240000));
        ASSERT_EQ(finished.count(), 2) << "failed " << failed.count() << ", unsupported " << unsupported.count();

        // Both inputs hold the three markers, one a row or one a slide.
        const std::vector<std::string> markers = {"Alpha page", "Bravo page", "Charlie page"};
        for (int i = 0; i < 2; ++i) {
            const QUrl source = finished[i][0].toUrl();
            ASSERT_TRUE(files.contains(source)) << source.toString().toStdString();
            const QString result = finished[i][1].toUrl().toLocalFile();
            SCOPED_TRACE(result.toStdString());
            EXPECT_EQ(QFileInfo(result).path(), out);
            EXPECT_EQ(QFileInfo(result).fileName(), source.fileName() + ".pdf");
            const std::string text = PdfText(result);
            size_t from = 0;
            for (const std::string& marker : markers) {
                const size_t at = text.find(marker, from);
                ASSERT_NE(at, std::string::npos) << marker << " in " << text.substr(0, 400);
                from = at + marker.size();
            }
        }
    }
    // LibreOffice ran in the converter's own profile: the user's is never made.
    EXPECT_FALSE(QFileInfo::exists(QDir::homePath() + "/.config/libreoffice"));
}

}  // namespace
}  // namespace Zarvel::PDF::Convertation::Testing
