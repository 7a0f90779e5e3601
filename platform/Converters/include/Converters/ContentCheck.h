#pragma once

#include <QString>

namespace Zarvel::PDF::Converter {

// Whether a file's content is of the type its extension names, judged by the signature the
// readers rely on before anything is handed to them: a complete ZIP for OOXML, ODF and EPUB, a
// compound document, RTF or markup for the older office formats, the image's magic bytes, and
// "AT&TFORM" for DjVu. Types without a signature (text, HTML, PDF, which the engine opens
// itself) pass unless the file is empty or cannot be read.
struct ContentCheck {
    bool valid = true;
    // What is wrong, a sentence for the user ("The file is not a PNG image."); empty when valid.
    QString problem;
};

ContentCheck CheckContent(const QString& path);

}  // namespace Zarvel::PDF::Converter
