// Writes the demo book's sample spreadsheet: 1,500 policies of about 900 clients the way an
// agent's own table holds them, mess included: sums typed with spaces, commas and the rouble
// sign beside plain numbers, dates in three spellings (dd.mm.yyyy, yyyy-mm-dd, real dates),
// phones written four ways, insurers spelled loosely or unknown to the service, a few rows
// repeated and two left empty. The same seed gives the same rows.
//
//   tezo-demo-sample FILE.xlsx

#include "dictionaries.h"
#include "sheetwriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

using demo::Dictionaries::options;

// Masculine forms ending in "ов", "ев" or "ин", because Sample::client() makes the feminine by
// adding "а". A surname that declines otherwise, such as one in "ский", would come out wrong for
// women.
const QStringList surnames{QStringLiteral("Иванов"), QStringLiteral("Смирнов"),
    QStringLiteral("Кузнецов"), QStringLiteral("Попов"), QStringLiteral("Васильев"),
    QStringLiteral("Петров"), QStringLiteral("Соколов"), QStringLiteral("Михайлов"),
    QStringLiteral("Новиков"), QStringLiteral("Фёдоров"), QStringLiteral("Морозов"),
    QStringLiteral("Волков"), QStringLiteral("Алексеев"), QStringLiteral("Лебедев"),
    QStringLiteral("Семёнов"), QStringLiteral("Егоров"), QStringLiteral("Павлов"),
    QStringLiteral("Козлов"), QStringLiteral("Степанов"), QStringLiteral("Николаев"),
    QStringLiteral("Орлов"), QStringLiteral("Андреев"), QStringLiteral("Макаров"),
    QStringLiteral("Никитин"), QStringLiteral("Захаров")};
const QStringList maleNames{QStringLiteral("Александр"), QStringLiteral("Дмитрий"),
    QStringLiteral("Максим"), QStringLiteral("Сергей"), QStringLiteral("Андрей"),
    QStringLiteral("Алексей"), QStringLiteral("Артём"), QStringLiteral("Илья"),
    QStringLiteral("Кирилл"), QStringLiteral("Михаил")};
const QStringList femaleNames{QStringLiteral("Анна"), QStringLiteral("Мария"),
    QStringLiteral("Елена"), QStringLiteral("Ольга"), QStringLiteral("Наталья"),
    QStringLiteral("Татьяна"), QStringLiteral("Ирина"), QStringLiteral("Светлана"),
    QStringLiteral("Юлия"), QStringLiteral("Екатерина")};
// Stems without their ending: client() adds "ич" for men and "на" for women, so "Сергеев" gives
// "Сергеевич" or "Сергеевна".
const QStringList patronymicStems{QStringLiteral("Александров"), QStringLiteral("Сергеев"),
    QStringLiteral("Владимиров"), QStringLiteral("Николаев"), QStringLiteral("Петров"),
    QStringLiteral("Иванов"), QStringLiteral("Андреев"), QStringLiteral("Михайлов")};
const QStringList makes{QStringLiteral("Лада Веста"), QStringLiteral("Лада Гранта"),
    QStringLiteral("Киа Рио"), QStringLiteral("Хендай Солярис"), QStringLiteral("Шкода Октавия"),
    QStringLiteral("Фольксваген Поло"), QStringLiteral("Рено Логан"),
    QStringLiteral("Тойота Камри")};
// The twelve Cyrillic letters that have a Latin look-alike, the only ones Russian number plates
// use.
const QString plateLetters = QStringLiteral("АВЕКМНОРСТУХ");

// A person as drawn once by Sample::client(). Rows of the same client share these values, while
// the spelling of the phone is chosen anew for each row.
struct Client {
    QString name;
    QString phone; // digits only: 7XXXXXXXXXX
    // Empty when the client has none; main() then leaves the cell blank.
    QString email;
};

// Draws clients and cell values from one seeded generator. Each method advances it, so adding,
// dropping or reordering a single draw changes everything generated afterwards.
class Sample
{
public:
    explicit Sample(quint32 seed)
        : m_random(seed)
    { }

    // Uniform over 0 to bound - 1; the bound must be positive.
    int below(int bound) { return int(m_random.bounded(bound)); }
    // below(100) gives 0 to 99, so chance(40) is true for 0 to 39, which is 40 values of 100.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty. The result refers into the list, so it is valid only as long as
    // the list lives unchanged.
    template<typename T> const T &pick(const QList<T> &list)
    {
        return list.at(below(int(list.size())));
    }

    Client client()
    {
        // Drawn first because surname ending, given name and patronymic must all agree with it.
        const bool female = chance(50);
        QString surname = pick(surnames);
        if (female) surname += QChar(u'а');
        const QString given = female ? pick(femaleNames) : pick(maleNames);
        const QString patronymic
            = pick(patronymicStems) + (female ? QStringLiteral("на") : QStringLiteral("ич"));
        // "79" and nine random digits make the eleven digits that phone() later cuts up by
        // position.
        QString phone = QStringLiteral("79");
        for (int i = 0; i < 9; ++i)
            phone += QChar(u'0' + below(10));
        // The address reuses the last six digits of the phone: 79161234567 gives "client234567"
        // before the at sign.
        const QString email
            = chance(40) ? QStringLiteral("client%1@example.ru").arg(phone.right(6)) : QString();
        return {surname + QLatin1Char(' ') + given + QLatin1Char(' ') + patronymic, phone, email};
    }

