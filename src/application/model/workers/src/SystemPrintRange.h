#pragma once

#include <QString>

#include <vector>

class QPrintDialog;
class QPrinter;

namespace Zarvel::PDF::SystemPrintRange {

// The system print dialog opens showing the pages chosen in the program's own: all pages, a
// span, every other page of a span (odd or even pages), or else the list in its "Pages" field.
// Call before its exec.
void Show(QPrintDialog& dialog, QPrinter& printer, const std::vector<int>& pages, int pageCount);

// What the accepted dialog shows is what prints: its pages of 1..pageCount, ascending. The page
// choices Qt leaves to the print server (a typed list, odd or even pages) are taken back from
// the printer, as only these pages are painted.
std::vector<int> Chosen(QPrinter& printer, int pageCount);

// Ascending pages as runs: 1, 2, 3, 5 -> "1-3,5".
QString ListText(const std::vector<int>& pages);

}  // namespace Zarvel::PDF::SystemPrintRange
