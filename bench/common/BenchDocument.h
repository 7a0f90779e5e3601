#pragma once

// The document an engine benchmark measures: "--file PATH" (a real document), else a generated
// one of "--pages N" pages (200 by default), written into a private temporary folder that lives
// as long as the object. Describe() names its page count and producer for the first line.

#include <Pagiron/Core/DocumentRegistry.h>
#include <Pagiron/IDocumentView.h>

#include <TestSupport/PdfFixtures.h>

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Bench {

// The value after "--name", or null.
inline const char* Option(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], name))
            return argv[i + 1];
    return nullptr;
}

class BenchDocument {
public:
    BenchDocument(int argc, char** argv) {
        if (const char* path = Option(argc, argv, "--file")) {
            file_ = QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath();
            generated_ = false;
        } else {
            if (const char* pages = Option(argc, argv, "--pages"))
                pages_ = std::max(1, std::atoi(pages));
            file_ = dir_.filePath("bench.pdf");
            if (!dir_.isValid() || !Zarvel::Test::Fixtures::WriteBenchmarkPdf(file_.toStdString(), pages_)) {
                std::fprintf(stderr, "Cannot write the benchmark document\n");
                return;
            }
        }
        Zarvel::PDF::Core::DocumentRegistry registry(nullptr);
        const long long id = registry.Open(file_.toStdString()).first;
        if (id < 0) {
            std::fprintf(stderr, "Cannot open %s\n", qPrintable(file_));
            return;
        }
        auto view = registry.GetView(id);
        pages_ = view->GetPageCount();
        const auto metadata = view->GetMetadata();
        const auto producer = metadata.find("Producer");
        producer_ = producer == metadata.end() || producer->second.empty() ? "unknown" : producer->second;
        registry.Close(id);
        valid_ = true;
    }

    bool valid() const { return valid_; }
    int pages() const { return pages_; }
    const QString& file() const { return file_; }
    // "NAME: N pages, producer P"
    std::string Describe() const {
        const std::string name = generated_ ? "generated document" : QFileInfo(file_).fileName().toStdString();
        return name + ": " + std::to_string(pages_) + " pages, producer " + producer_;
    }

private:
    QTemporaryDir dir_;  // private, mode 0700
    QString file_;
    int pages_ = 200;
    bool generated_ = true;
    std::string producer_;
    bool valid_ = false;
};

}  // namespace Bench
