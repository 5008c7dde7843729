// The .xlsx reader: a zip of XML parts. _rels/.rels names the workbook part, the workbook names
// its sheets and, through its own relationships, the parts of each sheet, the shared strings
// and the styles (which say what numbers are dates).

#include "sheetbuilder.h"
#include "sheetreader.h"
#include "workbookparts.h"
#include "ziparchive.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// The message for a fault that has no more exact one: a part that does not unpack, or a required
// part that is absent.
const QString brokenWorkbook = QStringLiteral("Файл повреждён: книгу не удалось прочитать");

// Thrown by the helpers below with the text meant for the user, and caught in readWorkbookParts,
// which turns it into a failed SheetReading. A helper that throws it must therefore run inside
// that try block.
struct Failed {
    QString message;
};

QString archiveMessage(WorkbookParts::Failure failure, const SheetLimits &limits)
{
    switch (failure) {
    case WorkbookParts::Failure::NotZip:
        return QStringLiteral("Файл не читается как таблица: выберите книгу .xlsx или файл .csv");
    case WorkbookParts::Failure::Encrypted:
        return QStringLiteral("Книга защищена паролем: сохраните её без пароля и выберите снова");
    case WorkbookParts::Failure::TooLarge:
        return QStringLiteral("Книга слишком велика: в распакованном виде она больше %1 МБ")
            .arg(limits.unpackedBytes / (1024LL * 1024));
    case WorkbookParts::Failure::Damaged:
    // None gets here when a required part is simply not in the archive: read() gave nothing, yet
    // no failure was recorded.
    case WorkbookParts::Failure::None:
        break;
    }
    return brokenWorkbook;
}

// A part that must be there; its absence or a fault reading it ends the reading.
QByteArray requiredPart(WorkbookParts &parts, const QString &name, const SheetLimits &limits)
{
    std::optional<QByteArray> part = parts.read(name);
    // Both cases end here, a part that is absent and one that cannot be read; archiveMessage tells
    // them apart by failure().
    if (!part) throw Failed{archiveMessage(parts.failure(), limits)};
    return *std::move(part);
}

// A part that may be missing (shared strings, styles); a fault reading it still ends the reading.
QByteArray optionalPart(WorkbookParts &parts, const QString &name, const SheetLimits &limits)
{
    std::optional<QByteArray> part = parts.read(name);
    // read() gives nothing in both cases, so failure() decides: None means the part is absent and
    // yields empty bytes, anything else is a real fault.
    if (!part && parts.failure() != WorkbookParts::Failure::None) {
        throw Failed{archiveMessage(parts.failure(), limits)};
    }
    return part.value_or(QByteArray());
}

void checkXml(const QXmlStreamReader &xml)
{
    // QXmlStreamReader ends its loop on an error just as it does at the end of the document, so
    // each parsing loop has to be followed by this check, or a part cut short would pass as a
    // complete one.
    if (xml.hasError()) {
        throw Failed{
            QStringLiteral("Файл повреждён: ошибка в XML книги (строка %1)").arg(xml.lineNumber())};
    }
}

// A part's name from a relationship's target: relative to the folder of the part that names
// it, or from the archive's root when it starts with "/". Only names inside the archive result.
QString resolvePart(const QString &base, const QString &target)
{
    // With the base xl/workbook.xml, the target worksheets/sheet1.xml gives
    // xl/worksheets/sheet1.xml, ../data.xml gives data.xml, and /xl/styles.xml gives
    // xl/styles.xml.
    QStringList segments;
    if (!target.startsWith(QLatin1Char('/'))) {
        segments = base.split(QLatin1Char('/'));
        // Splitting gives at least one segment even for an empty base, so there is something to
        // remove; an empty base then means the archive's root.
        segments.removeLast(); // the naming part's own file name
    }
    for (const QString &segment : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".")) continue;
        if (segment == QLatin1String("..")) {
            // A ".." at the root has nothing to remove and is ignored, so a name cannot climb out
            // of the archive.
            if (!segments.isEmpty()) segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    segments.removeAll(QString());
    return segments.join(QLatin1Char('/'));
}

