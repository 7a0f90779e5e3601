#include "EngineTestSupport.h"

#include "TextSlices.h"

#include <Pagiron/Core/DocumentConverter.h>

#include <QDir>
#include <QFile>

#include <cstring>

#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Zarvel::PDF::Testing {
namespace {

using Core::DocumentConverter;

class ConversionTest : public EngineTest {
protected:
    struct Placed {
        uint32_t code;
        double left, top;
    };
    // Each page's characters with where they stand, in order.
    std::vector<std::vector<Placed>> Layout(const std::string& pdf) {
        std::vector<std::vector<Placed>> pages;
        const long long id = OpenOk(pdf);
        if (id < 0)
            return pages;
        auto view = registry->GetView(id);
        for (int i = 0; i < view->GetPageCount(); ++i) {
            const auto text = view->GetPage(i)->GetTextProvider();
            std::vector<Placed> page;
            for (int s = 0; text && s < text->GetSymbolCount(); ++s) {
                const SymbolDesc symbol = text->GetSymbol(s);
                page.push_back({symbol.charCode, symbol.box.left, symbol.box.top});
            }
            pages.push_back(page);
        }
        registry->Close(id);
        return pages;
    }

    // The first character of `page` that is not `expected`'s, or where they stand apart; empty
    // when the two are the same. The whole text is laid out in floats far down its one long page,
    // so its lines may stand a few hundredths of a point apart from those laid out a page at a time.
    static std::string FirstDifference(const std::vector<Placed>& page, const std::vector<Placed>& expected) {
        for (size_t i = 0; i < std::max(page.size(), expected.size()); ++i) {
            if (i >= page.size() || i >= expected.size())
                return "one page ends at character " + std::to_string(i);
            const Placed& a = page[i];
            const Placed& b = expected[i];
            if (a.code != b.code || std::abs(a.left - b.left) > 0.1 || std::abs(a.top - b.top) > 0.1)
                return "character " + std::to_string(i) + ": " + std::to_string(a.code) + " at " +
                       std::to_string(a.left) + "," + std::to_string(a.top) + " instead of " +
                       std::to_string(b.code) + " at " + std::to_string(b.left) + "," + std::to_string(b.top);
        }
        return {};
    }
};

// Text is laid out a slice at a time; wherever a slice ends (inside a page, inside a wrapped
// line, between blank lines or indented ones), its pages come out as the whole text's do.
TEST_F(ConversionTest, TextPagesRunOnAcrossSlicesAsIfLaidOutWhole) {
    QByteArray numbered, wrapped, blanks, runOn;
    for (int i = 0; i < 700; ++i)
        numbered += "line " + QByteArray::number(i) + "\n";
    for (int i = 0; i < 120; ++i)
        wrapped += QByteArray("Paragraph ") + QByteArray::number(i) + " " +
                   QByteArray("words that wrap over several lines of the page, ").repeated(1 + i % 7) + "\n";
    for (int i = 0; i < 600; ++i) {
        if (i % 13 == 0)
            blanks += "\n\n\n";
        blanks += (i % 5 == 0 ? "\t" : i % 3 == 0 ? "    " : "") + QByteArray("indented ") +
                  QByteArray::number(i) + " caf\xc3\xa9 \xce\xb1\xce\xb2\xce\xb3\n";
    }
    runOn = QByteArray("one line without an end ").repeated(2000);
    const struct {
        const char* name;
        QByteArray text;
        size_t slice;
    } cases[] = {
        {"numbered", numbered, 700}, {"wrapped", wrapped, 3000}, {"blanks", blanks, 1000}, {"run-on", runOn, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.writeFile(QString(c.name) + ".txt", c.text).toStdString();
        const std::string whole = Path(std::string(c.name) + "-whole.pdf"), sliced = Path(std::string(c.name) + ".pdf");
        ASSERT_EQ(Core::ConvertTextInSlices(source, whole, "pdf", {}, nullptr, size_t(1) << 30),
                  DocumentConverter::Result::Done);
        ASSERT_EQ(Core::ConvertTextInSlices(source, sliced, "pdf", {}, nullptr, c.slice),
                  DocumentConverter::Result::Done);
        const auto expected = Layout(whole), pages = Layout(sliced);
        ASSERT_GT(expected.size(), 5u);
        ASSERT_EQ(pages.size(), expected.size());
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(FirstDifference(pages[i], expected[i]), "") << "page " << i + 1;
    }
}

// A page's reference that resolves inside its folder but cannot be opened (a socket) fails
// that image alone, and each such failure costs no memory.
TEST_F(ConversionTest, UnopenableReferencesInADocumentsFolderLeakNothing) {
    const QString folder = QString::fromStdString(Path("docs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray name = "a socket whose name is long enough to live on the heap";
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder) + "/" + name;
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const auto convert = [&](int images) {
        const QString html = folder + "/page.html";
        QFile file(html);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body><p>Page</p>" + ("<img src=\"" + name + "\"/>").repeated(images) + "</body></html>");
        file.close();
        QDir::setCurrent(folder);
        return DocumentConverter::Convert(html.toStdString(), "html", Path("page.pdf"), "pdf", {}, nullptr);
    };
    ASSERT_EQ(convert(10), DocumentConverter::Result::Done);
    const size_t before = mallinfo2().uordblks;
    ASSERT_EQ(convert(5000), DocumentConverter::Result::Done);
    const size_t after = mallinfo2().uordblks;
    QDir::setCurrent(QDir::rootPath());
    ::close(socket);
    // A leaked path per image would be well over 500 KB.
    EXPECT_LT(after, before + 100 * 1024) << static_cast<long long>(after - before) << " bytes more";
}

}  // namespace
}  // namespace Zarvel::PDF::Testing
