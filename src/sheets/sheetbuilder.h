#pragma once

#include "sheettable.h"

// Builds a table row by row within the limits, for the readers of both formats. The first
// limit passed leaves its message and every later call does nothing.
class SheetBuilder
{
public:
    explicit SheetBuilder(const SheetLimits &limits)
        : m_limits(limits)
    { }

    void startRow(int line)
    {
        finishRow();
        m_row = SheetRow{line, {}};
    }

    // A cell of the current row; an empty one only widens the row when a later one fills it.
    void setCell(qsizetype column, SheetCell cell)
    {
        if (!m_error.isEmpty() || cell.isEmpty()) return;
        if (column >= m_limits.columns) {
            failWideRow();
            return;
        }
        if (column >= m_row.cells.size()) {
            m_cells += column + 1 - m_row.cells.size();
            if (m_cells > m_limits.cells) {
                fail(QStringLiteral("В таблице больше %1 ячеек: разделите её на несколько файлов")
                         .arg(groupedNumber(m_limits.cells)));
                return;
            }
            m_row.cells.resize(column + 1);
        }
        m_row.cells[column] = std::move(cell);
    }

    // The current row holds a cell past the last column allowed.
    void failWideRow()
    {
        fail(QStringLiteral("Строка %1 шире %2 столбцов: такую таблицу прочитать нельзя")
                 .arg(m_row.line)
                 .arg(m_limits.columns));
    }

    void fail(const QString &message)
    {
        if (m_error.isEmpty()) m_error = message;
    }

    [[nodiscard]] bool failed() const { return !m_error.isEmpty(); }

    // The table, or the message of the limit or fault met; a table with no cell is refused.
    [[nodiscard]] SheetReading finish(QStringList sheetNames, qsizetype sheetIndex)
    {
        finishRow();
        if (m_error.isEmpty() && m_table.rows.isEmpty()) {
            m_error = QStringLiteral("В таблице нет ни одной заполненной строки");
        }
        if (!m_error.isEmpty()) return SheetReading::failed(m_error);
        m_table.sheetNames = std::move(sheetNames);
        m_table.sheetIndex = sheetIndex;
        return SheetReading{std::move(m_table), {}};
    }

private:
    void finishRow()
    {
        if (!m_row.cells.isEmpty() && m_error.isEmpty()) m_table.rows.append(std::move(m_row));
        m_row = SheetRow{};
    }

    SheetLimits m_limits;
    SheetTable m_table;
    SheetRow m_row;
    qsizetype m_cells = 0;
    QString m_error;
};
