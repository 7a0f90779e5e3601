#pragma once

#include <QSize>
#include <QString>

#include <map>
#include <string>

namespace Zarvel::PDF {

// What the document-properties window shows of one open document.
struct DocumentProperties {
    std::map<std::string, std::string> metadata;  // the engine's document information, UTF-8
    QString filePath;
    int pageCount = 0;
    QSize pageSize;  // first page, whole points
};

}  // namespace Zarvel::PDF
