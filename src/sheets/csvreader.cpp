// The reader of delimited text: the encoding and the separator are guessed from the bytes, the
// way a spreadsheet opening the file would.

#include "sheetbuilder.h"
#include "sheetreader.h"

#include <QStringDecoder>

#include <QHash>

#include <array>
#include <utility>

namespace {

// Windows-1251 from 0x80 on; 0x98 is unassigned.
constexpr std::array<char16_t, 128> windows1251 = {0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026,
    0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018,
    0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C,
    0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9,
    0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5,
    0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411,
    0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435,
    0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441,
    0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D,
    0x044E, 0x044F};

QString fromWindows1251(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = QChar(code < 0x80 ? char16_t(code) : windows1251[code - 0x80]);
    }
    return text;
}

// The text of the file: by its byte order mark, else UTF-8 when every byte sequence is one,
// else Windows-1251 (what spreadsheets in a Russian Windows save as "CSV").
QString decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(
            bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return fromWindows1251(bytes);
}

// One record as split: its first cells, up to the width asked for, and whether a cell past
// that width holds anything.
struct SplitRecord {
    QStringList cells;
    bool wider = false;
};

// Splits the text into records of at most width cells; stops when take returns false.
template<typename Take>
void splitRecords(QStringView text, QChar separator, qsizetype width, Take take)
{
    SplitRecord record;
    QStringList &cells = record.cells;
    QString cell;
    bool quoted = false;
    bool wasQuoted = false;
    const auto endCell = [&] {
        QString value = wasQuoted ? cell : cell.trimmed();
        if (cells.size() < width)
            cells.append(std::move(value));
        else if (!value.isEmpty())
            record.wider = true;
        cell.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c != QLatin1Char('"')) {
                cell += c;
            } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == QLatin1Char('"') && cell.trimmed().isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            cell.clear();
        } else if (c == separator) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size()
                && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endCell();
            if (!take(std::as_const(record))) return;
            record = SplitRecord();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || wasQuoted || !cells.isEmpty()) {
        endCell();
        take(std::as_const(record));
    }
}

// The separator that splits the first records into the same number of cells most often, more
// cells breaking a tie; ";" when none splits anything.
QChar detectSeparator(QStringView text)
{
    constexpr int sample = 50;
    QChar best = QLatin1Char(';');
    int bestAgreeing = 0;
    qsizetype bestWidth = 1;
    for (const QChar separator : {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t')}) {
        QHash<qsizetype, int> widths;
        int records = 0;
        splitRecords(text, separator, 1000, [&](const SplitRecord &record) {
            const QStringList &cells = record.cells;
            if (cells.size() > 1 || !cells.value(0).isEmpty()) {
                ++widths[cells.size()];
                ++records;
            }
            return records < sample;
        });
        for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
            if (it.key() < 2) continue;
            if (it.value() > bestAgreeing || (it.value() == bestAgreeing && it.key() > bestWidth)) {
                best = separator;
                bestAgreeing = it.value();
                bestWidth = it.key();
            }
        }
    }
    return best;
}

} // namespace

SheetReading readCsv(const QByteArray &bytes, const SheetLimits &limits)
{
    const QString text = decodeText(bytes);
    // Text files hold no NUL characters: this is some other kind of file.
    if (text.contains(QChar(0))) {
        return SheetReading::failed(
            QStringLiteral("Файл не читается как таблица: выберите книгу .xlsx или файл .csv"));
    }
    SheetBuilder builder(limits);
    int line = 0;
    splitRecords(text, detectSeparator(text), limits.columns, [&](const SplitRecord &record) {
        builder.startRow(++line);
        for (qsizetype column = 0; column < record.cells.size(); ++column) {
            const QString &cell = record.cells.at(column);
            if (!cell.isEmpty()) builder.setCell(column, SheetCell::fromText(cell));
        }
        if (record.wider) builder.failWideRow();
        return !builder.failed();
    });
    return builder.finish({QString()}, 0);
}
