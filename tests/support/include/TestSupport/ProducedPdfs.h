#pragma once

#include <string>
#include <utility>
#include <vector>

// Documents made by real producers at test time, and what readers other than the engine make
// of a file.
namespace Zarvel::Test::Fixtures {

enum class Producer { LibreOffice, PdfTeX, Groff, Cairo };
const char* NameOf(Producer producer);
inline constexpr Producer kProducers[] = {Producer::LibreOffice, Producer::PdfTeX, Producer::Groff, Producer::Cairo};

// The PDF a producer makes of its source: a flat ODF text document or an HTML page (LibreOffice,
// bookmarks exported), a LaTeX or plain TeX file (pdfTeX, run twice so that references resolve), a man page
// (`groff -man -Tps | ps2pdf`) or SVG pages, one file each (`rsvg-convert -f pdf`). Made once
// for all test programs of a run (the first caller makes it under a lock, the others wait);
// empty when the producer is not installed or failed. Callers copy the file before changing it.
std::string ProducedPdf(Producer producer, const std::vector<std::string>& sources);

// A four-page document of that producer. Page N (from 1) says "Pagemark N"; pdfTeX's is titled
// "Round trip manual". Cairo's has no outline and no links. The others' outline is Alpha (page 1)
// holding "Alpha one" (1), Bravo (2), Charlie (3) holding "Charlie one" (3), Delta (4); their
// links go 1 → 3, 2 → 1, 3 → 4, 4 → 3 (pdfTeX's and groff's through named destinations,
// pdfTeX's with 1 → 2 besides).
std::string ProducedPdf(Producer producer);

// A one-page form of that producer, where this fixture makes one (pdfTeX through hyperref, groff
// through Ghostscript's pdfmarks, LibreOffice from a Writer HTML form; empty for cairo, which
// writes no form fields): text field "city", check box "agree", combo box "country" (Germany,
// France, Italy) and list box "size" (Small, Medium, Large), all empty but LibreOffice's combo,
// which shows its first option.
std::string ProducedForm(Producer producer);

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