    // The phone as agents type it: +7 916 123-45-67, 89161234567, 8 (916) 123-45-67, or a
    // number cell.
    SheetCell phone(const QString &digits)
    {
        // Drops the leading 7, which each text form replaces with its own prefix. 79161234567
        // leaves 9161234567, cut into 916, 123, 45 and 67.
        const QString rest = digits.mid(1);
        switch (below(4)) {
        case 0:
            return SheetCell::fromText(
                QStringLiteral("+7 %1 %2-%3-%4")
                    .arg(rest.left(3), rest.mid(3, 3), rest.mid(6, 2), rest.mid(8)));
        case 1:
            return SheetCell::fromText(QLatin1Char('8') + rest);
        case 2:
            return SheetCell::fromText(
                QStringLiteral("8 (%1) %2-%3-%4")
                    .arg(rest.left(3), rest.mid(3, 3), rest.mid(6, 2), rest.mid(8)));
        default:
            // Eleven digits fit a double exactly, so the number cell loses nothing.
            return SheetCell::fromNumber(digits.toDouble(), digits);
        }
    }

    // A date in one of three spellings.
    SheetCell date(const QDate &day)
    {
        // The spelling is drawn per call, so the start and end dates of one row may be written
        // differently.
        switch (below(3)) {
        case 0:
            return SheetCell::fromText(day.toString(QStringLiteral("dd.MM.yyyy")));
        case 1:
            return SheetCell::fromText(day.toString(Qt::ISODate));
        default:
            return SheetCell::fromDate(excelSerial(day));
        }
    }

    // A sum typed as "12 500,50", "12500.5", "12 500 ₽" or as a number.
    SheetCell sum(double amount)
    {
        // The amount must be non-negative and in whole kopecks: roubles are cut off by the cast
        // while kopecks come from the rounded text, and the two agree only then.
        const QString plain = QString::number(amount, 'f', 2);
        QString grouped = QString::number(qint64(amount));
        // Works from the right, so a space put in does not shift the places still to come:
        // "1234567" becomes "1234 567", then "1 234 567". Three digits or fewer stay as they are.
        for (qsizetype i = grouped.size() - 3; i > 0; i -= 3)
            grouped.insert(i, QLatin1Char(' '));
        const QString kopecks = plain.right(2);
        switch (below(4)) {
        case 0:
            return SheetCell::fromText(grouped + QLatin1Char(',') + kopecks);
        case 1:
            // Twelve significant digits without trailing zeros: 12500.50 is written "12500.5".
            return SheetCell::fromText(QString::number(amount, 'g', 12));
        case 2:
            // This form shows whole roubles only, so 12500.50 becomes "12 500 ₽".
            return SheetCell::fromText(grouped + QStringLiteral(" ₽"));
        default:
            return SheetCell::fromNumber(amount, QString::number(amount, 'g', 12));
        }
    }

    // The insurer: the service's name, the same in other case and spacing, without its "СК",
    // or one the service does not know.
    SheetCell insurer()
    {
        // The name is drawn even when the unknown insurer is used in the end, so that branch also
        // consumes this draw.
        const QString name = pick(options(demo::Dictionaries::kCompany)).name;
        const int way = below(100);
        // The bounds are cumulative: 70% exact, 12% lower case with leading spaces, 15% shortened
        // and 3% unknown to the service.
        if (way < 70) return SheetCell::fromText(name);
        if (way < 82) return SheetCell::fromText(QStringLiteral("  ") + name.toLower());
        // mid(3) cuts three characters, the length of "СК ", without looking at them; a dictionary
        // name with another beginning would lose part of itself.
        if (way < 97) return SheetCell::fromText(name.mid(3).remove(u'«').remove(u'»'));
        return SheetCell::fromText(chance(50) ? QStringLiteral("СК «Дальний берег»")
                                              : QStringLiteral("Страховой дом «Полярная звезда»"));
    }

    QString plate()
    {
        // One letter, three digits, two letters and 66 or 196 at the end, for example "А123ВС66".
        // Separate statements keep the draws in a fixed order.
        QString plate;
        plate += plateLetters.at(below(int(plateLetters.size())));
        for (int i = 0; i < 3; ++i)
            plate += QChar(u'0' + below(10));
        plate += plateLetters.at(below(int(plateLetters.size())));
        plate += plateLetters.at(below(int(plateLetters.size())));
        return plate + QString::number(below(2) == 0 ? 66 : 196);
    }

private:
    QRandomGenerator m_random;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTextStream err(stderr);
    // The argument list includes the program's own name, so two entries mean exactly one file
    // path. Wrong usage exits with 2, a failed write with 1.
    if (application.arguments().size() != 2) {
        err << "usage: tezo-demo-sample FILE.xlsx\n";
        return 2;
    }
    // The order here must match the order in which the loop below fills a row: fifteen headers,
    // fifteen cells.
    const QList<SheetColumn> columns{{QStringLiteral("№"), false}, {QStringLiteral("ФИО"), false},
        {QStringLiteral("Тел."), false}, {QStringLiteral("E-mail"), false},
        {QStringLiteral("Вид страхования"), false}, {QStringLiteral("Тип договора"), false},
        {QStringLiteral("Страховая"), false}, {QStringLiteral("№ полиса"), false},
        {QStringLiteral("Дата начала"), false}, {QStringLiteral("Окончание"), false},
        {QStringLiteral("Срок"), false}, {QStringLiteral("Премия"), true},
        {QStringLiteral("КВ, %"), false}, {QStringLiteral("Автомобиль"), false},
        {QStringLiteral("Госномер"), false}};

