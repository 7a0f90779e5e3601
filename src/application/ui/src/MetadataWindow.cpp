/*
 * Shows a document's properties in two sections of captions and values, taken from the document's
 * metadata and from the file on disk. The constructor builds the widgets, stores the properties,
 * applies the style and then calls Retranslate and FillValues, in that order. Retranslate sets the
 * captions and the "No" placeholders and runs again on each language change, while FillValues
 * writes the values themselves. The stored properties and file information stay in use after
 * construction, for the placeholders and for opening the file's folder.
 */
#include <Foliandra/UI/MetadataWindow.h>

#include <Foliandra/UI/TightLayout.h>

#include <Foliandra/View/DocumentProperties.h>
#include <QtUtils/Widgets.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace Zarvel::PDF::UI {

namespace {

constexpr const char* kDateTimeFormat = "dd.MM.yyyy, hh:mm:ss";

// Shortens the text only when the widget has a maximum width; QWIDGETSIZE_MAX is Qt's value for no
// limit. The cut is in the middle, so the start of a name and its extension stay readable.
QString Elided(const QString& text, const QWidget* widget) {
    if (widget->maximumWidth() >= QWIDGETSIZE_MAX) {
        return text;
    }
    return widget->fontMetrics().elidedText(text, Qt::ElideMiddle, widget->maximumWidth());
}

// A missing key and an empty value both give an empty string, so callers need only one test for
// "no value".
std::string Entry(const std::map<std::string, std::string>& metadata, const char* key) {
    const auto found = metadata.find(key);
    return found == metadata.end() ? std::string() : found->second;
}

// An invalid time gives an empty text. That happens with birthTime, for one, where the file system
// records no creation time.
QString LocalTime(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString(kDateTimeFormat) : QString();
}

QString FileSizeText(qint64 bytes) {
    const double size = static_cast<double>(bytes);
    double value = size;
    QString unit = QCoreApplication::translate("MetadataWindow", "bytes");
    if (size / 1048576 >= 1) {
        value = size / 1048576;
        unit = QCoreApplication::translate("MetadataWindow", "MB");
    } else if (size / 1024 >= 1) {
        value = size / 1024;
        unit = QCoreApplication::translate("MetadataWindow", "KB");
    }
    return QString("%1 %2").arg(QString::number(value, 'f', 2), unit);
}

}  // namespace

struct MetadataWindow::Impl {
    // The values that show "No" when the document has none, with their information keys.
    std::array<std::pair<QLabel*, const char*>, 4> OptionalValues() const {
        return {{{titleValue, "Title"}, {authorValue, "Author"}, {subjectValue, "Subject"}, {keywordsValue, "Keywords"}}};
    }

    // The captions of both sections, which share one width so that their values line up.
    std::array<QLabel*, 12> Captions() const {
        return {fileName, title, author, subject, keywords, fileSize, created, modified, producer, path, pageSize,
                pageCount};
    }

    // Kept for the window's lifetime, because Retranslate looks up again which values are missing.
    DocumentProperties properties;
    // Set by FillValues and read later by OpenContainingFolder.
    QFileInfo fileInfo;

    QLabel* fileInfoTitle = nullptr;
    QLabel* fileName = nullptr;
    QLabel* title = nullptr;
    QLabel* author = nullptr;
    QLabel* subject = nullptr;
    QLabel* keywords = nullptr;
    QLabel* fileSize = nullptr;
    QLabel* created = nullptr;
    QLabel* modified = nullptr;
    QLabel* fileNameValue = nullptr;
    QLabel* titleValue = nullptr;
    QLabel* authorValue = nullptr;
    QLabel* subjectValue = nullptr;
    QScrollArea* keywordsArea = nullptr;
    QLabel* keywordsValue = nullptr;
    QLabel* fileSizeValue = nullptr;
    QLabel* createdValue = nullptr;
    QLabel* modifiedValue = nullptr;
    QLabel* advancedTitle = nullptr;
    QLabel* producer = nullptr;
    QLabel* path = nullptr;
    QLabel* pageCount = nullptr;
    QLabel* pageSize = nullptr;
    QLabel* producerValue = nullptr;
    QPushButton* pathValue = nullptr;
    QLabel* pageCountValue = nullptr;
    QLabel* pageSizeValue = nullptr;
};

