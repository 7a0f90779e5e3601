#pragma once

#include <Converters/CloudController.h>
#include <Facetta/AbstractConverter.h>
#include <Pagiron/IDocumentRegistry.h>

#include <memory>

namespace Zarvel::PDF::Converter {

// PDF pages to images and images to PDF, both in the conversion service's limited sandbox (its
// options are given here), so that a hostile document or image fails its task alone and the GUI
// thread only hears of the work. Images are decoded only after their headers have been read
// against the pixel limit. Page images follow the rule of PageImage.h; each is written, as soon
// as it is drawn, into a fresh subfolder beside the destination as <source base name>_<page>.
// <extension> and told by ResultWritten, with PagesConverted after each page; a page that would
// not fit on the disk fails the task with NotEnoughSpace before it is written, and a failed or
// cancelled task takes its pages back. An image becomes a page of the size its file states
// (96 dpi when it states none).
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
