#pragma once

#include <Converters/CloudController.h>
#include <Facetta/AbstractConverter.h>
#include <Pagiron/IDocumentRegistry.h>

#include <memory>

namespace Zarvel::PDF::Converter {

// PDF pages to images over the engine, on the GUI thread: each page is one posted step, so the
// user interface stays responsive and a cancel acts between pages. Images to PDF are decoded
// only in the conversion service's limited sandbox (its options are given here), after their
// headers have been read against the pixel limit: a hostile image fails its task alone.
// Page images follow the rule of PageImage.h, written into a fresh subfolder beside the
// destination as <source base name>_<page>.<extension>; a page that would not fit on the disk
// of the working folders fails the task with NotEnoughSpace before it is drawn. An image
// becomes a page of the size its file states (96 dpi when it states none).
class Pictavo : public AbstractConverter {
    Q_OBJECT
public:
    explicit Pictavo(std::weak_ptr<IDocumentRegistry> registry, CloudController::Options imageService = {});
    ~Pictavo() override;

    bool ConvertFile(const Task& task) override;
    bool CancelConvertation() override;
    std::map<QString, QStringList> GetSupportedFormats() const override;
    bool DoesServiceAvailable() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace Zarvel::PDF::Converter