// The relationships part of a part: xl/workbook.xml → xl/_rels/workbook.xml.rels.
QString relationshipsPart(const QString &part)
{
    // A part at the root has no slash: lastIndexOf gives -1, left(0) is empty and mid(0) is the
    // whole name, so workbook.xml gives _rels/workbook.xml.rels.
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1)
        + QStringLiteral(".rels");
}

struct Relationship {
    QString type; // the last segment of the type's address: "worksheet", "sharedStrings", …
    QString target;
};

// The relationships by their Id, the key a sheet refers to. A repeated Id keeps the last entry.
QHash<QString, Relationship> readRelationships(const QByteArray &xml)
{
    QHash<QString, Relationship> relationships;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement
            || reader.name() != QLatin1String("Relationship")) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString type = attributes.value(QLatin1String("Type")).toString();
        // Only the last segment of the type is kept, because the transitional and strict forms of
        // the format use different addresses with the same ending. A type without a slash is kept
        // whole, as -1 + 1 starts at 0.
        relationships.insert(attributes.value(QLatin1String("Id")).toString(),
            {type.mid(type.lastIndexOf(QLatin1Char('/')) + 1),
                attributes.value(QLatin1String("Target")).toString()});
    }
    checkXml(reader);
    return relationships;
}

// A sheet as the workbook lists it: its name for the user and the Id that leads, through the
// workbook's relationships, to its part.
struct WorkbookSheet {
    QString name;
    QString relationship;
};

// The sheets stay in the workbook's order, since sheetIndex counts in this list.
struct Workbook {
    QList<WorkbookSheet> sheets;
    bool counts1904 = false;
};

Workbook readWorkbook(const QByteArray &xml)
{
    Workbook workbook;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("workbookPr")) {
            const auto date1904 = attributes.value(QLatin1String("date1904"));
            // A missing attribute reads as empty and so means the 1900 system.
            workbook.counts1904
                = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");
        } else if (reader.name() == QLatin1String("sheet")) {
            WorkbookSheet sheet{attributes.value(QLatin1String("name")).toString(), {}};
            // r:id, whatever prefix the relationships' namespace has.
            for (const QXmlStreamAttribute &attribute : attributes) {
                // The namespace is tested along with the local name, so that an unrelated
                // attribute called id is not taken for the relationship.
                if (attribute.name() == QLatin1String("id")
                    && attribute.namespaceUri().endsWith(QLatin1String("/relationships"))) {
                    sheet.relationship = attribute.value().toString();
                }
            }
            // A sheet without a relationship is listed too, so that positions match sheetNames;
            // readWorkbookParts refuses it only if it is the one chosen.
            workbook.sheets.append(sheet);
        }
    }
    checkXml(reader);
    return workbook;
}

// Text escaped the way Excel writes characters XML cannot hold: _x000D_ for a carriage return.
QString unescapeText(QString text)
{
    // Most texts have no escape; this spares them the regular expression.
    if (!text.contains(QLatin1String("_x"))) return text;
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString result;
    qsizetype from = 0;
    // One pass from left to right, never over its own output: in _x005F_x000D_ the first seven
    // characters become an underscore and the rest no longer matches, which leaves the literal
    // text _x000D_.
    for (auto match = escaped.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        result += QStringView(text).mid(from, found.capturedStart() - from);
        // Four hexadecimal digits fit one UTF-16 unit exactly, so the conversion cannot overflow.
        result += QChar(char16_t(found.captured(1).toUShort(nullptr, 16)));
        from = found.capturedEnd();
    }
    // The tail after the last escape, or the whole text when nothing matched.
    result += QStringView(text).mid(from);
    return result;
}

// The text of a string item (<si> or <is>) the reader is at: its <t> runs, without the phonetic
// runs (<rPh>) that only say how to read it.
QString readStringItem(QXmlStreamReader &reader)
{
    QString text;
    int phonetic = 0;
    // A copy, because the view that name() returns does not outlast the next readNext(). It lets
    // the loop end at either closing tag, si or is.
    const auto item = reader.name().toString();
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (reader.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (reader.name() == QLatin1String("t") && phonetic == 0) {
                // Formatted text comes in several runs, which are joined with nothing between
                // them. readElementText also consumes the closing tag of the run.
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (reader.name() == QLatin1String("rPh"))
                --phonetic;
            else if (reader.name() == item)
                break;
        }
    }
    // Escapes are resolved once, on the joined text; callers must not unescape it again.
    return unescapeText(std::move(text));
}