namespace {

// Plain text matters here because values come from the document: tags in a title or author show as
// typed characters instead of being rendered.
QLabel* Label(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

MetadataWindow::MetadataWindow(DocumentProperties properties, QWidget* parent)
    : QDialog(parent), d(std::make_unique<Impl>()) {
    d->fileInfoTitle = Label("fileInfoTitleLabel", this);
    d->fileName = Label("fileNameLabel", this);
    d->title = Label("titleLabel", this);
    d->author = Label("authorLabel", this);
    d->subject = Label("subjectLabel", this);
    d->keywords = Label("keywordsLabel", this);
    d->fileSize = Label("fileSizeLabel", this);
    d->created = Label("creationDateTimeLabel", this);
    d->modified = Label("modifiedDateTimeLabel", this);
    d->fileNameValue = Label("fileNameValueLabel", this);
    d->titleValue = Label("titleValueLabel", this);
    d->authorValue = Label("authorValueLabel", this);
    d->subjectValue = Label("subjectValueLabel", this);
    d->keywordsArea = new QScrollArea(this);
    d->keywordsArea->setObjectName("keywordsValueScrollArea");
    d->keywordsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, because setWidget below hands the label to the scroll area, which
    // then owns it.
    d->keywordsValue = Label("keywordsValueScrollAreaContentLabel", nullptr);
    d->keywordsValue->setWordWrap(true);
    d->fileSizeValue = Label("fileSizeValueLabel", this);
    d->createdValue = Label("creationDateTimeValueLabel", this);
    d->modifiedValue = Label("modifiedDateTimeValueLabel", this);
    d->advancedTitle = Label("advancedTitleLabel", this);
    d->producer = Label("producerLabel", this);
    d->path = Label("pathLabel", this);
    d->pageCount = Label("pageCountLabel", this);
    d->pageSize = Label("pageSizeLabel", this);
    d->producerValue = Label("producerValueLabel", this);
    d->pathValue = new QPushButton(this);
    d->pathValue->setObjectName("pathValueButton");
    d->pageCountValue = Label("pageCountValueLabel", this);
    d->pageSizeValue = Label("pageSizeValueLabel", this);

    auto* layout = Tight(new QVBoxLayout);
    Zarvel::Util::installLayoutController(layout, this)->setObjectName("metadataLayoutController");

    auto* fileInfoGrid = Tight(new Zarvel::Util::MGridLayout);
    Zarvel::Util::installLayoutController(fileInfoGrid, this)->setObjectName("fileInfoLayoutController");
    d->keywordsArea->setWidget(d->keywordsValue);
    fileInfoGrid->addRow(d->fileName, d->fileNameValue, 0);
    fileInfoGrid->addRow(d->title, d->titleValue, 0);
    fileInfoGrid->addRow(d->author, d->authorValue, 0);
    fileInfoGrid->addRow(d->subject, d->subjectValue, 0);
    fileInfoGrid->addRow(d->keywords, d->keywordsArea, 0);
    fileInfoGrid->addRow(d->fileSize, d->fileSizeValue, 0);
    fileInfoGrid->addRow(d->created, d->createdValue, 0);
    fileInfoGrid->addRow(d->modified, d->modifiedValue, 0);

    auto* advancedGrid = Tight(new Zarvel::Util::MGridLayout);
    Zarvel::Util::installLayoutController(advancedGrid, this)->setObjectName("advancedLayoutController");
    advancedGrid->addRow(d->producer, d->producerValue, 0);
    advancedGrid->addRow(d->path, d->pathValue, 0);
    advancedGrid->addRow(d->pageSize, d->pageSizeValue, 0);
    advancedGrid->addRow(d->pageCount, d->pageCountValue, 0);
    // Both sections start at the left edge, whatever width their values leave them; the keywords'
    // caption stands by their first line.
    fileInfoGrid->setAlignment(Qt::AlignLeft);
    advancedGrid->setAlignment(Qt::AlignLeft);
    // Row 4 is the keywords row, the fifth one added above. Adding or moving a row before it means
    // changing this index too.
    fileInfoGrid->itemAtPosition(4, 0)->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    layout->addWidget(d->fileInfoTitle);
    layout->addLayout(fileInfoGrid);
    layout->addWidget(Zarvel::Util::createSpacer("metadataWindowSeparator", this));
    layout->addWidget(d->advancedTitle);
    layout->addLayout(advancedGrid);
    setLayout(layout);

    // Must come before Retranslate and FillValues, which both read the stored properties.
    d->properties = std::move(properties);

    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
    // Has to be set before the window is shown, since Qt ignores a change of modality on a visible
    // window.
    setWindowModality(Qt::ApplicationModal);
    // Applies the style to the window and its children now. The calls below measure fonts and read
    // maximum sizes, which a style sheet may set, and would otherwise work with unstyled values.
    ensurePolished();

    // Goes first because FillValues measures the keywords label: when the document has no
    // keywords, the "No" must already be in it.
    Retranslate();
    FillValues();
}

MetadataWindow::~MetadataWindow() = default;

// Sets the window title, the captions and the placeholders, and leaves values that came from the
// document or the file alone, so it can run at any time after the properties are stored.
void MetadataWindow::Retranslate() {
    setWindowTitle(QCoreApplication::translate("MetadataWindow", "Document properties"));
    d->fileInfoTitle->setText(QCoreApplication::translate("MetadataWindow", "File info:"));
    d->fileName->setText(QCoreApplication::translate("MetadataWindow", "Name:"));
    d->title->setText(QCoreApplication::translate("MetadataWindow", "Title:"));
    d->author->setText(QCoreApplication::translate("MetadataWindow", "Author:"));
    d->subject->setText(QCoreApplication::translate("MetadataWindow", "Subject:"));
    d->keywords->setText(QCoreApplication::translate("MetadataWindow", "Key words:"));
    d->fileSize->setText(QCoreApplication::translate("MetadataWindow", "File size:"));
    d->created->setText(QCoreApplication::translate("MetadataWindow", "Created:"));
    d->modified->setText(QCoreApplication::translate("MetadataWindow", "Modified:"));
    d->advancedTitle->setText(QCoreApplication::translate("MetadataWindow", "Advanced:"));
    d->producer->setText(QCoreApplication::translate("MetadataWindow", "Producer PDF:"));
    d->path->setText(QCoreApplication::translate("MetadataWindow", "Path:"));
    d->pageCount->setText(QCoreApplication::translate("MetadataWindow", "Page count:"));
    d->pageSize->setText(QCoreApplication::translate("MetadataWindow", "Page size:"));
    // The placeholder stands only where the document has no value, and looks like one.
    for (const auto& [label, key] : d->OptionalValues()) {
        const bool missing = Entry(d->properties.metadata, key).empty();
        if (missing) {
            label->setText(QCoreApplication::translate("MetadataWindow", "No"));
        }
        Zarvel::Util::applyProperty(label, "placeholder", missing);
    }
    // Fixed, or the narrower values of one section leave its captions the window's spare width.
    int captionWidth = 0;
    // Lifts the width fixed by an earlier call, then finds the widest caption in the current
    // language. With hints of 60, 85 and 72, every caption ends up 85 wide.
    for (QLabel* caption : d->Captions()) {
        caption->setMinimumWidth(0);
        caption->setMaximumWidth(QWIDGETSIZE_MAX);
        captionWidth = std::max(captionWidth, caption->sizeHint().width());
    }
    for (QLabel* caption : d->Captions()) {
        caption->setFixedWidth(captionWidth);
    }
}

// The constructor calls this once. A second call would connect the path button again, and one
// click would then open the folder twice.
void MetadataWindow::FillValues() {
    const auto& metadata = d->properties.metadata;
    d->fileInfo = QFileInfo(d->properties.filePath);
    // Without the file on disk, its size and path stay blank and the dates can come only from the
    // metadata.
    const bool exists = d->fileInfo.exists();

    d->fileNameValue->setText(Elided(d->fileInfo.fileName(), d->fileNameValue));
    for (const auto& [label, key] : d->OptionalValues()) {
        const std::string value = Entry(metadata, key);
        // An empty value is skipped so that the placeholder from Retranslate stays.
        if (!value.empty()) {
            label->setText(QString::fromStdString(value));
        }
    }

    // The scroll area is not set to resize its widget, so the label has to be given its size by
    // hand.
    d->keywordsValue->resize(d->keywordsValue->sizeHint());
    // Keywords that reach the area's height limit get the property and inner margins. The margins
    // change the size hint, hence the second resize.
    if (d->keywordsValue->sizeHint().height() >= d->keywordsArea->maximumHeight()) {
        Zarvel::Util::applyProperty(d->keywordsArea, "IsMaxPossibleSize", true);
        d->keywordsValue->setContentsMargins(8, 8, 0, 8);
        d->keywordsValue->resize(d->keywordsValue->sizeHint());
    }
    // The area is as tall as its keywords up to its limit: a short line sits in its row.
    const int frame = 2 * d->keywordsArea->frameWidth();
    // The frame counts twice, for the top and bottom edges. With a limit of 100 and a frame width
    // of 1, keywords 20 high give 22, while keywords 300 high give min(100, 302) = 100.
    d->keywordsArea->setMaximumHeight(std::min(d->keywordsArea->maximumHeight(), d->keywordsValue->height() + frame));

    if (exists) {
        d->fileSizeValue->setText(FileSizeText(d->fileInfo.size()));
    }
    // The document's own date wins over the file's. The file time is used only when the entry is
    // missing or empty: an entry that FormatPdfDate cannot read leaves the field blank.
    const std::string creation = Entry(metadata, "CreationDate");
    d->createdValue->setText(!creation.empty() ? FormatPdfDate(QString::fromStdString(creation))
                             : exists           ? LocalTime(d->fileInfo.birthTime())
                                                : QString());
    const std::string modification = Entry(metadata, "ModDate");
    d->modifiedValue->setText(!modification.empty() ? FormatPdfDate(QString::fromStdString(modification))
                              : exists               ? LocalTime(d->fileInfo.lastModified())
                                                     : QString());
    d->producerValue->setText(QString::fromStdString(Entry(metadata, "Producer")));

    if (exists) {
        d->pathValue->setText(Elided(d->fileInfo.absolutePath(), d->pathValue));
    }
    // Without a path the button gets neither the click handler nor the hand cursor, so it does not
    // act as a link.
    if (!d->pathValue->text().isEmpty()) {
        connect(d->pathValue, &QPushButton::clicked, this, &MetadataWindow::OpenContainingFolder);
        d->pathValue->setCursor(Qt::PointingHandCursor);
    }

    d->pageCountValue->setText(QString::number(d->properties.pageCount));
    // The page size is in points, and the fuzzy match lets a size close to a standard one take
    // that standard's millimetres. 595 x 842 points is A4 and shows as "210 x 297 mm"; format 'g'
    // drops trailing zeros.
    const QSizeF millimetres =
        QPageSize(d->properties.pageSize, QString(), QPageSize::FuzzyMatch).size(QPageSize::Millimeter);
    d->pageSizeValue->setText(QCoreApplication::translate("MetadataWindow", "%1 x %2 mm")
                                  .arg(QString::number(millimetres.width(), 'g', 6),
                                       QString::number(millimetres.height(), 'g', 6)));
}

// Turns a PDF date into local time text, or an empty string if it cannot be read. Parts left out
// take the earliest value, so "D:2024" means 1 January 2024, 00:00:00, and a date without a zone
// counts as UTC. "D:20240315103000+02'00'" is 08:30:00 UTC before the change to local time.
QString MetadataWindow::FormatPdfDate(const QString& pdfDate) {
    // D:YYYY[MM[DD[HH[mm[SS]]]]][Z|+HH'mm'|-HH'mm']
    static const QRegularExpression pattern(
        R"(^D:(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:([+\-Z])(\d{2})?'?(\d{2})?'?)?)");
    const QRegularExpressionMatch match = pattern.match(pdfDate);
    if (!match.hasMatch()) {
        return {};
    }
    // A group that took no part in the match has length 0 and yields the fallback: 1 for month and
    // day, 0 for the rest.
    const auto field = [&match](int group, int fallback) {
        return match.capturedLength(group) > 0 ? match.captured(group).toInt() : fallback;
    };
    const QDate date(field(1, 0), field(2, 1), field(3, 1));
    const QTime time(field(4, 0), field(5, 0), field(6, 0));
    // The pattern checks only for digits, so a month of 13 or an hour of 25 is turned away here.
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    const bool negative = match.captured(7) == "-";
    const int hours = field(8, 0);
    const int minutes = field(9, 0);
    // Seconds east of UTC: -05'30' gives -(5 * 3600 + 30 * 60) = -19800. With "Z" both fields fall
    // back to 0, and so does the offset.
    const int offset = (negative ? -1 : 1) * (hours * 3600 + minutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime().toString(kDateTimeFormat);
}

void MetadataWindow::OpenContainingFolder() {
    // Takes the path from fileInfo rather than from the button, whose text may have been shortened
    // by Elided.
    QDesktopServices::openUrl(QUrl::fromLocalFile(d->fileInfo.absolutePath()));
}

void MetadataWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
    }
    QWidget::changeEvent(event);
}

}  // namespace Zarvel::PDF::UI

