// Writes a sample PDF for trying the program: folvane_pdf_fixture OUTPUT [PAGES]
// Each page holds a line of text that names its number.
#include <TestSupport/PdfFixtures.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT [PAGES]\n", argv[0]);
        return 2;
    }
    const int pages = argc == 3 ? std::atoi(argv[2]) : 3;
    if (pages < 1 || pages > 1000) {
        std::fprintf(stderr, "%s: PAGES must lie between 1 and 1000\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<std::string>> text;
    for (int page = 1; page <= pages; ++page) {
        text.push_back({"Sample page " + std::to_string(page) + " of " + std::to_string(pages)});
    }
    if (!Zarvel::Test::Fixtures::WriteTextPdf(argv[1], text)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
