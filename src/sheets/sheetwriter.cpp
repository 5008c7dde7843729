/*
 * Writes a table as a one-sheet .xlsx through libxlsxwriter. The header row and the data rows are
 * built in a temporary folder, while a running width per column is collected and applied after the
 * last row. Only a workbook that closed without an error is copied to the requested path through
 * QSaveFile, so an earlier failure leaves the file there as it was. The locals of writeXlsx depend
 * on their order: an early return closes the workbook while its scratch folder still exists.
 */
#include "sheetwriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace {

// What a cell holds at most, in UTF-16 units as Excel counts them.
constexpr qsizetype cellCharacters = 32'767;
// Column widths in characters: a header's width at least, long comments cut at a readable one.
constexpr qsizetype narrowest = 6;
constexpr qsizetype widest = 60;

// The characters a cell shows, for fitting its column.
qsizetype shownWidth(const SheetCell &cell, bool roubles)
{
    switch (cell.kind) {
    case SheetCell::Kind::Empty:
        return 0;
    case SheetCell::Kind::Text: {
        qsizetype longest = 0;
        for (const QStringView line : QStringView(cell.text).split(u'\n')) {
            longest = std::max(longest, line.size());
        }
        return longest;
    }
    case SheetCell::Kind::Number: {
        // Digits, a space between thousands, the decimals and " ₽".
        const qsizetype digits = QString::number(std::trunc(std::fabs(cell.number)), 'f', 0).size();
        // -1234567.5 in roubles counts 7 digits, 2 spaces, 1 sign and 5 for the decimals with the
        // currency, 15 in all.
        return digits + (digits - 1) / 3 + (cell.number < 0 ? 1 : 0) + (roubles ? 5 : 3);
    }
    case SheetCell::Kind::Date:
        // A whole serial is midnight and shows as dd.mm.yyyy, 10 characters; a time adds a space
        // and hh:mm. writeXlsx picks the cell's format by the same test, so the two must change
        // together.
        return cell.number == std::floor(cell.number) ? 10 : 16;
    }
    return 0;
}

// The workbook of libxlsxwriter, closed (and so written) when it goes.
struct WorkbookCloser {
    // The result of closing is dropped here, which suits the early returns: they already carry a
    // message of their own.
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};

QString writeFailed(lxw_error error)
{
    return QStringLiteral("Не удалось записать книгу Excel (ошибка %1)").arg(int(error));
}

// A text as a cell holds it: cut to its length, never between the halves of a character.
QByteArray cellText(const QString &text)
{
    qsizetype length = std::min(text.size(), cellCharacters);
    // A longer text with a high surrogate at index 32 766 is cut to 32 766 units, so the pair is
    // dropped whole. An empty text stops at the first test, before at() could get -1.
    if (length < text.size() && text.at(length - 1).isHighSurrogate()) --length;
    return QStringView(text).left(length).toUtf8();
}

} // namespace

QString writeXlsx(const QString &path, const QString &sheetName, const QList<SheetColumn> &columns,
    const QList<QList<SheetCell>> &rows)
{
    // The header takes one row of the sheet, hence the extra 1.
    if (rows.size() + 1 > LXW_ROW_MAX || columns.size() > LXW_COL_MAX) {
        return QStringLiteral("Слишком много строк для книги Excel: %1").arg(rows.size());
    }
    // libxlsxwriter writes the file itself: it goes to a folder of its own first, and replaces
    // the file asked for in one step once it is whole.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return QStringLiteral("Не удалось создать временный файл");
    const QByteArray scratchPath = QFile::encodeName(scratch.filePath(QStringLiteral("book.xlsx")));
    const QByteArray scratchFolder = QFile::encodeName(scratch.path());

    lxw_workbook_options options{};
    // The library's own temporary files go to the scratch folder too and are removed with it.
    options.tmpdir = const_cast<char *>(scratchFolder.constData());
    lxw_workbook *book = workbook_new_opt(scratchPath.constData(), &options);
    if (!book) return QStringLiteral("Не удалось создать книгу Excel");
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(book);

    // Excel allows at most 31 characters in a sheet name.
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.left(31).toUtf8().constData());
    if (!sheet) return QStringLiteral("Не удалось создать лист книги Excel");
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    lxw_format *roubles = workbook_add_format(book);
    format_set_num_format(roubles, "#,##0.00\\ \"₽\"");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format *dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "dd.mm.yyyy hh:mm");

    QList<qsizetype> widths(columns.size(), narrowest);
    for (qsizetype column = 0; column < columns.size(); ++column) {
        const QString &title = columns.at(column).title;
        widths[column] = std::max(widths.at(column), title.size() + 3); // the filter's button
        const lxw_error error = worksheet_write_string(
            sheet, 0, lxw_col_t(column), cellText(title).constData(), header);
        if (error != LXW_NO_ERROR) return writeFailed(error);
    }
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const auto row = lxw_row_t(index + 1);
        const QList<SheetCell> &cells = rows.at(index);
        // Cells past the last column are dropped; a shorter row leaves its remaining columns
        // blank.
        for (qsizetype column = 0; column < std::min(cells.size(), columns.size()); ++column) {
            const SheetCell &cell = cells.at(column);
            const auto at = lxw_col_t(column);
            const bool sum = columns.at(column).roubles;
            lxw_error error = LXW_NO_ERROR;
            switch (cell.kind) {
            case SheetCell::Kind::Empty:
                break;
            case SheetCell::Kind::Text:
                error = worksheet_write_string(
                    sheet, row, at, cellText(cell.text).constData(), nullptr);
                break;
            case SheetCell::Kind::Number:
                error
                    = worksheet_write_number(sheet, row, at, cell.number, sum ? roubles : nullptr);
                break;
            case SheetCell::Kind::Date:
                // The serial is stored as a plain number; only the format makes it show as a date.
                error = worksheet_write_number(sheet, row, at, cell.number,
                    cell.number == std::floor(cell.number) ? date : dateTime);
                break;
            }
            if (error != LXW_NO_ERROR) return writeFailed(error);
            widths[column] = std::max(widths.at(column), shownWidth(cell, sum) + 1);
        }
    }
    for (qsizetype column = 0; column < columns.size(); ++column) {
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column),
            double(std::min(widths.at(column), widest)), nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    if (!columns.isEmpty()) {
        // Row 0 is the header, so rows.size() is the last data row: 3 entries fill rows 1 to 3.
        // With no columns the last index would be -1, hence the test above.
        worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows.size()), lxw_col_t(columns.size() - 1));
    }
    // Closing is what writes the file, so its result must be checked. release() gives up ownership
    // first, or WorkbookCloser would close the same workbook again.
    const lxw_error closed = workbook_close(workbook.release());
    if (closed != LXW_NO_ERROR) return writeFailed(closed);

    QFile written(QFile::decodeName(scratchPath));
    QSaveFile target(path);
    // The target changes only in commit(); leaving before it discards what QSaveFile has written.
    if (!written.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)
        || target.write(written.readAll()) < 0 || !target.commit()) {
        return QStringLiteral("Не удалось записать файл: ") + target.errorString();
    }
    return {};
}
