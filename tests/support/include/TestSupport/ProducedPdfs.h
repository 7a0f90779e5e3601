#pragma once

#include <string>
#include <utility>
#include <vector>

// Documents made by real producers at test time, and what readers other than the engine make
// of a file.
namespace Zarvel::Test::Fixtures {

enum class Producer { LibreOffice, PdfTeX };
const char* NameOf(Producer producer);

// A four-page document of that producer, made once per test program (the first call waits for
// the producer). Page N (from 1) says "Pagemark N"; pdfTeX's is titled "Round trip manual"; its outline is Alpha (page 1) holding
// "Alpha one" (1), Bravo (2), Charlie (3) holding "Charlie one" (3), Delta (4); its links go
// 1 → 3, 2 → 1, 3 → 4, 4 → 3 (pdfTeX's through named destinations, with 1 → 2 besides). Empty
// when the producer is not installed or failed. Callers copy the file before changing it.
std::string ProducedPdf(Producer producer);

// A file as other readers see it; pages are counted from 0.
struct OutlineEntry {
    std::string title;
    int depth = 0;   // 1 for a top entry
    int page = -1;   // -1: none
    bool operator==(const OutlineEntry& o) const { return title == o.title && depth == o.depth && page == o.page; }
};
struct Reading {
    bool checked = false;      // `qpdf --check` found nothing to say
    std::string check;         // what it said
    bool outlineRead = false;  // `mutool show FILE outline` read it without an error
    std::string outlineText;
    std::vector<OutlineEntry> outline;
    std::vector<int> marks;                  // each page's "Pagemark N" by pdftotext; 0 for none
    std::vector<std::pair<int, int>> links;  // each internal link's page and the page it lands on (-1: none)
    std::vector<std::string> destinations;   // the named destinations, by `pdfinfo -dests`
    std::string info;                        // Title, Creator and Producer lines of `pdfinfo`
    long long size = 0;
};
Reading Read(const std::string& path);

}  // namespace Zarvel::Test::Fixtures
