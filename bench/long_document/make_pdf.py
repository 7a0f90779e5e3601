#!/usr/bin/python3
"""Writes an honest PDF of PAGES text pages in one flat /Kids array, the shape whose lookups by
index MuPDF walks page by page. Page k reads "Page k of PAGES" and a line of text; every
1,000th page also holds the word "needle".

usage: make_pdf.py OUTPUT PAGES
"""
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out, pages = sys.argv[1], int(sys.argv[2])
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 3: b"<< /Font << /F1 4 0 R >> >>",
               4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
    kids = []
    for k in range(pages):
        page, content = 5 + 2 * k, 6 + 2 * k
        kids.append(b"%d 0 R" % page)
        needle = b" needle" if k % 1000 == 999 else b""
        text = b"BT /F1 24 Tf 72 700 Td (Page %d of %d) Tj 0 -40 Td (The quick brown fox jumps%s.) Tj ET" % (
            k + 1, pages, needle)
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 3 0 R "
                         b"/Contents %d 0 R >>" % content)
        objects[content] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
    objects[2] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, b" ".join(kids))
    count = 5 + 2 * pages
    with open(out, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = [0] * count
        for number in range(1, count):
            offsets[number] = f.tell()
            f.write(b"%d 0 obj\n%s\nendobj\n" % (number, objects[number]))
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
        for number in range(1, count):
            f.write(b"%010d 00000 n \n" % offsets[number])
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref))


if __name__ == "__main__":
    main()
