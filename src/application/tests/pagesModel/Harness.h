#pragma once

#include <Foliandra/Model/PagesModel.h>
#include <TestSupport/EngineTapRegistry.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace Zarvel::PDF::Settings {
class DocumentStateSettings;
}
namespace Zarvel::Test {
class TempDir;
}

namespace Zarvel::PDF::Testing {

// The real engine behind the engine tap's registry, which records the calls and injects the
// failures the real engine does not produce on demand (each test that injects one says so).
using TapRegistry = Zarvel::Test::EngineTapRegistry;
std::shared_ptr<TapRegistry> MakeRegistry();

// A document view whose pages answer GetObjectAt with an image the conversion to QImage
// refuses (a bitmap format it does not know); every other call goes to the real view.
std::shared_ptr<IDocumentView> WithUnconvertibleImages(std::shared_ptr<IDocumentView> real);

// Delivers the engine's posted reports and the model's queued handling of them.
void Settle();

struct ModelOptions {
    std::shared_ptr<Settings::DocumentStateSettings> documentState;
    std::shared_ptr<Statistics::IFileOpenedTrackable> fileOpened;
};

std::unique_ptr<PagesModel> MakeModel(const std::shared_ptr<IDocumentRegistry>& registry, long long id,
                                      const QString& path, const ModelOptions& options = {});

// Opens the file and builds its model; the model's geometry is computed at once.
std::unique_ptr<PagesModel> OpenModel(const std::shared_ptr<TapRegistry>& registry, const std::string& path,
                                      const ModelOptions& options = {});

// The page holder of a row, and a PDF point of that page in view coordinates.
UI::Page* Holder(PagesModel& model, int row);
QPointF ToView(PagesModel& model, int row, QPointF pdf);

// The page number drawn on each page (number-coded fixtures), in row order.
std::vector<int> PageNumbers(PagesModel& model);

}  // namespace Zarvel::PDF::Testing
