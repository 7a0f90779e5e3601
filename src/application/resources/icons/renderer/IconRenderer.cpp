// Renders the product's icons at build time: every SVG of the manifest, once per state, at 1×
// and 2×, as "<name>_<state>.png" and "<name>_<state>@2x.png", and writes a resource file
// that serves them under "/res".
//
// Usage: FoliandraIconRenderer MANIFEST SVG-FOLDER OUTPUT-FOLDER QRC-FILE
// Manifest lines: "<name> <width> <height> <state>…"; '#' starts a comment. The state "plain"
// paints in the normal colour into "<name>.png", for images used under a fixed file name.
// Icons are served under "/res" unless the name starts with a folder ("Icons/mark", drawn in
// mark.svg, is served as "/Icons/mark.png").
// Each SVG paints with the placeholder colours "@COLOR@" (greys) and "@ACCENT@" (the product's
// blues), replaced by the state's colours.
#include <AppUtils/CommandLine.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>
#include <map>

namespace {

struct StateColours {
    const char* colour;
    const char* accent;
};

const std::map<QString, StateColours> kStateColours = {
    {"normal", {"#878888", "#4088ea"}}, {"hover", {"#717272", "#1c73e8"}}, {"pressed", {"#515252", "#3577d1"}},
    {"disabled", {"#c4c5c6", "#b5d9ff"}}, {"active", {"#1c73e8", "#1c73e8"}},
};

bool Render(const QByteArray& svg, const QSize& size, const QString& path) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image.save(path, "PNG");
}

int Fail(const QString& message) {
    std::fprintf(stderr, "IconRenderer: %s\n", qPrintable(message));
    return 1;
}

const char kUsage[] =
    "Usage: FoliandraIconRenderer MANIFEST SVG-FOLDER OUTPUT-FOLDER QRC-FILE\n"
    "Renders every icon of MANIFEST from its SVG in SVG-FOLDER, in each of its states at 1x and\n"
    "2x, into OUTPUT-FOLDER, and writes QRC-FILE, which serves them. The build runs it.\n"
    "\n"
    "  -h, --help  show this help and exit\n";

}  // namespace

int main(int argc, char** argv) {
    const Zarvel::App::CommandLine commandLine = Zarvel::App::ParseCommandLine(argc, argv);
    if (const int exitCode = Zarvel::App::AnswerCommandLine(commandLine, "FoliandraIconRenderer", kUsage, 4, 4);
        exitCode >= 0) {
        return exitCode;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList& args = commandLine.operands;
    QFile manifest(args[0]);
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return Fail("cannot read " + args[0]);
    }
    const QDir svgFolder(args[1]);
    QDir output(args[2]);
    output.mkpath(".");

    QStringList files;
    QTextStream lines(&manifest);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().section('#', 0, 0).simplified();
        if (line.isEmpty()) {
            continue;
        }
        const QStringList fields = line.split(' ');
        if (fields.size() < 4) {
            return Fail("bad manifest line: " + line);
        }
        const QString name = fields[0];
        const QSize size(fields[1].toInt(), fields[2].toInt());
        QFile svgFile(svgFolder.filePath(QFileInfo(name).fileName() + ".svg"));
        if (size.isEmpty() || !svgFile.open(QIODevice::ReadOnly)) {
            return Fail("no SVG or no size for " + name);
        }
        const QByteArray svg = svgFile.readAll();
        for (const QString& state : fields.mid(3)) {
            const bool plain = state == "plain";
            const auto colour = kStateColours.find(plain ? QString("normal") : state);
            if (colour == kStateColours.end()) {
                return Fail("unknown state " + state + " of " + name);
            }
            const QByteArray painted = QByteArray(svg)
                                           .replace("@COLOR@", colour->second.colour)
                                           .replace("@ACCENT@", colour->second.accent);
            for (const int scale : {1, 2}) {
                const QString file = name + (plain ? "" : "_" + state) + (scale == 2 ? "@2x" : "") + ".png";
                output.mkpath(QFileInfo(file).path());
                if (!Render(painted, size * scale, output.filePath(file))) {
                    return Fail("cannot render " + file);
                }
                files << file;
            }
        }
    }

    QFile qrc(args[3]);
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return Fail("cannot write " + args[3]);
    }
    QTextStream out(&qrc);
    out << "<RCC>\n    <qresource prefix=\"/\">\n";
    for (const QString& file : files) {
        const QString alias = file.contains('/') ? file : "res/" + file;
        out << "        <file alias=\"" << alias << "\">" << output.filePath(file) << "</file>\n";
    }
    out << "    </qresource>\n</RCC>\n";
    return 0;
}
