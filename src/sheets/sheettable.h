#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A sheet as read from a spreadsheet file: its rows with their cells, in file order.

// One cell. Text cells hold what the file says; a number keeps the digits the file stores (a
// phone number or a policy number stored as a number reads back whole); a date is Excel's serial
// day number (days since 30.12.1899, the time as the fraction) with the number's text.
struct SheetCell {
    enum class Kind : quint8 { Empty, Text, Number, Date };

    Kind kind = Kind::Empty;
    QString text;
    double number = 0;

    [[nodiscard]] bool isEmpty() const { return kind == Kind::Empty; }

    static SheetCell fromText(QString text);
    static SheetCell fromNumber(double number, QString digits);
    static SheetCell fromDate(double serial);

    friend bool operator==(const SheetCell &, const SheetCell &) = default;
};

// A row that holds at least one cell: its number in the file (1 for the first line) and its
// cells from the first column on, up to the last one that is not empty.
struct SheetRow {
    int line = 0;
    QList<SheetCell> cells;

    [[nodiscard]] SheetCell cell(qsizetype column) const
    {
        return column >= 0 && column < cells.size() ? cells.at(column) : SheetCell();
    }

    friend bool operator==(const SheetRow &, const SheetRow &) = default;
};

// Rows left empty in the file are not in the list; their numbers are skipped.
struct SheetTable {
    QList<SheetRow> rows;
    // The workbook's sheets by name (one unnamed sheet for a CSV file) and which one was read.
    QStringList sheetNames;
    qsizetype sheetIndex = 0;

    // The number of columns of the widest row.
    [[nodiscard]] qsizetype columnCount() const;
};

// The date and clock time of an Excel serial day number, to the second, as a UTC date-time (a
// spreadsheet's dates carry no zone: this is the clock reading the cell shows); nothing for one
// outside 1 January 1900 to 31 December 9999. Serial 60 is the 29 February 1900 that Excel
// counts and the calendar does not: it reads as 1 March.
[[nodiscard]] std::optional<QDateTime> excelSerialDateTime(double serial);

// The serial day number of a date and clock time (the date-time's own clock reading).
[[nodiscard]] double excelSerial(const QDate &date, const QTime &time = QTime(0, 0));

// A whole number as Russian text writes it, thousands apart by plain spaces: "200 000".
[[nodiscard]] QString groupedNumber(qint64 number);

// What reading a file gave: the table, or the message that says why there is none.
struct SheetReading {
    SheetTable table;
    QString error;

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
    static SheetReading failed(QString message)
    {
        SheetReading reading;
        reading.error = std::move(message);
        return reading;
    }
};

// What a reader accepts at most. A file past any of them is refused as a whole.
struct SheetLimits {
    qint64 fileBytes = 50LL * 1024 * 1024; // the file as stored
    qint64 unpackedBytes = 50LL * 1024 * 1024; // every part of a workbook read, unpacked
    qsizetype cells = 200'000; // columns × rows of the table
    qsizetype columns = 200; // of one row
};
