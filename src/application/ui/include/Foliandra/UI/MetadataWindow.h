#pragma once

#include <QDialog>

#include <memory>

namespace Zarvel::PDF {
struct DocumentProperties;
}

namespace Zarvel::PDF::UI {

// Read-only document properties: the file, the PDF's information entries, the times, the
// folder (a button that opens it) and the pages. All values are shown as plain text.
class MetadataWindow : public QDialog {
    Q_OBJECT
public:
    MetadataWindow(DocumentProperties properties, QWidget* parent = nullptr);
    ~MetadataWindow() override;

    void Retranslate();
    // A PDF date "D:YYYYMMDDHHmmSSOHH'mm'" (every field after the year optional) as local
    // time "dd.MM.yyyy, hh:mm:ss"; empty for anything that is no such date.
    static QString FormatPdfDate(const QString& pdfDate);

protected:
    void changeEvent(QEvent* event) override;

private:
    void FillValues();
    void OpenContainingFolder();

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace Zarvel::PDF::UI
