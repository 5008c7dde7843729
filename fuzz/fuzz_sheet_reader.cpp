// The spreadsheet a user picks for import. The first byte says how the rest is read: even, as a
// file (a workbook's zip, a compound document or delimited text, told apart by the bytes); odd,
// as the XML parts of a workbook in memory, so that the XML readers are reached without a valid
// zip around them: the parts are separated by "\n--\n" and stand for the workbook, its first
// sheet, its shared strings and its styles, in that order.
#include "fuzzsupport.h"
#include "sheetreader.h"
#include "workbookparts.h"

#include <QHash>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray packageRelationships
    = QByteArrayLiteral("<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" "
                        "Target=\"xl/workbook.xml\"/></Relationships>");
const QByteArray workbookRelationships = QByteArrayLiteral(
    "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"/xl/styles.xml\"/></Relationships>");

class MemoryParts final : public WorkbookParts
{
public:
    explicit MemoryParts(const QByteArray &input)
    {
        const QList<QByteArray> parts = input.split('\n');
        QList<QByteArray> joined{QByteArray()};
        for (const QByteArray &line : parts) {
            if (line == "--")
                joined.append(QByteArray());
            else
                joined.last() += line + '\n';
        }
        m_parts.insert(QStringLiteral("_rels/.rels"), packageRelationships);
        m_parts.insert(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships);
        const QStringList names{QStringLiteral("xl/workbook.xml"),
            QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/sharedStrings.xml"),
            QStringLiteral("xl/styles.xml")};
        for (qsizetype i = 0; i < std::min(names.size(), joined.size()); ++i) {
            m_parts.insert(names.at(i), joined.at(i));
        }
    }

    std::optional<QByteArray> read(const QString &name) override
    {
        const auto part = m_parts.constFind(name);
        if (part == m_parts.cend()) return std::nullopt;
        return *part;
    }

    Failure failure() const override { return Failure::None; }

private:
    QHash<QString, QByteArray> m_parts;
};

void checkReading(const SheetReading &reading, const SheetLimits &limits)
{
    if (!reading.ok()) {
        fuzz::check(reading.table.rows.isEmpty(), "a refused file gives no rows");
        return;
    }
    const SheetTable &table = reading.table;
    fuzz::check(!table.rows.isEmpty(), "a table read has a filled row");
    fuzz::check(table.sheetIndex >= 0 && table.sheetIndex < table.sheetNames.size(),
        "the sheet read is one of the workbook's");
    qsizetype cells = 0;
    for (const SheetRow &row : table.rows) {
        fuzz::check(row.line > 0, "rows are numbered from 1");
        fuzz::check(!row.cells.isEmpty() && !row.cells.constLast().isEmpty(),
            "a row ends with a filled cell");
        fuzz::check(row.cells.size() <= limits.columns, "no row is wider than allowed");
        cells += row.cells.size();
        for (const SheetCell &cell : row.cells) {
            if (cell.kind == SheetCell::Kind::Date) {
                // Any date the reader gives converts or is refused, never crashes.
                Q_UNUSED(excelSerialDateTime(cell.number));
            }
        }
    }
    fuzz::check(cells <= limits.cells, "no more cells than allowed");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0) return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // Small limits, so that every one of them is met within the inputs the run makes.
    SheetLimits limits;
    limits.fileBytes = 64 * 1024;
    limits.unpackedBytes = 256 * 1024;
    limits.cells = 2000;
    limits.columns = 50;
    if ((data[0] & 1U) == 0) {
        checkReading(readSheet(input, data[0] >> 1U & 1U, limits), limits);
    } else {
        MemoryParts parts(input);
        checkReading(readWorkbookParts(parts, data[0] >> 1U & 1U, limits), limits);
    }
    return 0;
}
