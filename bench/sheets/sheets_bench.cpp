// Spreadsheets: reading the demo book's 1,500 policies and checking every row, beside the floor
// of unpacking and parsing the same sheet's XML alone; and writing 3,000 contracts as a
// workbook. Each goal's line says "met" or "MISSED".
#include "benchmeasures.h"
#include "dictionaries.h"
#include "importplan.h"
#include "recordcsv.h"
#include "resourceschema.h"
#include "sheetreader.h"
#include "ziparchive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <functional>

namespace {

// With nine samples, up to four slow runs leave the median within the range of the other five.
constexpr int Runs = 9;

// Runs the work nine times and counts every run, the first included, so the work must be
// repeatable. A variable the work captures by reference ends up holding the last run's result.
double medianMilliseconds(const std::function<void()> &work)
{
    QList<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        // Dividing as double keeps the fraction: 2,500,000 ns becomes 2.5 ms, which matters when a
        // short time is later used as a divisor.
        times.append(double(clock.nsecsElapsed()) / 1e6);
    }
    return BenchMeasures::median(times);
}

// What no reader can do without: the parts unpacked and every token of their XML read.
int unpackAndParse(const QByteArray &workbook)
{
    ZipArchive zip(workbook, 50LL * 1024 * 1024);
    int tokens = 0;
    for (const QString &part :
        {QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("xl/worksheets/sheet1.xml")}) {
        // A part that yields no value is parsed as empty input. Empty or malformed XML puts the
        // reader in an error state, which also makes atEnd() true, so the loop ends with a lower
        // token count instead of hanging.
        QXmlStreamReader reader(zip.read(part).value_or(QByteArray()));
        while (!reader.atEnd()) {
            reader.readNext();
            ++tokens;
        }
    }
    return tokens;
}

// Builds the records from the id alone, so every call gives the same data. The client name, number
// and amount differ in each record, while client_id cycles through 1000 to 1299: ids 1 and 301
// both get 1001.
QVariantList contracts(int count)
{
    QVariantList records;
    for (int id = 1; id <= count; ++id) {
        records.append(
            QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("client_id"), 1000 + id % 300},
                {QStringLiteral("client_name"), QStringLiteral("Петров Иван Сергеевич %1").arg(id)},
                {QStringLiteral("contract"), 1},
                {QStringLiteral("contract_name"), QStringLiteral("Новый")},
                {QStringLiteral("insurance"), 2},
                {QStringLiteral("insurance_name"), QStringLiteral("ОСАГО")},
                {QStringLiteral("numb"), QStringLiteral("ХХХ %1").arg(7000000 + id)},
                {QStringLiteral("company"), 5},
                {QStringLiteral("company_name"), QStringLiteral("СК «Берёзовый край»")},
                {QStringLiteral("begin"), QStringLiteral("2026-03-05 09:00:00")},
                {QStringLiteral("end"), QStringLiteral("2027-03-04 00:00:00")},
                {QStringLiteral("amount"), 12500.5 + id}, {QStringLiteral("percent"), 10},
                {QStringLiteral("amount_percent"), 1250.05},
                {QStringLiteral("car"), QStringLiteral("Лада Веста")},
                {QStringLiteral("num_auto"), QStringLiteral("А123ВС66")},
                {QStringLiteral("date"), QStringLiteral("2026-03-05 00:00:00")},
                {QStringLiteral("insurance_pay"), 1},
                {QStringLiteral("comment"),
                    QStringLiteral("Продление через год, позвонить за месяц")}});
    }
    return records;
}

// The limit itself still counts as met: a ratio of exactly 3.0 passes. The result is returned as
// well as printed so that main can fold it into the exit status.
bool report(const char *goal, double value, double limit, const char *unit)
{
    const bool met = value <= limit;
    std::printf(
        "%-58s %9.1f %-3s (at most %.1f) %s\n", goal, value, unit, limit, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QFile sample(QStringLiteral(TEZO_DEMO_SAMPLE));
    if (!sample.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no sample: %s\n", TEZO_DEMO_SAMPLE);
        return 2;
    }
    const QByteArray workbook = sample.readAll();
    std::printf("load average: %s\n", qPrintable(BenchMeasures::loadAverage()));

    // The floor first, then the reader alone, then the reader with the check of every row.
    int tokens = 0;
    const double floor = medianMilliseconds([&] { tokens = unpackAndParse(workbook); });
    SheetTable table;
    const double readingAlone = medianMilliseconds([&] { table = readSheet(workbook).table; });
    ImportContext context;
    context.kind = RecordKind::Contracts;
    // Filled once, outside the timed work, so converting the dictionaries does not count towards
    // the check.
    context.dictionaries = demo::Dictionaries::toJson().toVariantMap();
    qsizetype planned = 0;
    // Each run starts again from the packed bytes, so this time covers reading, guessing the
    // columns and planning, and can be set directly against the floor.
    const double reading = medianMilliseconds([&] {
        const SheetReading read = readSheet(workbook);
        QStringList headers;
        // The first row supplies the column headings, so the sample must have at least one row;
        // first() on an empty list is not allowed.
        for (const SheetCell &cell : read.table.rows.first().cells)
            headers.append(cell.text);
        const ImportPlan plan = planImport(
            read.table, 0, guessImportColumns(headers, RecordKind::Contracts), context);
        // Carried out of the timed work for the printed line, which shows how many rows were
        // really planned; the 1,500 in the goals is only text.
        planned = plan.rows.size();
    });
    std::printf("read and check %lld rows: %.1f ms (reading alone %.1f ms); unpack and parse "
                "(%d XML tokens): %.1f ms\n",
        static_cast<long long>(planned), reading, readingAlone, tokens, floor);

    // Made before the clock starts; turning the records into columns and cells is part of the
    // timed export.
    const QVariantList records = contracts(3000);
    // The folder must outlive the timed runs, which all write to the same path inside it; its
    // destructor removes the workbook.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Договоры.xlsx"));
    QString failure;
    const double exporting = medianMilliseconds([&] {
        failure
            = writeXlsx(path, QStringLiteral("Договоры"), recordSheetColumns(contractsDefinition()),
                recordSheetRows(contractsDefinition(), records));
    });
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(failure));
        return 1;
    }

    bool met = true;
    // Dividing by the floor makes the goal depend less on the machine's speed: 60 ms over a floor
    // of 25 ms is 2.4 and met, 80 ms is 3.2 and missed.
    met &= report(
        "reading and checking 1,500 policies / unpack-and-parse", reading / floor, 3.0, "x");
    // Using &= rather than && means a missed goal does not stop the later ones from being printed.
    met &= report("reading and checking 1,500 policies", reading, 1000.0, "ms");
    met &= report("export of 3,000 contracts to .xlsx", exporting, 1000.0, "ms");
    // Status 1 stands for a missed goal or a failed export, 2 for a sample that could not be
    // opened.
    return met ? 0 : 1;
}