QStringList readSharedStrings(const QByteArray &xml)
{
    QStringList strings;
    // Empty bytes stand for a missing part. Parsing them would count as a premature end of the
    // document and fail in checkXml.
    if (xml.isEmpty()) return strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.name() == QLatin1String("si")) {
            // Cells refer to strings by position, so an empty item is appended too; skipping one
            // would shift all the later texts.
            strings.append(readStringItem(reader));
        }
    }
    checkXml(reader);
    return strings;
}

// Whether a number format shows a date or a time: the built-in ones Excel has for them, or a
// format of its own with a day, month, year, hour or second in it outside quoted text.
bool isDateFormat(int id, const QString &code)
{
    // These ids decide alone, whatever the code says; a styles part need not spell out the code of
    // a built-in format.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
        || (id >= 50 && id <= 58)) {
        return true;
    }
    if (code.isEmpty()) return false;
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // In dd.mm.yyyy the first letter already decides. In [Red]0.00 the d stands in brackets
        // and does not count, and in 0 "days" the letters are quoted, so both are numbers. In
        // [h]:mm the m after the brackets makes it a date.
        const QChar c = code.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\\'))
            ++i; // the next character is shown as it is
        else if (c == QLatin1Char('['))
            bracketed = true;
        else if (c == QLatin1Char(']'))
            bracketed = false;
        else if (!bracketed && QStringLiteral("dmyhsDMYHS").contains(c))
            return true;
    }
    return false;
}

// For each cell style (the s attribute of a cell), whether its number format is a date.
QList<bool> readDateStyles(const QByteArray &xml)
{
    QList<bool> dateStyles;
    // Without styles no cell can be told to be a date, and readCell returns its number as it is.
    if (xml.isEmpty()) return dateStyles;
    QHash<int, QString> formats;
    bool inCellStyles = false;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("cellXfs")) {
            inCellStyles = false;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == QLatin1String("numFmt")) {
            // The codes have to be known before the cell styles are judged; the format places
            // numFmts ahead of cellXfs in the part.
            formats.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                attributes.value(QLatin1String("formatCode")).toString());
        } else if (reader.name() == QLatin1String("cellXfs")) {
            inCellStyles = true;
        } else if (inCellStyles && reader.name() == QLatin1String("xf")) {
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            dateStyles.append(isDateFormat(id, formats.value(id)));
        }
    }
    checkXml(reader);
    return dateStyles;
}

// "BC12" → column 54 (from 0) and line 12; nothing for a reference that is not one. Columns past
// the limit come back as the limit, so that the builder refuses the row.
struct CellReference {
    qsizetype column = 0;
    int line = 0;
};

std::optional<CellReference> readReference(QStringView reference, qsizetype columnLimit)
{
    CellReference parsed;
    qsizetype i = 0;
    qsizetype column = 0;
    for (; i < reference.size() && reference.at(i).isLetter(); ++i) {
        const char16_t letter = reference.at(i).toUpper().unicode();
        if (letter < u'A' || letter > u'Z') return std::nullopt;
        // Letters are digits of base 26 from 1: BC is 2 * 26 + 3 = 55, column 54 from 0. With a
        // limit of 200 the value stops at 201, so GR gives 199 and passes, while GS and beyond
        // give 200, which setCell refuses. The cap also keeps a long run of letters from
        // overflowing.
        column = std::min(column * 26 + (letter - u'A' + 1), columnLimit + 1);
    }
    if (i == 0) return std::nullopt;
    parsed.column = column - 1;
    // Letters alone are accepted and leave the line at 0; when something follows them it must be a
    // number from 1 up, so B0 and B1x are refused.
    if (i < reference.size()) {
        bool ok = false;
        parsed.line = reference.mid(i).toInt(&ok);
        if (!ok || parsed.line < 1) return std::nullopt;
    }
    return parsed;
}

// The 1904 date system counts days from 1 January 1904: 1 462 days after the 1900 system's.
constexpr double days1900To1904 = 1462;

// What every cell of a sheet needs for reading. It holds references, so the lists and limits must
// outlive it; in readWorkbookParts they are locals that last through the whole read.
struct SheetContext {
    const QStringList &sharedStrings;
    const QList<bool> &dateStyles;
    bool counts1904 = false;
    const SheetLimits &limits;
};

