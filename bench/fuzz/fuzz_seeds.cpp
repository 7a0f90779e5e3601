// Writes the fuzz corpus's seeds: valid, encrypted, image, form, truncated and hostile files.
#include <AppUtils/CommandLine.h>
#include <TestSupport/HostilePdfs.h>
#include <TestSupport/PdfFixtures.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

const char kUsage[] =
    "Usage: fuzz_seeds FOLDER\n"
    "Writes the fuzz corpus's seeds (valid, encrypted, image, form, truncated and hostile files)\n"
    "into FOLDER. The hostile ones are those of the engine's hostile-content test.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    // A result of zero or more ends the program here; a negative one goes on to the writing.
    if (const int exitCode = Zarvel::App::AnswerCommandLine(argc, argv, "fuzz_seeds", kUsage, {}, 1, 1); exitCode >= 0)
        return exitCode;
    QCoreApplication application(argc, argv);  // the JPX seeds are made with opj_compress
    namespace F = Zarvel::Test::Fixtures;
    const std::string dir = argv[1];
    // The chain stops at the first writer that fails, so the seeds after it are not written. The
    // password "fuzz" of user.pdf is the one the fuzz target tries on its second pass, after the
    // empty one.
    bool ok = F::WriteNumberedPdf(dir + "/numbered.pdf", 3) && F::WriteRotatedPdf(dir + "/rotated.pdf") &&
              F::WriteEncryptedPdf(dir + "/user.pdf", 2, "fuzz", "owner", F::Print) &&
              F::WriteEncryptedPdf(dir + "/owner.pdf", 1, "", "owner", F::Copy, F::Cipher::Rc4_40) &&
              F::WriteMetadataPdf(dir + "/meta.pdf", {{"Title", "Grüße"}}, {"Title"}) &&
              F::WriteLyingCountPdf(dir + "/lying.pdf", 2, 5) && F::WritePng(dir + "/image.png", 30, 20) &&
              F::WriteJpeg(dir + "/image.jpg", 16, 16) && F::WriteTiff(dir + "/frames.tif", 8, 8, 3) &&
              F::WriteTextPdf(dir + "/text.pdf", {{"Hello world", "Second line"}, {"two"}}, 90) &&
              F::WriteLinkKindsPdf(dir + "/links.pdf") && F::WriteSharedImagePdf(dir + "/shared-image.pdf") &&
              F::WriteFormPdf(dir + "/form.pdf") && F::WriteMalformedFormPdf(dir + "/badform.pdf", 40);
    // Derived from numbered.pdf, so it runs only once the chain has succeeded; an empty result
    // counts as a failure.
    ok = ok && !F::WriteBrokenVariants(dir + "/numbered.pdf", dir).empty();
    // Declared outside the loop so that the folder lasts until every hostile file is written; it
    // is removed when main returns.
    const QTemporaryDir scratch;
    // The write stands before "&& ok", so each hostile file is attempted even after an earlier
    // failure, which still decides the exit code.
    for (const F::HostilePdf& hostile : F::HostilePdfs(scratch.path().toStdString()))
        ok = F::WriteBytes(dir + "/" + hostile.fileName, hostile.bytes()) && ok;
    return ok ? 0 : 1;
}
