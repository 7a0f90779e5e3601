#pragma once

#include <Foliandra/Model/PagesModel.h>
#include <Pagiron/IDocumentController.h>
#include <Pagiron/IDocumentRegistry.h>

#include <QString>

#include <functional>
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

// Failures the real engine does not produce on demand; each test that sets one says so.
struct InjectedFailures {
    bool importThrows = false;
    bool moveThrows = false;
    bool addTextFails = false;
    bool savePagesFails = false;
    bool saveFails = false;
};

// The real engine behind a registry that records its calls ("Close 3", "ImportAllPages",
// "FormFieldChar a", …) and injects the failures above.
class TapRegistry : public IDocumentRegistry {
public:
    TapRegistry();
    ~TapRegistry() override;

    std::pair<long long, bool> Open(const ioPath& path, const std::string& password) override;
    std::pair<long long, bool> Open(const ioPath& path) override;
    long long Create() override;
    void Close(long long id) override;
    std::shared_ptr<IDocumentView> GetView(long long id) override;
    std::shared_ptr<IDocumentController> GetController(long long id) override;
    std::shared_ptr<IUndoRedoController> GetUndoRedoController(long long id) override;
    void ImportPages(long long source, long long target, const std::vector<uint32_t>& indexes,
                     uint32_t position) override;
    void ImportAllPages(long long source, long long target, uint32_t position) override;

    int Count(const std::string& call) const;
    void Record(const std::string& call) { calls.push_back(call); }
    void ClearCalls() { calls.clear(); }

    InjectedFailures failures;
    // Replaces the view of a document when set.
    std::function<std::shared_ptr<IDocumentView>(long long, std::shared_ptr<IDocumentView>)> viewFilter;

private:
    std::shared_ptr<IDocumentRegistry> real;
    std::vector<std::string> calls;
};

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
