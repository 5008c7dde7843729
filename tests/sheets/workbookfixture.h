/*
 * Builds complete .xlsx packages for tests, with the parts as readable XML constants and small
 * functions. workbookOf() wraps sheet rows in their XML, adds the other parts and hands the list
 * to zipOf(), which packs it through a temporary file and returns the bytes. The parts refer to
 * one another by relationship id, part name, and position in the shared strings and styles, so a
 * change in one has to be followed in the others. Tests that need a damaged or incomplete book
 * call zipOf() with their own list of parts.
 */
#pragma once

// Workbooks put together part by part, for the tests of the spreadsheet readers: a zip written
// by minizip and the XML parts of a small workbook of two sheets.

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>
#include <zlib.h>

using Part = std::pair<QString, QByteArray>;

namespace workbookfixture {

// A zip archive of the parts, written by minizip; with a password every part is encrypted.
inline QByteArray zipOf(const QList<Part> &parts, const char *password = nullptr)
{
    // Minizip writes to a path, so the archive goes through a folder that is deleted on return.
    // The folder is declared first and thus destroyed last, after the file in it has been closed.
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("parts.zip")));
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    // Ends the whole test program: QVERIFY cannot be used here, because it returns without a value
    // and this function has to return bytes.
    if (!zip) qFatal("cannot create a zip");
    for (const auto &[name, content] : parts) {
        // Minizip needs the checksum of the plain content before writing when a part is encrypted;
        // without a password it has no effect.
        const uLong crc
            = crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size()));
        // The negative window size asks for raw deflate data without a zlib header, as the zip
        // format requires.
        zipOpenNewFileInZip3(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0,
            nullptr, Z_DEFLATED, Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
            Z_DEFAULT_STRATEGY, password, crc);
        zipWriteInFileInZip(zip, content.constData(), unsigned(content.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's directory, so it has to come before the file is read back;
    // without it no reader could open the result.
    zipClose(zip, nullptr);
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read the zip");
    return file.readAll();
}

// The way into the package: a reader starts here to find the workbook part. The XML begins right
// after the opening bracket because nothing, not even a line break, may stand before an XML
// declaration.
inline const QByteArray packageRelationships = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";

// Targets are relative to the xl folder, except that the second sheet's is absolute from the
// package root; the readers must resolve both. The ids rId1 and rId2 are the ones workbookXml()
// uses for its sheets.
inline const QByteArray workbookRelationships = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
</Relationships>)";

inline QByteArray workbookXml(bool counts1904 = false)
{
    // The first literal is wrapped in a QByteArray because C++ cannot add two plain literals. The
    // flag decides from which year date serials are counted.
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904=")")
        + (counts1904 ? "1" : "0") + R"("/>
<sheets><sheet name="Полисы" sheetId="1" r:id="rId1"/><sheet name="Итоги" sheetId="2" r:id="rId2"/></sheets>
</workbook>)";
}

// Cells refer to these strings by position from zero. The second is split into two runs that form
// one text, with the phonetic hint in rPh left out of it; the third hides a carriage return in an
// escape.
inline const QByteArray sharedStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>ФИО</t></si>
<si><r><t>Иванов </t></r><r><rPr><b/></rPr><t xml:space="preserve">Пётр</t></r><rPh><t>ふりがな</t></rPh></si>
<si><t>строка_x000D_
вторая</t></si>
</sst>)";

// Style 1 is a built-in date, style 2 a date with time of the workbook's own, style 3 a sum.
inline const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts><numFmt numFmtId="164" formatCode="dd/mm/yyyy\ hh:mm"/><numFmt numFmtId="165" formatCode="#,##0.00\ &quot;₽&quot;"/></numFmts>
<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs>
</styleSheet>)";

// The rows go in unescaped and unchecked, which lets a test pass in broken XML.
inline QByteArray sheetXml(const QByteArray &rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        + rows + "</sheetData></worksheet>";
}

// Row 3 is absent, and the cells use different ways of storing a value: shared, inline, plain
// number, boolean and formula result. With t="s" the value is a position in sharedStrings; s is a
// position in cellXfs of styles, so s="2" picks the date with a time.
inline const QByteArray firstSheetRows = R"(
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="inlineStr"><is><t>Телефон</t></is></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" s="1"><v>45356</v></c><c r="C2"><v>79161234567</v></c><c r="D2" s="3"><v>12500.5</v></c></row>
<row r="4"><c r="A4" t="s"><v>2</v></c><c r="B4" s="2"><v>45356.378472222219</v></c><c t="b"><v>1</v></c><c r="E4" t="str"><f>A1</f><v>ФИО</v></c></row>
)";

inline QByteArray workbookOf(
    const QByteArray &firstSheet, const QByteArray &workbook = workbookXml())
{
    // The part names must match the relationship targets. The second sheet is fixed, with a single
    // number in B7, so that tests can tell which sheet was read.
    return zipOf({{QStringLiteral("_rels/.rels"), packageRelationships},
        {QStringLiteral("xl/workbook.xml"), workbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRelationships},
        {QStringLiteral("xl/sharedStrings.xml"), sharedStrings},
        {QStringLiteral("xl/styles.xml"), styles},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(firstSheet)},
        {QStringLiteral("xl/worksheets/sheet2.xml"),
            sheetXml(R"(<row r="7"><c r="B7"><v>3</v></c></row>)")}});
}

} // namespace workbookfixture