// One <c> element, with the reader at its start; leaves the reader at its end.
SheetCell readCell(QXmlStreamReader &reader, const SheetContext &context)
{
    // Taken before the loop, since readNext() moves the reader on and the attributes of the cell
    // are gone.
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString type = attributes.value(QLatin1String("t")).toString();
    // A cell without the attribute gets 0, which is the first cell style.
    const qsizetype style = attributes.value(QLatin1String("s")).toInt();
    QString value;
    QString inlineText;
    bool hasInline = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("c")) break;
        if (token != QXmlStreamReader::StartElement) continue;
        // Only the value and the inline string are picked up. The text of a formula (<f>) is
        // passed over, which leaves its last computed value.
        if (reader.name() == QLatin1String("v")) {
            value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (reader.name() == QLatin1String("is")) {
            inlineText = readStringItem(reader);
            hasInline = true;
        }
    }
    if (type == QLatin1String("inlineStr")) return SheetCell::fromText(inlineText);
    if (type == QLatin1String("s")) {
        bool ok = false;
        const qsizetype index = value.trimmed().toLongLong(&ok);
        // A position outside the list gives an empty cell, which setCell ignores, rather than
        // ending the whole reading.
        if (!ok || index < 0 || index >= context.sharedStrings.size()) return {};
        return SheetCell::fromText(context.sharedStrings.at(index));
    }
    // The text result of a formula, or an error such as #N/A, which is kept as its text.
    if (type == QLatin1String("str") || type == QLatin1String("e")) {
        return SheetCell::fromText(unescapeText(value));
    }
    if (type == QLatin1String("b")) {
        return SheetCell::fromText(value.trimmed() == QLatin1String("1") ? QStringLiteral("ИСТИНА")
                                                                         : QStringLiteral("ЛОЖЬ"));
    }
    if (type == QLatin1String("d")) {
        const QDateTime moment = QDateTime::fromString(value.trimmed(), Qt::ISODate);
        if (!moment.isValid()) return SheetCell::fromText(value);
        // An ISO date becomes a serial of the 1900 system: 2024-01-01 at noon gives 45292.5. The
        // 1904 shift below must not be added to it.
        return SheetCell::fromDate(excelSerial(moment.date(), moment.time()));
    }
    // An inline string is honoured even when the cell does not declare the type, as long as there
    // is no value beside it.
    if (hasInline && value.isEmpty()) return SheetCell::fromText(inlineText);
    const QString digits = value.trimmed();
    if (digits.isEmpty()) return {};
    bool ok = false;
    double number = digits.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return SheetCell::fromText(value);
    if (style >= 0 && style < context.dateStyles.size() && context.dateStyles.at(style)) {
        // Later code knows only the 1900 system, so the shift is made here: a stored 0 becomes
        // 1462, which is 1 January 1904.
        if (context.counts1904) number += days1900To1904;
        return SheetCell::fromDate(number);
    }
    // The stored digits go along with the double, so a long number can be shown without rounding
    // or an exponent the file did not have.
    return SheetCell::fromNumber(number, digits);
}

// Feeds the sheet's cells to the builder in file order. It stops at the first limit the builder
// reports, so the rest of a large sheet is not parsed; the message stays in the builder until
// finish().
void readSheetRows(const QByteArray &xml, const SheetContext &context, SheetBuilder &builder)
{
    QXmlStreamReader reader(xml);
    int line = 0;
    qsizetype column = 0;
    while (!reader.atEnd() && !builder.failed()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() == QLatin1String("row")) {
            bool ok = false;
            const int stated = reader.attributes().value(QLatin1String("r")).toInt(&ok);
            // A row without a usable number follows the one before it: after row 7 it is row 8,
            // and the first one is row 1.
            line = ok && stated > 0 ? stated : line + 1;
            column = 0;
            builder.startRow(line);
        } else if (reader.name() == QLatin1String("c")) {
            // The reference is read before readCell, which moves the reader to the end of the
            // cell.
            const auto reference = readReference(
                reader.attributes().value(QLatin1String("r")), context.limits.columns);
            // Without a reference the cell stands right after the previous one, so after C5 it
            // goes to column 3. Empty cells advance the column as well.
            if (reference) column = reference->column;
            builder.setCell(column, readCell(reader, context));
            ++column;
        }
    }
    checkXml(reader);
}

} // namespace

