#include "sheetreader.h"

#include <QFile>

namespace {

SheetReading tooLarge(const SheetLimits &limits)
{
    return SheetReading::failed(QStringLiteral("Файл больше %1 МБ: такую таблицу прочитать нельзя")
                                    .arg(limits.fileBytes / (1024LL * 1024)));
}

} // namespace

SheetReading readSheet(const QByteArray &bytes, qsizetype sheetIndex, const SheetLimits &limits)
{
    if (bytes.trimmed().isEmpty()) return SheetReading::failed(QStringLiteral("Файл пуст"));
    if (bytes.size() > limits.fileBytes) return tooLarge(limits);
    // A zip archive: a workbook, or not a spreadsheet at all.
    if (bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06")) {
        return readXlsx(bytes, sheetIndex, limits);
    }
    // A compound document: a workbook with a password, or the old .xls format.
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return SheetReading::failed(QStringLiteral(
            "Книга защищена паролем или сохранена в старом формате .xls: сохраните её как книгу "
            ".xlsx без пароля и выберите снова"));
    }
    return readCsv(bytes, limits);
}

SheetReading readSheetFile(const QString &path, qsizetype sheetIndex, const SheetLimits &limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return SheetReading::failed(
            QStringLiteral("Не удалось открыть файл: ") + file.errorString());
    }
    if (file.size() > limits.fileBytes) return tooLarge(limits);
    // One more byte than allowed tells a file that grew while read.
    return readSheet(file.read(limits.fileBytes + 1), sheetIndex, limits);
}
