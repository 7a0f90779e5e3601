#pragma once

// The generated document every engine benchmark measures: "--pages N" (200 by default), written
// into a private temporary folder that lives as long as the object.

#include <TestSupport/PdfFixtures.h>

#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Bench {

class BenchDocument {
public:
    BenchDocument(int argc, char** argv) {
        for (int i = 1; i + 1 < argc; ++i)
            if (!std::strcmp(argv[i], "--pages"))
                pages_ = std::max(1, std::atoi(argv[i + 1]));
        file_ = dir_.filePath("bench.pdf");
        valid_ = dir_.isValid() && Zarvel::Test::Fixtures::WriteBenchmarkPdf(file_.toStdString(), pages_);
        if (!valid_)
            std::fprintf(stderr, "Cannot write the benchmark document\n");
    }

    bool valid() const { return valid_; }
    int pages() const { return pages_; }
    const QString& file() const { return file_; }

private:
    QTemporaryDir dir_;  // private, mode 0700
    QString file_;
    int pages_ = 200;
    bool valid_ = false;
};

}  // namespace Bench
