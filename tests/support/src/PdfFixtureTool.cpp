// Writes a sample PDF for trying the program: folvane_pdf_fixture OUTPUT [PAGES]
// Each page holds a line of text that names its number.
#include <AppUtils/CommandLine.h>
#include <TestSupport/PdfFixtures.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "Usage: folvane_pdf_fixture OUTPUT [PAGES]\n"
    "Writes a sample PDF of PAGES pages (3 unless given, at most 1000) to OUTPUT; each page holds\n"
    "a line that names its number. Put \"--\" before an OUTPUT whose name begins with \"-\".\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

// Exit code 0 means the file was written, 1 that writing failed and 2 that the page count was out
// of range.
int main(int argc, char** argv) {
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv);
    // A result of 0 or more has settled the run, for instance by showing the help, and becomes the
    // exit code. Only a negative one lets the operands be read.
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "folvane_pdf_fixture", kUsage, 1, 2);
        exitCode >= 0) {
        return exitCode;
    }
    const std::string output = commandLine.operands.at(0).toStdString();
    // Text that is not a number converts to 0 and is then refused by the range check below.
    const int pages = commandLine.operands.size() == 2 ? commandLine.operands.at(1).toInt() : 3;
    if (pages < 1 || pages > 1000) {
        std::fprintf(stderr, "folvane_pdf_fixture: PAGES must lie between 1 and 1000\n%s", kUsage);
        return 2;
    }
    std::vector<std::vector<std::string>> text;
    for (int page = 1; page <= pages; ++page) {
        // One inner list is one page, so a run with 3 pages yields "Sample page 1 of 3" and so on.
        text.push_back({"Sample page " + std::to_string(page) + " of " + std::to_string(pages)});
    }
    if (!Zarvel::Test::Fixtures::WriteTextPdf(output, text)) {
        std::fprintf(stderr, "folvane_pdf_fixture: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
