#!/bin/sh
# Makes the office inputs of the LibreOffice conversion tests in OUTDIR: sheet.xlsx from a CSV
# and slides.pptx from a flat ODP, both written here from text. LibreOffice runs headless in a
# private profile that is removed afterwards, under a time-out that stops its whole process
# group. Without LibreOffice nothing is made and the tests skip.
set -eu
out="$1"
rm -rf "$out"
mkdir -p "$out"
command -v soffice >/dev/null 2>&1 || { echo "LibreOffice is not installed: no office inputs"; exit 0; }

work="$(mktemp -d "${TMPDIR:-/tmp}/office-inputs.XXXXXX")"
trap 'rm -rf "$work"' EXIT

printf 'Alpha page\nBravo page\nCharlie page\n' > "$work/sheet.csv"

slide() {
    printf '<draw:page draw:name="p%s" draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="4cm"><draw:text-box><text:p>%s</text:p></draw:text-box></draw:frame></draw:page>\n' "$1" "$2"
}
{
    cat <<'ODP'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:automatic-styles>
  <style:page-layout style:name="Layout"><style:page-layout-properties fo:page-width="28cm" fo:page-height="21cm"/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles><style:master-page style:name="Default" style:page-layout-name="Layout"/></office:master-styles>
 <office:body><office:presentation>
ODP
    slide 1 "Alpha page"
    slide 2 "Bravo page"
    slide 3 "Charlie page"
    printf ' </office:presentation></office:body>\n</office:document>\n'
} > "$work/slides.fodp"

# convert FORMAT SOURCE MADE: one LibreOffice run; timeout runs it in a process group of its own
# and stops all of it when it fires. The first run in a fresh profile has been seen to refuse its
# source on a loaded machine, so a run that makes nothing is tried once more.
convert() {
    for attempt in 1 2; do
        HOME="$work/home" timeout --kill-after=10 240 soffice --headless --invisible --nologo --norestore \
            --nolockcheck --nodefault "-env:UserInstallation=file://$work/profile" \
            --convert-to "$1" --outdir "$out" "$2" >"$work/log" 2>&1 || true
        [ -s "$out/$3" ] && return 0
    done
    echo "LibreOffice made no $3"
    cat "$work/log"
    exit 1
}
convert xlsx "$work/sheet.csv" sheet.xlsx
convert pptx "$work/slides.fodp" slides.pptx