SheetReading readXlsx(const QByteArray &bytes, qsizetype sheetIndex, const SheetLimits &limits)
{
    ZipArchive zip(bytes, limits.unpackedBytes);
    // The archive is checked before any part is asked for, so a file that is no zip gets its own
    // message.
    if (!zip.isOpen()) return SheetReading::failed(archiveMessage(zip.failure(), limits));
    return readWorkbookParts(zip, sheetIndex, limits);
}

SheetReading readWorkbookParts(
    WorkbookParts &parts, qsizetype sheetIndex, const SheetLimits &limits)
{
    try {
        // The usual place of the workbook, used when the package relationships are missing or do
        // not name another.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        const QByteArray packageRelationships
            = optionalPart(parts, QStringLiteral("_rels/.rels"), limits);
        if (!packageRelationships.isEmpty()) {
            for (const Relationship &relationship : readRelationships(packageRelationships)) {
                if (relationship.type == QLatin1String("officeDocument")) {
                    workbookPart = resolvePart(QString(), relationship.target);
                }
            }
        }
        // Not read through requiredPart, because a sound zip without a workbook is some other kind
        // of file and gets a message that says so.
        const std::optional<QByteArray> workbookXml = parts.read(workbookPart);
        if (!workbookXml) {
            if (parts.failure() != WorkbookParts::Failure::None)
                throw Failed{archiveMessage(parts.failure(), limits)};
            throw Failed{
                QStringLiteral("Файл не читается как таблица: в архиве нет книги Excel (.xlsx)")};
        }
        const Workbook workbook = readWorkbook(*workbookXml);
        if (workbook.sheets.isEmpty()) throw Failed{QStringLiteral("В книге нет ни одного листа")};
        if (sheetIndex < 0 || sheetIndex >= workbook.sheets.size()) {
            // The index counts from 0 and the message from 1: index 3 in a book of three sheets is
            // reported as sheet 4.
            throw Failed{QStringLiteral("В книге нет листа с номером %1").arg(sheetIndex + 1)};
        }
        const auto relationships
            = readRelationships(optionalPart(parts, relationshipsPart(workbookPart), limits));
        QString sharedStringsPart;
        QString stylesPart;
        for (const Relationship &relationship : relationships) {
            if (relationship.type == QLatin1String("sharedStrings")) {
                sharedStringsPart = resolvePart(workbookPart, relationship.target);
            } else if (relationship.type == QLatin1String("styles")) {
                stylesPart = resolvePart(workbookPart, relationship.target);
            }
        }
        const auto sheet = relationships.constFind(workbook.sheets.at(sheetIndex).relationship);
        // A workbook also lists sheets that hold no cells, such as chart sheets; their
        // relationship has another type.
        if (sheet == relationships.cend() || sheet->type != QLatin1String("worksheet")) {
            throw Failed{QStringLiteral("Лист «%1» не таблица: выберите другой лист")
                             .arg(workbook.sheets.at(sheetIndex).name)};
        }
        // Without this part the list is empty, and cells that refer to a shared string come out
        // empty.
        const QStringList sharedStrings = sharedStringsPart.isEmpty()
            ? QStringList()
            : readSharedStrings(optionalPart(parts, sharedStringsPart, limits));
        const QList<bool> dateStyles = stylesPart.isEmpty()
            ? QList<bool>()
            : readDateStyles(optionalPart(parts, stylesPart, limits));
        // The chosen sheet is the one part here that cannot be replaced by an empty default.
        const QByteArray sheetXml
            = requiredPart(parts, resolvePart(workbookPart, sheet->target), limits);

        SheetBuilder builder(limits);
        readSheetRows(sheetXml, {sharedStrings, dateStyles, workbook.counts1904, limits}, builder);
        QStringList names;
        // The names of all the sheets, including those that cannot be read as a table, so that
        // sheetIndex is a position in this list.
        for (const WorkbookSheet &each : workbook.sheets)
            names.append(each.name);
        // A limit the builder met turns into a failed reading here, without an exception.
        return builder.finish(names, sheetIndex);
    } catch (const Failed &failed) {
        return SheetReading::failed(failed.message);
    }
}
