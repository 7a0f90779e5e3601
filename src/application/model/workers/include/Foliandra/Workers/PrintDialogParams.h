#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

namespace Zarvel::PDF {

// How a page is turned on the paper; Auto turns each page to suit it.
enum class PrintOrientation : std::int32_t { Auto = 0, Landscape = 1, Portrait = 2 };

// How a page is sized onto the paper; Custom uses the custom scale.
enum class PageScaleType : std::int32_t { ActualSize = 0, FitToPage = 1, FitToPrintableArea = 2, Custom = 3 };

// Which pages are printed: all, the current one or a typed range.
enum class PrintRange : std::int32_t { All = 0, Current = 1, Range = 2 };

// All, even or odd pages of the range.
enum class PageSubset : std::int32_t { All = 0, Even = 1, Odd = 2 };

struct PagePlacement {
    PrintOrientation orientation = PrintOrientation::Auto;
    PageScaleType scaleMode = PageScaleType::FitToPage;
    float customScale = 1.0f;  // 1.0 is 100 %
};

// The print-dialog choices the print worker remembers between prints of a document.
struct PrintSettings {
    int copies = 1;
    bool collate = true;
    PrintRange range = PrintRange::All;
    PageSubset subset = PageSubset::All;
    int duplex = 0;     // a QPrinter::DuplexMode value
    QString paperSize;  // the page size's name
    PagePlacement placement;
};

// The choices of an accepted print, as the print dialog returns them.
struct PrintDialogParams : PrintSettings {
    bool details = false;   // the details part of the dialog was open
    bool advanced = false;  // the user went on to the system print dialog
};

}  // namespace Zarvel::PDF

Q_DECLARE_METATYPE(Zarvel::PDF::PrintDialogParams)