    // All 900 clients are drawn before the first row, so changing their number also changes every
    // random value in the rows.
    Sample sample(20261216);
    QList<Client> clients;
    for (int i = 0; i < 900; ++i)
        clients.append(sample.client());
    // The first client holds three policies, as in any agent's book.
    const QList<int> firstClientRows{0, 1, 2};

    // A fixed day instead of the current one, since otherwise the dates would depend on when the
    // tool runs.
    const QDate today(2026, 12, 16);
    QList<QList<SheetCell>> rows;
    for (int i = 0; i < 1500; ++i) {
        // Rows 0 to 2 go to the first client, rows 3 to 899 to the client of the same index, and
        // the last 600 to random ones. Clients 1 and 2 therefore get a policy only if drawn there.
        const Client &client = firstClientRows.contains(i) ? clients.first()
            : i < 900                                      ? clients.at(i)
                                                           : sample.pick(clients);
        // The first client's three policies take the first three dictionary entries in order, so
        // the dictionary needs at least three.
        const auto &kind = i < 3 ? options(demo::Dictionaries::kInsurance).at(i)
                                 : sample.pick(options(demo::Dictionaries::kInsurance));
        // Relies on the numbering of the dictionary: ids up to and including Dsago count as
        // vehicle insurance, and only these rows get a make and a plate.
        const bool vehicle = kind.id <= demo::Dictionaries::Dsago;
        // Goes back 0 to 359 days, so the earliest start is 2025-12-22. With a one-year term that
        // policy ends on 2026-12-21, and none has expired by the fixed day.
        const QDate begin = today.addDays(-sample.below(360));
        // Drawn in kopecks, giving 1500.00 to 61499.99 with at most two decimals, as sum() needs.
        const double premium = 1500 + sample.below(6000000) / 100.0;
        // Braces evaluate their items left to right, which keeps the order of the draws fixed.
        // Policy numbers step by 7 and are padded to seven digits: "ТЗ-0100000", "ТЗ-0100007", up
        // to "ТЗ-0110493", so each pass has its own.
        QList<SheetCell> row{SheetCell::fromNumber(i + 1, QString::number(i + 1)),
            SheetCell::fromText(client.name), sample.phone(client.phone),
            client.email.isEmpty() ? SheetCell() : SheetCell::fromText(client.email),
            SheetCell::fromText(kind.name),
            SheetCell::fromText(sample.pick(options(demo::Dictionaries::kContract)).name),
            sample.insurer(),
            SheetCell::fromText(
                QStringLiteral("ТЗ-%1").arg(100000 + i * 7, 7, 10, QLatin1Char('0'))),
            sample.date(begin)};
        // An end date, or only a term the end is reckoned from.
        if (sample.chance(80)) {
            // The last day is the one before the anniversary: a start on 2026-03-01 ends on
            // 2027-02-28. The blank cell holds the place of the term column.
            row << sample.date(begin.addYears(1).addDays(-1)) << SheetCell();
        } else {
            row << SheetCell() << SheetCell::fromText(QStringLiteral("12 мес."));
        }
        // The percentage is text with a decimal comma, from "5" to "24,5". Rows without a vehicle
        // get blank cells and make no draws for them.
        row << sample.sum(premium)
            << SheetCell::fromText(
                   QString::number(5 + sample.below(20))
                       .append(sample.chance(50) ? QStringLiteral(",5") : QString()))
            << (vehicle ? SheetCell::fromText(sample.pick(makes)) : SheetCell())
            << (vehicle ? SheetCell::fromText(sample.plate()) : SheetCell());
        // Copies follow the rows with i = 150, 450, 750, 1050 and 1350 and keep their number, so
        // the first column counts policies, not sheet rows. With the two empty rows the sheet gets
        // 1507.
        rows.append(row);
        // A few rows twice, as copied by hand; two empty rows in the middle.
        if (i % 300 == 150) rows.append(row);
        // One empty row comes after each of these two policies, so a filled row stands between
        // them.
        if (i == 700 || i == 701) rows.append(QList<SheetCell>());
    }
    // An empty string means success; otherwise it is the text to show.
    const QString failure
        = writeXlsx(application.arguments().at(1), QStringLiteral("Полисы"), columns, rows);
    if (!failure.isEmpty()) {
        err << failure << '\n';
        return 1;
    }
    return 0;
}
