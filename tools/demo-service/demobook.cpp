/*
 * Fills a user's account with a sample insurance agent's book: clients, vehicles, contracts,
 * planner tasks and messages. ensureSeeded() looks for the user's row in demo_books and, if there
 * is none, runs a BookWriter inside one transaction and adds that row last. BookWriter first
 * generates everything in memory, where records refer to each other by list index, then inserts
 * the lists and swaps the indexes for database ids. The random choices come from one Generator
 * with a fixed seed, and dates are counted from the `now` passed in. The order of the generating
 * steps and of the inserts matters, because later ones read what earlier ones left behind.
 */
#include "demobook.h"

#include "database.h"
#include "dictionaries.h"
#include "recordschema.h"
#include "recordstore.h"
#include "serviceclock.h"

#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace demo {

using namespace RecordSchema;

namespace DemoBook {

namespace {

// Fixed, so the same size and the same `now` draw the same number stream on each run. An added,
// removed or moved draw shifts everything generated after it.
constexpr quint32 kSeed = 20240314;

// ---------------------------------------------------------------------------
// Name material

const QStringList &surnames()
{
    // Masculine forms only; feminine() derives the other form from the ending. A new entry must
    // end in a way feminine() knows, or be a surname that does not change by gender.
    static const QStringList list = {
        QStringLiteral("Иванов"),
        QStringLiteral("Смирнов"),
        QStringLiteral("Кузнецов"),
        QStringLiteral("Попов"),
        QStringLiteral("Васильев"),
        QStringLiteral("Петров"),
        QStringLiteral("Соколов"),
        QStringLiteral("Михайлов"),
        QStringLiteral("Новиков"),
        QStringLiteral("Фёдоров"),
        QStringLiteral("Морозов"),
        QStringLiteral("Волков"),
        QStringLiteral("Алексеев"),
        QStringLiteral("Лебедев"),
        QStringLiteral("Семёнов"),
        QStringLiteral("Егоров"),
        QStringLiteral("Павлов"),
        QStringLiteral("Козлов"),
        QStringLiteral("Степанов"),
        QStringLiteral("Николаев"),
        QStringLiteral("Орлов"),
        QStringLiteral("Андреев"),
        QStringLiteral("Макаров"),
        QStringLiteral("Никитин"),
        QStringLiteral("Захаров"),
        QStringLiteral("Зайцев"),
        QStringLiteral("Соловьёв"),
        QStringLiteral("Борисов"),
        QStringLiteral("Яковлев"),
        QStringLiteral("Григорьев"),
        QStringLiteral("Романов"),
        QStringLiteral("Воробьёв"),
        QStringLiteral("Сергеев"),
        QStringLiteral("Кузьмин"),
        QStringLiteral("Фролов"),
        QStringLiteral("Александров"),
        QStringLiteral("Дмитриев"),
        QStringLiteral("Королёв"),
        QStringLiteral("Гусев"),
        QStringLiteral("Киселёв"),
        QStringLiteral("Ильин"),
        QStringLiteral("Максимов"),
        QStringLiteral("Поляков"),
        QStringLiteral("Сорокин"),
        QStringLiteral("Виноградов"),
        QStringLiteral("Ковалёв"),
        QStringLiteral("Белов"),
        QStringLiteral("Медведев"),
        QStringLiteral("Антонов"),
        QStringLiteral("Тарасов"),
        QStringLiteral("Жуков"),
        QStringLiteral("Баранов"),
        QStringLiteral("Филиппов"),
        QStringLiteral("Комаров"),
        QStringLiteral("Давыдов"),
        QStringLiteral("Беляев"),
        QStringLiteral("Герасимов"),
        QStringLiteral("Богданов"),
        QStringLiteral("Осипов"),
        QStringLiteral("Сидоров"),
        QStringLiteral("Матвеев"),
        QStringLiteral("Титов"),
        QStringLiteral("Марков"),
        QStringLiteral("Миронов"),
        QStringLiteral("Крылов"),
        QStringLiteral("Куликов"),
        QStringLiteral("Карпов"),
        QStringLiteral("Власов"),
        QStringLiteral("Мельников"),
        QStringLiteral("Денисов"),
        QStringLiteral("Гаврилов"),
        QStringLiteral("Тихонов"),
        QStringLiteral("Казаков"),
        QStringLiteral("Афанасьев"),
        QStringLiteral("Данилов"),
        QStringLiteral("Савельев"),
        QStringLiteral("Тимофеев"),
        QStringLiteral("Фомин"),
        QStringLiteral("Чернов"),
        QStringLiteral("Абрамов"),
        QStringLiteral("Мартынов"),
        QStringLiteral("Щербаков"),
        QStringLiteral("Назаров"),
        QStringLiteral("Калинин"),
        QStringLiteral("Исаев"),
        QStringLiteral("Чернышёв"),
        QStringLiteral("Быков"),
        QStringLiteral("Маслов"),
        QStringLiteral("Родионов"),
        QStringLiteral("Коновалов"),
        QStringLiteral("Воронин"),
        QStringLiteral("Климов"),
        QStringLiteral("Пономарёв"),
        QStringLiteral("Голубев"),
        QStringLiteral("Журавлёв"),
        QStringLiteral("Ёлкин"),
        QStringLiteral("Покровский"),
        QStringLiteral("Никольский"),
        QStringLiteral("Кравченко"),
        QStringLiteral("Бондаренко"),
        QStringLiteral("Ткаченко"),
        QStringLiteral("Гарипов"),
        QStringLiteral("Хабибуллин"),
        QStringLiteral("Сафин"),
        QStringLiteral("Шарипов"),
    };
    return list;
}

// Turns a masculine surname into its feminine form by looking only at the ending: "Покровский"
// gives "Покровская", "Иванов" gives "Иванова", and "Кравченко" matches no rule and comes back
// unchanged.
QString feminine(const QString &surname)
{
    // Adjective-like surnames swap their last two letters, so they cannot go through the suffix
    // loop, which only appends.
    if (surname.endsWith(QStringLiteral("ский")) || surname.endsWith(QStringLiteral("цкий")))
        return surname.chopped(2) + QStringLiteral("ая");
    // Both "ев" and "ёв" are needed, because "е" and "ё" are different characters to endsWith().
    static const QStringList suffixes = {QStringLiteral("ов"), QStringLiteral("ев"),
        QStringLiteral("ёв"), QStringLiteral("ин"), QStringLiteral("ын")};
    // At most one suffix can match, since the last two letters decide, so the order of the list
    // does not matter.
    for (const QString &suffix : suffixes) {
        if (surname.endsWith(suffix)) return surname + QStringLiteral("а");
    }
    return surname; // Кравченко, Гарипов-type forms handled above
}

const QStringList &maleNames()
{
    // Entries must not be empty: the first letter becomes the initial in shortName and,
    // transliterated, part of the e-mail address.
    static const QStringList list = {
        QStringLiteral("Александр"),
        QStringLiteral("Алексей"),
        QStringLiteral("Андрей"),
        QStringLiteral("Антон"),
        QStringLiteral("Артём"),
        QStringLiteral("Борис"),
        QStringLiteral("Вадим"),
        QStringLiteral("Валерий"),
        QStringLiteral("Василий"),
        QStringLiteral("Виктор"),
        QStringLiteral("Виталий"),
        QStringLiteral("Владимир"),
        QStringLiteral("Вячеслав"),
        QStringLiteral("Геннадий"),
        QStringLiteral("Григорий"),
        QStringLiteral("Денис"),
        QStringLiteral("Дмитрий"),
        QStringLiteral("Евгений"),
        QStringLiteral("Егор"),
        QStringLiteral("Иван"),
        QStringLiteral("Игорь"),
        QStringLiteral("Илья"),
        QStringLiteral("Кирилл"),
        QStringLiteral("Константин"),
        QStringLiteral("Леонид"),
        QStringLiteral("Максим"),
        QStringLiteral("Михаил"),
        QStringLiteral("Никита"),
        QStringLiteral("Николай"),
        QStringLiteral("Олег"),
        QStringLiteral("Павел"),
        QStringLiteral("Пётр"),
        QStringLiteral("Роман"),
        QStringLiteral("Руслан"),
        QStringLiteral("Сергей"),
        QStringLiteral("Станислав"),
        QStringLiteral("Степан"),
        QStringLiteral("Тимур"),
        QStringLiteral("Фёдор"),
        QStringLiteral("Юрий"),
        QStringLiteral("Ярослав"),
    };
    return list;
}

const QStringList &femaleNames()
{
    // Kept as a separate list because, unlike surnames, these names are not derived from the
    // masculine ones.
    static const QStringList list = {
        QStringLiteral("Александра"),
        QStringLiteral("Алёна"),
        QStringLiteral("Алина"),
        QStringLiteral("Анастасия"),
        QStringLiteral("Анна"),
        QStringLiteral("Валентина"),
        QStringLiteral("Валерия"),
        QStringLiteral("Вера"),
        QStringLiteral("Виктория"),
        QStringLiteral("Галина"),
        QStringLiteral("Дарья"),
        QStringLiteral("Евгения"),
        QStringLiteral("Екатерина"),
        QStringLiteral("Елена"),
        QStringLiteral("Елизавета"),
        QStringLiteral("Жанна"),
        QStringLiteral("Инна"),
        QStringLiteral("Ирина"),
        QStringLiteral("Кристина"),
        QStringLiteral("Ксения"),
        QStringLiteral("Лариса"),
        QStringLiteral("Любовь"),
        QStringLiteral("Людмила"),
        QStringLiteral("Марина"),
        QStringLiteral("Мария"),
        QStringLiteral("Надежда"),
        QStringLiteral("Наталья"),
        QStringLiteral("Нина"),
        QStringLiteral("Оксана"),
        QStringLiteral("Ольга"),
        QStringLiteral("Полина"),
        QStringLiteral("Светлана"),
        QStringLiteral("Софья"),
        QStringLiteral("Татьяна"),
        QStringLiteral("Юлия"),
        QStringLiteral("Яна"),
    };
    return list;
}

// Patronymics as (male, female) forms.
const QList<QPair<QString, QString>> &patronymics()
{
    // Both forms sit in one pair, so a single draw serves either gender and the number stream
    // advances equally in both cases.
    static const QList<QPair<QString, QString>> list = {
        {QStringLiteral("Александрович"), QStringLiteral("Александровна")},
        {QStringLiteral("Алексеевич"), QStringLiteral("Алексеевна")},
        {QStringLiteral("Андреевич"), QStringLiteral("Андреевна")},
        {QStringLiteral("Анатольевич"), QStringLiteral("Анатольевна")},
        {QStringLiteral("Борисович"), QStringLiteral("Борисовна")},
        {QStringLiteral("Васильевич"), QStringLiteral("Васильевна")},
        {QStringLiteral("Викторович"), QStringLiteral("Викторовна")},
        {QStringLiteral("Владимирович"), QStringLiteral("Владимировна")},
        {QStringLiteral("Геннадьевич"), QStringLiteral("Геннадьевна")},
        {QStringLiteral("Дмитриевич"), QStringLiteral("Дмитриевна")},
        {QStringLiteral("Евгеньевич"), QStringLiteral("Евгеньевна")},
        {QStringLiteral("Иванович"), QStringLiteral("Ивановна")},
        {QStringLiteral("Игоревич"), QStringLiteral("Игоревна")},
        {QStringLiteral("Константинович"), QStringLiteral("Константиновна")},
        {QStringLiteral("Михайлович"), QStringLiteral("Михайловна")},
        {QStringLiteral("Николаевич"), QStringLiteral("Николаевна")},
        {QStringLiteral("Олегович"), QStringLiteral("Олеговна")},
        {QStringLiteral("Павлович"), QStringLiteral("Павловна")},
        {QStringLiteral("Петрович"), QStringLiteral("Петровна")},
        {QStringLiteral("Сергеевич"), QStringLiteral("Сергеевна")},
        {QStringLiteral("Юрьевич"), QStringLiteral("Юрьевна")},
        {QStringLiteral("Валерьевич"), QStringLiteral("Валерьевна")},
        {QStringLiteral("Романович"), QStringLiteral("Романовна")},
        {QStringLiteral("Фёдорович"), QStringLiteral("Фёдоровна")},
    };
    return list;
}

const QStringList &organisations()
{
    // Organisation clients draw from this short list independently, so a name can turn up more
    // than once; makeClients() appends the city to some of them.
    static const QStringList list = {
        QStringLiteral("ООО «Уралтехснаб»"),
        QStringLiteral("ООО «СтройМонтаж-96»"),
        QStringLiteral("ООО «Камень и лес»"),
        QStringLiteral("ООО «ТрансЛогистик-Урал»"),
        QStringLiteral("ООО «АгроРесурс»"),
        QStringLiteral("ООО «Вектор-Сервис»"),
        QStringLiteral("ООО «ПромКомплект»"),
        QStringLiteral("ООО «Автопарк Восток»"),
        QStringLiteral("ООО «ТеплоМаркет»"),
        QStringLiteral("ООО «Чистый город»"),
        QStringLiteral("ООО «Горизонт-Строй»"),
        QStringLiteral("ООО «Исеть-Авто»"),
        QStringLiteral("АО «Заречный хлеб»"),
        QStringLiteral("ООО «Новые окна»"),
    };
    return list;
}

// A place where clients live. It ties the address to the plates, because a client's vehicles take
// their region code from the same city.
struct City {
    QString name;
    // Must hold at least one code, since makeClients() draws from it without checking.
    QStringList regions; // vehicle registration codes
    // Relative share of clients. The total is summed at run time, so a city can be added without
    // rebalancing the others.
    int weight;
};

const QList<City> &cities()
{
    // The weights add up to 100 at present, so each one reads as a percentage. The list is static
    // and constant, which lets makeClients() keep a pointer to an element.
    static const QList<City> list = {
        {QStringLiteral("Екатеринбург"),
            {QStringLiteral("96"), QStringLiteral("196"), QStringLiteral("66")}, 40},
        {QStringLiteral("Нижний Тагил"), {QStringLiteral("96"), QStringLiteral("66")}, 7},
        {QStringLiteral("Каменск-Уральский"), {QStringLiteral("96"), QStringLiteral("66")}, 5},
        {QStringLiteral("Первоуральск"), {QStringLiteral("96"), QStringLiteral("196")}, 5},
        {QStringLiteral("Верхняя Пышма"), {QStringLiteral("196")}, 4},
        {QStringLiteral("Берёзовский"), {QStringLiteral("196")}, 3},
        {QStringLiteral("Пермь"), {QStringLiteral("59"), QStringLiteral("159")}, 12},
        {QStringLiteral("Челябинск"), {QStringLiteral("74"), QStringLiteral("174")}, 12},
        {QStringLiteral("Тюмень"), {QStringLiteral("72")}, 7},
        {QStringLiteral("Курган"), {QStringLiteral("45")}, 5},
    };
    return list;
}

const QStringList &streets()
{
    // Shared by all cities: any street can be combined with any city, so the addresses are
    // plausible in form only.
    static const QStringList list = {
        QStringLiteral("ул. Ленина"),
        QStringLiteral("ул. Мира"),
        QStringLiteral("ул. Малышева"),
        QStringLiteral("ул. Луначарского"),
        QStringLiteral("ул. Гагарина"),
        QStringLiteral("ул. Победы"),
        QStringLiteral("ул. Советская"),
        QStringLiteral("ул. Красноармейская"),
        QStringLiteral("ул. Куйбышева"),
        QStringLiteral("ул. 8 Марта"),
        QStringLiteral("ул. Белинского"),
        QStringLiteral("ул. Кирова"),
        QStringLiteral("ул. Пушкина"),
        QStringLiteral("ул. Чкалова"),
        QStringLiteral("ул. Садовая"),
        QStringLiteral("ул. Заводская"),
        QStringLiteral("ул. Молодёжная"),
        QStringLiteral("ул. Строителей"),
        QStringLiteral("пр. Космонавтов"),
        QStringLiteral("пр. Ленина"),
    };
    return list;
}

// Makes the Latin local part of an e-mail address. Input is lowercased first, so the table needs
// lowercase letters only; "Щербаков" becomes "scherbakov".
QString transliterate(const QString &text)
{
    // Built once by the lambda on the first call. `from` and `to` run in parallel with 33 entries
    // each, so a letter added to one needs its counterpart at the same position in the other.
    static const QHash<QChar, QString> table = [] {
        const QString from = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
        const QStringList to = {
            QStringLiteral("a"),
            QStringLiteral("b"),
            QStringLiteral("v"),
            QStringLiteral("g"),
            QStringLiteral("d"),
            QStringLiteral("e"),
            QStringLiteral("e"),
            QStringLiteral("zh"),
            QStringLiteral("z"),
            QStringLiteral("i"),
            QStringLiteral("y"),
            QStringLiteral("k"),
            QStringLiteral("l"),
            QStringLiteral("m"),
            QStringLiteral("n"),
            QStringLiteral("o"),
            QStringLiteral("p"),
            QStringLiteral("r"),
            QStringLiteral("s"),
            QStringLiteral("t"),
            QStringLiteral("u"),
            QStringLiteral("f"),
            QStringLiteral("kh"),
            QStringLiteral("ts"),
            QStringLiteral("ch"),
            QStringLiteral("sh"),
            QStringLiteral("sch"),
            QString(),
            QStringLiteral("y"),
            QString(),
            QStringLiteral("e"),
            QStringLiteral("yu"),
            QStringLiteral("ya"),
        };
        QHash<QChar, QString> map;
        // The loop is bounded by `from` alone, so a shorter `to` would be read past its end.
        for (qsizetype i = 0; i < from.size(); ++i)
            map.insert(from.at(i), to.at(i));
        return map;
    }();
    // The hard and soft signs are in the table with no Latin counterpart and so vanish. A
    // character missing from the table is kept if it is an ASCII letter or digit; the rest, such
    // as spaces and hyphens, are dropped.
    QString result;
    for (const QChar c : text.toLower())
        result
            += table.value(c, c.isLetterOrNumber() && c.unicode() < 128 ? QString(c) : QString());
    return result;
}

// ---------------------------------------------------------------------------
// Vehicles and insurance material

struct Model {
    QString mark;
    QString model;
    // Both power bounds are inclusive; equal bounds mean the model comes with one power only.
    int powerMin;
    int powerMax;
    // Earliest year of manufacture that may be drawn, so that a vehicle is not older than its
    // model.
    int firstYear;
};

const QList<Model> &models()
{
    // makeVehicles() holds a reference to an element while it fills in a vehicle; that works
    // because the list is never rebuilt.
    static const QList<Model> list = {
        {QStringLiteral("Lada"), QStringLiteral("Vesta"), 106, 122, 2015},
        {QStringLiteral("Lada"), QStringLiteral("Granta"), 87, 106, 2011},
        {QStringLiteral("Lada"), QStringLiteral("Niva Travel"), 80, 80, 2021},
        {QStringLiteral("Lada"), QStringLiteral("Largus"), 90, 106, 2012},
        {QStringLiteral("Lada"), QStringLiteral("XRAY"), 106, 122, 2016},
        {QStringLiteral("УАЗ"), QStringLiteral("Патриот"), 135, 150, 2008},
        {QStringLiteral("ГАЗ"), QStringLiteral("ГАЗель Next"), 120, 150, 2013},
        {QStringLiteral("Kia"), QStringLiteral("Rio"), 100, 123, 2011},
        {QStringLiteral("Kia"), QStringLiteral("Sportage"), 150, 184, 2010},
        {QStringLiteral("Kia"), QStringLiteral("K5"), 150, 194, 2020},
        {QStringLiteral("Hyundai"), QStringLiteral("Solaris"), 100, 123, 2011},
        {QStringLiteral("Hyundai"), QStringLiteral("Creta"), 121, 149, 2016},
        {QStringLiteral("Hyundai"), QStringLiteral("Tucson"), 150, 185, 2015},
        {QStringLiteral("Toyota"), QStringLiteral("Camry"), 150, 249, 2011},
        {QStringLiteral("Toyota"), QStringLiteral("RAV4"), 146, 199, 2013},
        {QStringLiteral("Toyota"), QStringLiteral("Land Cruiser Prado"), 163, 249, 2010},
        {QStringLiteral("Volkswagen"), QStringLiteral("Polo"), 90, 125, 2010},
        {QStringLiteral("Volkswagen"), QStringLiteral("Tiguan"), 150, 220, 2011},
        {QStringLiteral("Skoda"), QStringLiteral("Octavia"), 110, 180, 2013},
        {QStringLiteral("Skoda"), QStringLiteral("Rapid"), 90, 125, 2014},
        {QStringLiteral("Renault"), QStringLiteral("Logan"), 82, 113, 2010},
        {QStringLiteral("Renault"), QStringLiteral("Duster"), 109, 143, 2012},
        {QStringLiteral("Nissan"), QStringLiteral("Qashqai"), 115, 144, 2014},
        {QStringLiteral("Nissan"), QStringLiteral("X-Trail"), 144, 171, 2014},
        {QStringLiteral("Mitsubishi"), QStringLiteral("Outlander"), 146, 230, 2012},
        {QStringLiteral("Mazda"), QStringLiteral("CX-5"), 150, 194, 2012},
        {QStringLiteral("BMW"), QStringLiteral("X5"), 249, 340, 2013},
        {QStringLiteral("Mercedes-Benz"), QStringLiteral("E-Класс"), 184, 299, 2013},
        {QStringLiteral("Ford"), QStringLiteral("Focus"), 105, 150, 2011},
        {QStringLiteral("Chevrolet"), QStringLiteral("Niva"), 80, 80, 2009},
        {QStringLiteral("Haval"), QStringLiteral("Jolion"), 143, 150, 2021},
        {QStringLiteral("Haval"), QStringLiteral("F7"), 150, 190, 2019},
        {QStringLiteral("Chery"), QStringLiteral("Tiggo 7 Pro"), 147, 147, 2020},
        {QStringLiteral("Geely"), QStringLiteral("Coolray"), 150, 150, 2020},
        {QStringLiteral("Geely"), QStringLiteral("Monjaro"), 238, 238, 2022},
    };
    return list;
}

// Describes one kind of insurance for the generator: how often it is sold, the range of its
// premium and commission, and how its policy numbers begin.
struct InsuranceProfile {
    int insurance;
    // Share relative to the other profiles that are allowed for the client, not an absolute
    // percentage; see pickInsurance().
    int weight;
    double amountMin;
    double amountMax;
    // Commission as a percentage of the amount; makeContracts() rounds the drawn value to half a
    // point.
    double percentMin;
    double percentMax;
    // Start of the policy number. Not used for Dictionaries::Osago, whose numbers begin with a
    // series drawn in policyNumber().
    QString prefix;
};

const QList<InsuranceProfile> &insuranceProfiles()
{
    // The weights add up to 100, of which the three vehicle kinds take 68. The first column must
    // match the ids of the insurance dictionary, because it is stored in the contract and looked
    // up again for the message text.
    static const QList<InsuranceProfile> list = {
        {Dictionaries::Osago, 45, 5200, 24000, 5, 12, QString()},
        {Dictionaries::Kasko, 18, 38000, 190000, 10, 20, QStringLiteral("КСК")},
        {Dictionaries::Dsago, 5, 1500, 6000, 15, 25, QStringLiteral("ДСГ")},
        {4, 10, 2500, 16000, 20, 30, QStringLiteral("ИМ")},
        {5, 8, 9000, 42000, 10, 25, QStringLiteral("ИПТ")},
        {6, 4, 12000, 60000, 15, 30, QStringLiteral("ЖЗ")},
        {7, 4, 1500, 7000, 20, 35, QStringLiteral("НС")},
        {8, 2, 18000, 65000, 8, 15, QStringLiteral("ДМС")},
        {9, 3, 900, 6500, 20, 35, QStringLiteral("ВЗР")},
        {10, 1, 5000, 30000, 15, 25, QStringLiteral("ОТВ")},
    };
    return list;
}

// Marks the kinds that need a car. pickInsurance() and makeContracts() must agree on this, as the
// latter draws from the client's vehicle list for these kinds without checking that it has any.
bool isVehicleInsurance(int insurance)
{
    return insurance == Dictionaries::Osago || insurance == Dictionaries::Kasko
        || insurance == Dictionaries::Dsago;
}

// ---------------------------------------------------------------------------

class Generator
{
public:
    // An explicit seed makes the generator deterministic, unlike Qt's global generator.
    explicit Generator(quint32 seed)
        : m_random(seed)
    { }

    // Returns 0 to bound - 1. A bound of 1 or less gives 0 without consuming a number from the
    // stream, which also covers zero and negative bounds.
    int below(int bound) { return bound <= 1 ? 0 : static_cast<int>(m_random.bounded(bound)); }
    // Both ends are inclusive. If high is below low, the bound passed on is at most 0 and the
    // result is low.
    int between(int low, int high) { return low + below(high - low + 1); }
    // True for `percent` of the 100 equally likely values: chance(48) accepts 0 to 47. With 0 it
    // is never true, with 100 always.
    bool chance(int percent) { return below(100) < percent; }
    // The lower end can occur, while the generated factor stays below 1, so the upper end is
    // approached but not aimed at.
    double real(double low, double high) { return low + m_random.generateDouble() * (high - low); }
    // Returns a reference into the list, so the list must outlive its use. It must not be empty:
    // below(0) gives 0, and at(0) would then be out of range.
    template<typename T> const T &oneOf(const QList<T> &list)
    {
        return list.at(below(static_cast<int>(list.size())));
    }
    // Draws digit by digit and returns text, so leading zeros survive and the length is exactly
    // `count`.
    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + below(10));
        return text;
    }

private:
    // The single source of randomness for a book. Each draw advances it, so two calls with equal
    // arguments give different results.
    QRandomGenerator m_random;
};

// A generated client waiting to be inserted. `values` holds the columns; the other fields are kept
// so that later steps need not dig them out of the record again.
struct ClientSeed {
    Values values;
    QDateTime created;
    QString surname;
    QString shortName; // "Иванов И. П." or the organisation
    QString address; // for phrases
    // Drawn from the client's city and reused for all plates of this client.
    QString regionCode;
    bool female = false;
    bool organisation = false;
    // 0 until insertClients() stores the row id; the inserts that follow use it in place of the
    // client's index.
    qint64 id = 0;
    // Positions in m_vehicles as generated. They hold only until insertRecords() sorts that list,
    // so they must not be used during or after the inserts.
    QList<int> vehicles; // indexes into the vehicle list
};

// A generated vehicle. Title and plate are held apart from `values` because contracts copy them as
// plain text.
struct VehicleSeed {
    Values values;
    QDateTime created;
    // Index into m_clients, turned into a row id by insertRecords().
    int client = 0;
    QString title; // "Kia Rio"
    QString plate;
};

// A generated contract. Number, kind and end date are repeated outside `values` because the
// renewal notices quote them.
struct ContractSeed {
    Values values;
    QDateTime created;
    // Index into m_clients; insertContracts() writes the matching row id into client_id.
    int client = 0;
    QString numb;
    int insurance = 0;
    QDate end;
    // 0 until insertContracts() has run; insertMessages() links messages to contracts through it.
    qint64 id = 0;
};

// A generated planner task. It has no client field: the client's index travels in `values` under
// client_id until insertRecords() replaces it.
struct TaskSeed {
    Values values;
    QDateTime created;
};

// A generated message, held as plain fields because insertMessages() binds its columns by hand
// instead of going through RecordStore.
struct MessageSeed {
    int client = 0;
    // Index into m_contracts, or -1 when the message concerns no contract.
    int contract = -1;
    QString text;
    QDateTime created;
    QString direction;
    QString channel;
};

// Orders any seed type that has a `created` field from oldest to newest, so that rows are inserted
// in the order in which they claim to have been created.
template<typename T> void sortByCreated(QList<T> *list)
{
    // Stable on purpose: moments clamped to `now` are often equal, and such items then keep their
    // generated order instead of an unspecified one.
    std::stable_sort(
        list->begin(), list->end(), [](const T &a, const T &b) { return a.created < b.created; });
}

// Generates one book and writes it for one user. It opens no transaction itself, so the caller has
// to provide one if a failed insert is to leave no partial book.
class BookWriter
{
public:
    // Keeps a reference to the database, which must outlive the writer. `now` is taken once, so
    // all dates of the book relate to the same instant however long the run takes.
    BookWriter(Database &database, qint64 userId, Size size, const QDateTime &now)
        : m_database(database)
        , m_userId(userId)
        , m_counts(countsFor(size))
        , m_now(now)
        , m_today(now.date())
        , m_random(kSeed)
    { }

    // Returns false with the database's message in *error as soon as one insert fails. Meant to be
    // called once per writer, because the make methods append to the member lists.
    bool write(QString *error)
    {
        // Vehicles need clients to own them, contracts need both, and tasks and messages name
        // clients or contracts. Another order would draw from empty lists.
        makeClients();
        makeVehicles();
        makeContracts();
        makeTasks();
        makeMessages();
        // Clients go first because the other tables store their row ids, and contracts go before
        // messages for the same reason. The && chain stops at the first failure, so the error text
        // is not overwritten.
        return insertClients(error) && insertRecords(vehicles(), m_vehicles, error)
            && insertContracts(error) && insertRecords(planner(), m_tasks, error)
            && insertMessages(error);
    }

private:
    // Builds letter, three digits, two letters and the region code, for example "А123ВС96".
    // Uniqueness is not checked.
    QString plate(const QString &region)
    {
        // Twelve Cyrillic letters, all of which have a Latin lookalike; keep new ones Cyrillic, as
        // the two look the same but compare as different.
        static const QString letters = QStringLiteral("АВЕКМНОРСТУХ");
        const auto letter = [this] { return letters.at(m_random.below(int(letters.size()))); };
        QString number = m_random.digits(3);
        // The number part is never "000"; that one draw in a thousand becomes "001".
        if (number == QLatin1String("000")) number = QStringLiteral("001");
        return QString(letter()) + number + letter() + letter() + region;
    }

    // Random number in the form "+7 9XX XXX-XX-XX"; only the leading 9 is fixed.
    QString phone()
    {
        // One arg() call with four strings replaces all markers in a single pass, so inserted
        // digits cannot be mistaken for part of a marker.
        return QStringLiteral("+7 9%1 %2-%3-%4")
            .arg(m_random.digits(2), m_random.digits(3), m_random.digits(2), m_random.digits(2));
    }

    // Picks a quarter-hour slot on the given day. Both hours are inclusive, so a range of 9 to 18
    // ends at 18:45 and not at 18:00.
    QDateTime atHour(const QDate &day, int hourFrom, int hourTo)
    {
        return QDateTime(day, QTime(m_random.between(hourFrom, hourTo), m_random.below(4) * 15));
    }

    // Generates the clients in ascending order of creation. That order has to stay, because their
    // positions in m_clients serve as references and insertClients() does not sort.
    void makeClients()
    {
        // Three years in seconds, computed in 64 bits because `span * i` below exceeds 32 bits.
        const qint64 span = qint64(3) * 365 * 24 * 3600;
        const QDateTime start = m_now.addSecs(-span);
        int cityWeights = 0;
        for (const City &city : cities())
            cityWeights += city.weight;

        // The span is cut into equal slots, one per client, with a random offset inside each. With
        // 300 clients a slot is 315360 seconds, about 3.65 days; since the offset stays below the
        // slot length, client i + 1 is always later than client i.
        for (int i = 0; i < m_counts.clients; ++i) {
            ClientSeed client;
            // Spread over three years, in order of creation.
            client.created = start.addSecs(
                span * i / m_counts.clients + m_random.below(int(span / m_counts.clients)));
            if (client.created > m_now) client.created = m_now;

            // Weighted choice: the roll is reduced by each weight it passes. A roll of 45 is not
            // below 40, becomes 5, and is below 7, so the second city is taken.
            int pickCity = m_random.below(cityWeights);
            // Starting value only: the roll is below the sum of the weights, so the loop always
            // finds a city.
            const City *city = &cities().first();
            for (const City &candidate : cities()) {
                if (pickCity < candidate.weight) {
                    city = &candidate;
                    break;
                }
                pickCity -= candidate.weight;
            }
            // One code per client, chosen here and not per vehicle, so all vehicles of a client
            // share it.
            client.regionCode = m_random.oneOf(city->regions);
            client.address = QStringLiteral("г. %1, %2, д. %3")
                                 .arg(city->name, m_random.oneOf(streets()))
                                 .arg(m_random.between(1, 120));

            // Rolls 0 to 3 give type 2, an organisation (4%); 4 to 10 give type 3, whose name gets
            // the "ИП" prefix (7%); the remaining 89% are type 1.
            const int roll = m_random.below(100);
            int type = 1;
            if (roll < 4)
                type = 2;
            else if (roll < 11)
                type = 3;
            // Person data is drawn for organisations too, where it describes the contact person
            // and supplies the e-mail address.
            client.female = m_random.chance(48);
            const QString surname
                = client.female ? feminine(m_random.oneOf(surnames())) : m_random.oneOf(surnames());
            const QString first
                = client.female ? m_random.oneOf(femaleNames()) : m_random.oneOf(maleNames());
            const auto &patronymicPair = m_random.oneOf(patronymics());
            const QString patronymic = client.female ? patronymicPair.second : patronymicPair.first;
            client.surname = surname;

            // Starts from the schema's defaults so that columns not set below still have a value
            // to bind.
            Values values = defaults(clients());
            values.insert(QStringLiteral("type"), qlonglong(type));
            QString name;
            if (type == 2) {
                client.organisation = true;
                name = m_random.oneOf(organisations());
                if (m_random.chance(40)) name += QStringLiteral(" (%1)").arg(city->name);
                client.shortName = name;
                // For an organisation, name1 holds the contact person with a role; for a person it
                // holds first name and patronymic. Messages address the client by this field.
                values.insert(QStringLiteral("name1"),
                    QStringLiteral("%1 %2, %3")
                        .arg(first, patronymic,
                            m_random.chance(50) ? QStringLiteral("директор")
                                                : QStringLiteral("бухгалтер")));
                values.insert(QStringLiteral("appeal"), qlonglong(5));
                values.insert(QStringLiteral("address"),
                    client.address + QStringLiteral(", офис ")
                        + QString::number(m_random.between(1, 420)));
            } else {
                name = QStringLiteral("%1 %2 %3").arg(surname, first, patronymic);
                if (type == 3) name = QStringLiteral("ИП ") + name;
                // One-letter initials, as in "Иванов И. П."; the "ИП" prefix is left out here, so
                // task titles stay short.
                client.shortName
                    = QStringLiteral("%1 %2. %3.").arg(surname, first.left(1), patronymic.left(1));
                values.insert(QStringLiteral("name1"), first + QLatin1Char(' ') + patronymic);
                const bool warm = m_random.chance(20);
                // A fifth of the people get the alternative form: 3 instead of 1 for men, 4
                // instead of 2 for women. Organisations were given 5 above. makeMessages() looks
                // this number up in the kAppeal dictionary to open a renewal notice.
                values.insert(QStringLiteral("appeal"),
                    qlonglong(client.female ? (warm ? 4 : 2) : (warm ? 3 : 1)));
                values.insert(QStringLiteral("address"),
                    client.address + QStringLiteral(", кв. ")
                        + QString::number(m_random.between(1, 280)));
                if (m_random.chance(85)) {
                    // The day stops at 28 so that every month and year gives a valid date; a date
                    // such as 30 February would be invalid and format to no text.
                    const QDate birthday(m_today.year() - m_random.between(20, 75),
                        m_random.between(1, 12), m_random.between(1, 28));
                    values.insert(QStringLiteral("birthday"),
                        birthday.toString(QStringLiteral("yyyy-MM-dd")));
                }
            }
            values.insert(QStringLiteral("name"), name);
            values.insert(QStringLiteral("phone"), phone());
            if (m_random.chance(70)) {
                // Surname, dot, first letter of the transliterated first name and, half the time,
                // a number from 70 to 99. Only one Latin letter is kept even where the Cyrillic
                // initial maps to several, so "Ж" contributes "z".
                const QString local = transliterate(surname) + QLatin1Char('.')
                    + transliterate(first).left(1)
                    + (m_random.chance(50) ? QString::number(m_random.between(70, 99)) : QString());
                // Domains reserved for documentation, so the generated addresses do not belong to
                // real mailboxes.
                static const QStringList domains = {QStringLiteral("example.com"),
                    QStringLiteral("example.org"), QStringLiteral("example.net")};
                values.insert(
                    QStringLiteral("email"), local + QLatin1Char('@') + m_random.oneOf(domains));
            }
            if (m_random.chance(8)) {
                static const QList<QPair<int, int>> holidays = {
                    {2, 23},
                    {3, 8},
                    {5, 28},
                    {8, 12},
                    {10, 5},
                    {12, 22},
                    {7, 8},
                };
                // Pairs of month and day, placed in the current year. All of them exist in every
                // year, so the date is always valid.
                const auto &day = m_random.oneOf(holidays);
                values.insert(QStringLiteral("holiday"),
                    QDate(m_today.year(), day.first, day.second)
                        .toString(QStringLiteral("yyyy-MM-dd")));
            }
            if (m_random.chance(30)) {
                static const QStringList comments = {
                    QStringLiteral("Предпочитает звонки после 18:00"),
                    QStringLiteral("Постоянный клиент, пришёл по рекомендации"),
                    QStringLiteral("Скидка 10% на КАСКО по акции для постоянных клиентов"),
                    QStringLiteral("Есть второй автомобиль у супруги — предложить полис"),
                    QStringLiteral("Напоминать о пролонгации за месяц"),
                    QStringLiteral("Просит присылать документы на email"),
                    QStringLiteral("Интересовался страхованием квартиры"),
                    QStringLiteral("Оплачивает только картой"),
                    QStringLiteral("Не звонить в выходные"),
                };
                values.insert(QStringLiteral("comment"), m_random.oneOf(comments));
            }
            client.values = values;
            m_clients << client;
        }
    }

    // Gives each vehicle a random owner, so a client may end up with several vehicles or none.
    // makeContracts() relies on the resulting lists to decide who can buy vehicle insurance.
    void makeVehicles()
    {
        for (int i = 0; i < m_counts.vehicles; ++i) {
            VehicleSeed vehicle;
            vehicle.client = m_random.below(static_cast<int>(m_clients.size()));
            // A non-const reference, since the owner's vehicle list is extended below. It stays
            // valid because m_clients does not grow during this loop.
            ClientSeed &owner = m_clients[vehicle.client];
            const Model &model = m_random.oneOf(models());
            // At most 15 years old and not older than the model. If the clock is behind the
            // model's first year, between() returns that first year.
            const int year
                = m_random.between(std::max(model.firstYear, m_today.year() - 15), m_today.year());
            vehicle.title = model.mark + QLatin1Char(' ') + model.model;
            vehicle.plate = plate(owner.regionCode);

            Values values = defaults(vehicles());
            values.insert(QStringLiteral("mark"), model.mark);
            values.insert(QStringLiteral("model"), model.model);
            values.insert(QStringLiteral("year"), qlonglong(year));
            // Stored as a double although the drawn value is whole.
            values.insert(
                QStringLiteral("power"), double(m_random.between(model.powerMin, model.powerMax)));
            // Thresholds are tested from the top because each test has no upper limit. The shares
            // are 85% for purpose 1, 5% for 2, 4% for 4, and 2% each for 5, 3 and 8.
            const int roll = m_random.below(100);
            int purpose = 1;
            if (roll >= 98)
                purpose = 8;
            else if (roll >= 96)
                purpose = 3;
            else if (roll >= 94)
                purpose = 5;
            else if (roll >= 90)
                purpose = 4;
            else if (roll >= 85)
                purpose = 2;
            // Half of the organisations' vehicles that rolled the common purpose 1 are moved to 4.
            // The second draw happens only for those vehicles.
            if (owner.organisation && purpose == 1 && m_random.chance(50)) purpose = 4;
            values.insert(QStringLiteral("purpose"), qlonglong(purpose));
            QString comment = QStringLiteral("Госномер ") + vehicle.plate;
            if (m_random.chance(25)) {
                static const QStringList notes = {
                    QStringLiteral("стоит на охраняемой парковке"),
                    QStringLiteral("допущено два водителя"),
                    QStringLiteral("куплен в кредит, КАСКО обязательно"),
                    QStringLiteral("есть сигнализация с автозапуском"),
                    QStringLiteral("зимой стоит в гараже"),
                };
                comment += QStringLiteral("; ") + m_random.oneOf(notes);
            }
            values.insert(QStringLiteral("comment"), comment);
            vehicle.values = values;
            // A random whole number of minutes after the owner was created, so a vehicle is never
            // older in the book than its owner and never lies in the future. max() covers an owner
            // created at `now`, where the offset becomes 0.
            vehicle.created = owner.created.addSecs(
                qint64(m_random.below(int(std::max<qint64>(1, owner.created.secsTo(m_now)) / 60)))
                * 60);
            // Must come before the append: the current size is the index the vehicle is about to
            // get.
            owner.vehicles << static_cast<int>(m_vehicles.size());
            m_vehicles << vehicle;
        }
    }

    // Makes a number in the style of the given kind. The year part comes from today and not from
    // the contract's begin date.
    QString policyNumber(const InsuranceProfile &profile)
    {
        // Dictionaries::Osago uses a series of three letters and ten digits, such as "ХХХ
        // 0123456789", and ignores the profile's prefix.
        if (profile.insurance == Dictionaries::Osago) {
            static const QStringList series
                = {QStringLiteral("ХХХ"), QStringLiteral("ТТТ"), QStringLiteral("ААС"),
                    QStringLiteral("ААВ"), QStringLiteral("ААК"), QStringLiteral("ААМ")};
            return m_random.oneOf(series) + QLatin1Char(' ') + m_random.digits(10);
        }
        // Prefix, last two digits of the year and six random digits: in 2024 a number could read
        // "ИМ-24-012345".
        return QStringLiteral("%1-%2-%3")
            .arg(profile.prefix, QString::number(m_today.year() % 100), m_random.digits(6));
    }

    // Draws a profile by weight and leaves out the vehicle kinds if the client has no vehicle. The
    // reference points into the static list and stays valid.
    const InsuranceProfile &pickInsurance(bool vehicleAvailable)
    {
        // Sum over the allowed profiles only: 100 with a vehicle, 32 without.
        int total = 0;
        for (const InsuranceProfile &profile : insuranceProfiles()) {
            if (vehicleAvailable || !isVehicleInsurance(profile.insurance)) total += profile.weight;
        }
        // This loop must skip exactly the profiles left out of the total. Without a vehicle, a
        // roll of 12 passes the three vehicle kinds untouched, loses 10 to the first remaining
        // profile and falls, as 2, into the next one with weight 8.
        int roll = m_random.below(total);
        for (const InsuranceProfile &profile : insuranceProfiles()) {
            if (!vehicleAvailable && isVehicleInsurance(profile.insurance)) continue;
            if (roll < profile.weight) return profile;
            roll -= profile.weight;
        }
        // Not reached while roll is below the total; it only gives the function a value to return
        // on every path.
        return insuranceProfiles().first();
    }

    // Splits the contracts into three groups by index, then sorts the list by creation time. Needs
    // clients and vehicles to exist.
    void makeContracts()
    {
        // Most contracts come up for renewal within the next 60 days; the
        // rest were sold during the last ten months or ended lately.
        const int renewals = m_counts.contracts * 65 / 100;
        // Integer division rounds both shares down and the remainder falls into the last group:
        // 400 contracts give 260 renewals, 88 recent ones and 52 that have ended.
        const int recent = m_counts.contracts * 22 / 100;
        for (int i = 0; i < m_counts.contracts; ++i) {
            ContractSeed contract;
            contract.client = m_random.below(static_cast<int>(m_clients.size()));
            const ClientSeed &client = m_clients.at(contract.client);
            // Passing whether the client owns a vehicle ensures that a vehicle kind is returned
            // only if there is one to draw from below.
            const InsuranceProfile &profile = pickInsurance(!client.vehicles.isEmpty());
            contract.insurance = profile.insurance;

            const int termRoll = m_random.below(100);
            // Terms are 12 months in 80% of cases, 6 in 12% and 3 in 8%. The recent group ignores
            // this and always runs 12 months.
            const int months = termRoll < 80 ? 12 : termRoll < 92 ? 6 : 3;
            QDate begin;
            QDate end;
            int prolongation = 0;
            if (i < renewals) {
                // Ends today at the earliest and 59 days from now at the latest.
                end = m_today.addDays(m_random.below(60));
                // The end date is the last insured day, so the begin is counted from the day
                // after: an end of 14 March 2025 with 12 months gives a begin of 15 March 2024.
                begin = end.addDays(1).addMonths(-months);
                if (m_random.chance(12)) prolongation = 1;
            } else if (i < renewals + recent) {
                // Begins at most 299 days ago, so a full year ends at least 65 days ahead and
                // stays clear of the renewal group's window.
                begin = m_today.addDays(-m_random.below(300));
                end = begin.addMonths(12).addDays(-1);
            } else {
                // Starts at one day back, so these contracts have already ended and none expires
                // today.
                end = m_today.addDays(-m_random.between(1, 60));
                begin = end.addDays(1).addMonths(-months);
                const int mark = m_random.below(10);
                // Of the ended contracts, 50% get the value 1, 20% get 3 and 30% stay at 0.
                prolongation = mark < 5 ? 1 : mark < 7 ? 3 : 0;
            }
            contract.end = end;
            // Payment falls on one of the first three days of the term. For a contract that begins
            // today this could lie ahead, hence the limit to `now`.
            QDateTime paid = atHour(begin.addDays(m_random.below(3)), 9, 18);
            if (paid > m_now) paid = m_now;

            const double amount = std::round(m_random.real(profile.amountMin, profile.amountMax));
            // Doubling, rounding and halving gives steps of half a point: 7.3 becomes 14.6, then
            // 15, then 7.5.
            const double percent
                = std::round(m_random.real(profile.percentMin, profile.percentMax) * 2) / 2;

            Values values = defaults(contracts());
            values.insert(QStringLiteral("client_id"), qlonglong(0)); // set on insert
            const int typeRoll = m_random.below(10);
            // Half of the contracts get type 1, 40% type 2 and 10% type 3.
            values.insert(QStringLiteral("contract"),
                qlonglong(typeRoll < 5 ? 1
                        : typeRoll < 9 ? 2
                                       : 3));
            values.insert(QStringLiteral("insurance"), qlonglong(profile.insurance));
            contract.numb = policyNumber(profile);
            values.insert(QStringLiteral("numb"), contract.numb);
            // Draws from the live dictionary, so the stored id exists there; the company
            // dictionary must not be empty.
            values.insert(QStringLiteral("company"),
                qlonglong(m_random.oneOf(Dictionaries::options(Dictionaries::kCompany)).id));
            values.insert(QStringLiteral("begin"), ServiceClock::format(begin));
            values.insert(QStringLiteral("end"), ServiceClock::format(end));
            values.insert(QStringLiteral("amount"), amount);
            values.insert(QStringLiteral("percent"), percent);
            // amount * percent is the commission in hundredths, so rounding before the division
            // leaves two decimals: 10001 at 7.5 gives 75007.5, then 75008, then 750.08.
            values.insert(QStringLiteral("amount_percent"), std::round(amount * percent) / 100.0);
            if (isVehicleInsurance(profile.insurance)) {
                // The client's list holds positions in m_vehicles, which is still in generated
                // order here. Title and plate are copied as text, so sorting the vehicles later
                // does not affect the contract.
                const VehicleSeed &vehicle = m_vehicles.at(m_random.oneOf(client.vehicles));
                values.insert(QStringLiteral("car"), vehicle.title);
                values.insert(QStringLiteral("num_auto"), vehicle.plate);
            }
            values.insert(QStringLiteral("date"), ServiceClock::format(paid));
            // Payments more than 30 days old are marked 1 in 90% of cases, newer ones in 35%, so
            // open items gather among the recent contracts.
            const bool settled
                = paid.daysTo(m_now) > 30 ? m_random.chance(90) : m_random.chance(35);
            values.insert(QStringLiteral("insurance_pay"), qlonglong(settled ? 1 : 0));
            if (m_random.chance(10)) {
                static const QStringList labels
                    = {QStringLiteral("VIP"), QStringLiteral("Рассрочка"),
                        QStringLiteral("Корпоративный"), QStringLiteral("Акция")};
                values.insert(QStringLiteral("label"), m_random.oneOf(labels));
            }
            if (m_random.chance(20)) {
                static const QStringList comments = {
                    QStringLiteral("Оплата картой в офисе"),
                    QStringLiteral("Рассрочка на два платежа"),
                    QStringLiteral("Клиент просил напомнить за две недели"),
                    QStringLiteral("КБМ 0,5 — скидка за безаварийность"),
                    QStringLiteral("Электронный полис отправлен на почту"),
                    QStringLiteral("Осмотр автомобиля проведён"),
                };
                values.insert(QStringLiteral("comment"), m_random.oneOf(comments));
            }
            values.insert(QStringLiteral("prolongation"), qlonglong(prolongation));
            contract.values = values;
            // Entered on the begin date or up to six days before it, and never after `now`.
            contract.created = QDateTime(begin.addDays(-m_random.below(7)),
                QTime(m_random.between(9, 18), m_random.below(60)));
            if (contract.created > m_now) contract.created = m_now;
            m_contracts << contract;
        }
        // Has to happen before makeMessages(), which stores positions in this list. From here on
        // the order must not change.
        sortByCreated(&m_contracts);
    }

    // Generates planner tasks, about four in five tied to a client and the rest about office work,
    // with a status that fits whether the due date has passed.
    void makeTasks()
    {
        static const QStringList clientTasks = {
            QStringLiteral("Позвонить по пролонгации: %1"),
            QStringLiteral("Отправить расчёт КАСКО: %1"),
            QStringLiteral("Встреча, подписание договора: %1"),
            QStringLiteral("Поздравить с днём рождения: %1"),
            QStringLiteral("Напомнить об оплате второго взноса: %1"),
            QStringLiteral("Запросить фото автомобиля для осмотра: %1"),
            QStringLiteral("Проверить КБМ: %1"),
            QStringLiteral("Передать оригинал полиса: %1"),
            QStringLiteral("Перезвонить по страхованию квартиры: %1"),
        };
        static const QStringList officeTasks = {
            QStringLiteral("Сверка комиссионного вознаграждения со страховой"),
            QStringLiteral("Сдать отчёт и бланки строгой отчётности"),
            QStringLiteral("Получить новые бланки полисов"),
            QStringLiteral("Обучение: новые тарифы КАСКО"),
            QStringLiteral("Планёрка в офисе"),
            QStringLiteral("Обновить прайс по ипотечному страхованию"),
        };
        static const QStringList comments = {
            QStringLiteral("Уточнить пробег и наличие сигнализации"),
            QStringLiteral("Подготовить три варианта расчёта"),
            QStringLiteral("Клиент просил звонить после обеда"),
            QStringLiteral("Взять копию ПТС и водительских удостоверений"),
            QStringLiteral("Обсудить скидку за безаварийность"),
            QStringLiteral("Договорились созвониться заранее"),
        };

        for (int i = 0; i < m_counts.tasks; ++i) {
            // 35% in the past 30 days, 8% today, the rest within 45 days ahead.
            const int when = m_random.below(100);
            QDateTime due;
            int status = 1;
            if (when < 35) {
                due = atHour(m_today.addDays(-m_random.between(1, 30)), 9, 19);
                const int roll = m_random.below(100);
                // For past tasks, rolls 0 to 69 give status 3, 70 to 79 give 4, 80 to 94 give 1 or
                // 2 at random, and 95 to 99 give 5.
                status = roll < 70 ? 3 : roll < 80 ? 4 : roll < 95 ? 1 + m_random.below(2) : 5;
            } else if (when < 43) {
                due = atHour(m_today, 9, 19);
                const int roll = m_random.below(100);
                // For tasks due today, 10% get status 3, 60% get 1 and 30% get 2; the time may
                // already have passed.
                status = roll < 10 ? 3 : roll < 70 ? 1 : 2;
            } else {
                due = atHour(m_today.addDays(m_random.between(1, 45)), 9, 19);
                status = m_random.chance(70) ? 1 : 2;
            }

            Values values = defaults(planner());
            QString name;
            // Only this branch sets client_id. insertRecords() reads any non-null value there as a
            // client index, so an office task has to leave the field null.
            if (m_random.chance(80)) {
                const int client = m_random.below(static_cast<int>(m_clients.size()));
                values.insert(QStringLiteral("client_id"), qlonglong(client)); // index until insert
                name = m_random.oneOf(clientTasks).arg(m_clients.at(client).shortName);
            } else {
                name = m_random.oneOf(officeTasks);
            }
            values.insert(QStringLiteral("name"), name);
            values.insert(QStringLiteral("date"), ServiceClock::format(due));
            if (m_random.chance(65)) {
                // Lead times in minutes, the last one being a full day.
                static const QList<int> leads = {15, 30, 60, 24 * 60};
                const QDateTime remind = due.addSecs(qint64(-60) * m_random.oneOf(leads));
                values.insert(QStringLiteral("reminder_at"), ServiceClock::format(remind));
                if (m_random.chance(25)) {
                    // Ten minutes before the task is due. The shortest first lead is 15 minutes,
                    // so the repeat always follows the first reminder.
                    values.insert(QStringLiteral("repeat_reminder_at"),
                        ServiceClock::format(due.addSecs(qint64(-10) * 60)));
                }
            }
            if (m_random.chance(50))
                values.insert(QStringLiteral("comment"), m_random.oneOf(comments));
            values.insert(QStringLiteral("prime"), qlonglong(m_random.chance(25) ? 1 : 0));
            values.insert(QStringLiteral("status"), qlonglong(status));

            TaskSeed task;
            task.values = values;
            // Created 1 to 20 days before it is due. For tasks far ahead that day would still be
            // in the future, so many of them end up created exactly at `now`.
            task.created = atHour(due.date().addDays(-m_random.between(1, 20)), 9, 19);
            if (task.created > m_now) task.created = m_now;
            m_tasks << task;
        }
        sortByCreated(&m_tasks);
    }

    // A moment during office hours on |day|, never later than now.
    QDateTime officeMoment(const QDate &day)
    {
        const QDateTime moment(day, QTime(m_random.between(9, 20), m_random.below(60)));
        return moment > m_now ? m_now : moment;
    }

    // Generates the message history of the last 90 days. Contracts must already be in their final
    // order, since messages refer to them by position.
    void makeMessages()
    {
        // Drawing from 91 values below covers both this day and today.
        const QDate firstDay = m_today.addDays(-90);
        for (int i = 0; i < m_counts.communications; ++i) {
            MessageSeed message;
            message.created = officeMoment(firstDay.addDays(m_random.below(91)));
            const int kind = m_random.below(100);
            // Points into m_contracts, which is not changed while messages are generated. It stays
            // null if no suitable contract turns up.
            const ContractSeed *renewal = nullptr;
            if (kind < 45) {
                // A renewal notice goes out one to four weeks before the end.
                for (int attempt = 0; attempt < 8 && !renewal; ++attempt) {
                    // Each try draws a new contract and a new lead time. The limit of eight keeps
                    // the loop finite when few contracts fit; a message left without one falls
                    // through to the reply branch, as its kind is also below 65.
                    const int index = m_random.below(static_cast<int>(m_contracts.size()));
                    const QDate sent = m_contracts.at(index).end.addDays(-m_random.between(7, 30));
                    // The notice must fall within the history. A contract ending in 20 days with a
                    // lead of 25 was notified 5 days ago and is accepted; with a lead of 10 the
                    // notice would be 10 days ahead and is rejected.
                    if (sent >= firstDay && sent <= m_today) {
                        renewal = &m_contracts.at(index);
                        message.contract = index;
                        // Replaces the random moment chosen above with one on the day of the
                        // notice.
                        message.created = officeMoment(sent);
                    }
                }
            }
            if (renewal) {
                message.client = renewal->client;
                const ClientSeed &client = m_clients.at(message.client);
                message.direction = QStringLiteral("out");
                message.channel = QStringLiteral("sms");
                // The five values go in with one arg() call, so a percent sign inside a client's
                // name is not taken for a marker.
                message.text
                    = QStringLiteral("%1 %2! Срок действия полиса %3 № %4 истекает %5. "
                                     "Продлим заранее? Ваш агент, тел. +7 912 345-67-89")
                          .arg(Dictionaries::name(Dictionaries::kAppeal,
                                   client.values.value(QStringLiteral("appeal")).toInt()),
                              client.values.value(QStringLiteral("name1")).toString(),
                              Dictionaries::name(Dictionaries::kInsurance, renewal->insurance),
                              renewal->numb, renewal->end.toString(QStringLiteral("dd.MM.yyyy")));
            } else if (kind < 65) {
                message.contract = m_random.below(static_cast<int>(m_contracts.size()));
                // The client is taken from the contract and not drawn separately, so the two
                // references always belong together.
                message.client = m_contracts.at(message.contract).client;
                message.direction = QStringLiteral("in");
                message.channel = QStringLiteral("sms");
                static const QStringList replies = {
                    QStringLiteral("Спасибо, продлеваю. Пришлите расчёт"),
                    QStringLiteral("Перезвоните после обеда, пожалуйста"),
                    QStringLiteral("Уже продлил в другой компании, спасибо"),
                    QStringLiteral("Можно оформить электронный полис?"),
                    QStringLiteral("Сколько будет стоить с КАСКО?"),
                };
                message.text = m_random.oneOf(replies);
            } else if (kind < 80) {
                // From here on the kinds concern a client only, and `contract` keeps its -1.
                message.client = m_random.below(static_cast<int>(m_clients.size()));
                message.direction = QStringLiteral("out");
                message.channel = QStringLiteral("email");
                static const QStringList letters = {
                    QStringLiteral("Расчёт стоимости КАСКО во вложении, три варианта франшизы"),
                    QStringLiteral("Электронный полис и памятка по действиям при ДТП"),
                    QStringLiteral("Список документов для страхования квартиры"),
                };
                message.text = m_random.oneOf(letters);
            } else if (kind < 90) {
                message.client = m_random.below(static_cast<int>(m_clients.size()));
                message.direction = QStringLiteral("out");
                message.channel = QStringLiteral("sms");
                message.text = QStringLiteral("%1, поздравляем с днём рождения! Желаем здоровья "
                                              "и спокойных дорог.")
                                   .arg(m_clients.at(message.client)
                                            .values.value(QStringLiteral("name1"))
                                            .toString());
            } else {
                message.client = m_random.below(static_cast<int>(m_clients.size()));
                message.direction
                    = m_random.chance(50) ? QStringLiteral("in") : QStringLiteral("out");
                message.channel = QStringLiteral("call");
                static const QStringList calls = {
                    QStringLiteral("Звонок: договорились о встрече в офисе во вторник"),
                    QStringLiteral("Звонок: клиент сообщил о смене номера автомобиля"),
                    QStringLiteral("Звонок: консультация по страховому случаю"),
                };
                message.text = m_random.oneOf(calls);
            }
            m_messages << message;
        }
        // Rows are inserted in this order; nothing refers to messages by position, so sorting them
        // is harmless.
        sortByCreated(&m_messages);
    }

    // Copies the query's error text and returns false, so that callers can report and leave in one
    // statement.
    bool fail(const QSqlQuery &query, QString *error)
    {
        *error = query.lastError().text();
        return false;
    }

    // Inserts the clients and records their row ids, on which the other inserts depend. The list
    // must not be sorted here.
    bool insertClients(QString *error)
    {
        // Clients were generated in order of creation; vehicles, contracts,
        // tasks and messages refer to them by index.
        QSqlQuery query(m_database.connection());
        if (!query.prepare(RecordStore::insertStatement(clients()))) return fail(query, error);
        for (ClientSeed &client : m_clients) {
            RecordStore::bindInsert(
                query, clients(), m_userId, client.values, ServiceClock::format(client.created));
            if (!query.exec()) return fail(query, error);
            // Has to be read straight after exec(), as the next insert replaces it.
            client.id = query.lastInsertId().toLongLong();
        }
        return true;
    }

    // Shared by vehicles and tasks, whose rows nobody refers to by id. Clients and contracts have
    // their own methods because their new ids must be kept.
    template<typename T> bool insertRecords(const Kind &kind, QList<T> &list, QString *error)
    {
        // Sorting the vehicles invalidates the indexes in ClientSeed::vehicles, which is
        // acceptable because contracts have taken what they need by now.
        sortByCreated(&list);
        QSqlQuery query(m_database.connection());
        if (!query.prepare(RecordStore::insertStatement(kind))) return fail(query, error);
        for (T &item : list) {
            // A copy, so the seed keeps its index and the row id goes only into the bound values.
            Values values = item.values;
            const QVariant client = values.value(QStringLiteral("client_id"));
            // `if constexpr` is needed because TaskSeed has no `client` member; an ordinary if
            // would not compile for it. Vehicles take the index from that member, tasks from
            // client_id itself, and a task with a null client_id stays without a client.
            if constexpr (std::is_same_v<T, VehicleSeed>)
                values.insert(QStringLiteral("client_id"), m_clients.at(item.client).id);
            else if (!client.isNull())
                values.insert(QStringLiteral("client_id"), m_clients.at(client.toInt()).id);
            RecordStore::bindInsert(
                query, kind, m_userId, values, ServiceClock::format(item.created));
            if (!query.exec()) return fail(query, error);
        }
        return true;
    }

    // Inserts in the order left by makeContracts(). Unlike insertRecords() it does not sort,
    // because messages hold positions in this list.
    bool insertContracts(QString *error)
    {
        QSqlQuery query(m_database.connection());
        if (!query.prepare(RecordStore::insertStatement(contracts()))) return fail(query, error);
        for (ContractSeed &contract : m_contracts) {
            Values values = contract.values;
            // Replaces the placeholder 0 with the client's row id, known since insertClients().
            values.insert(QStringLiteral("client_id"), m_clients.at(contract.client).id);
            RecordStore::bindInsert(
                query, contracts(), m_userId, values, ServiceClock::format(contract.created));
            if (!query.exec()) return fail(query, error);
            // Kept for insertMessages(), which writes it to contract_id.
            contract.id = query.lastInsertId().toLongLong();
        }
        return true;
    }

    // Needs the row ids of both clients and contracts, so it has to run after their inserts.
    bool insertMessages(QString *error)
    {
        QSqlQuery query(m_database.connection());
        // Written by hand, so the column list, the ten placeholders and the bindValue() positions
        // 0 to 9 have to be changed together.
        if (!query.prepare(QStringLiteral(
                "INSERT INTO communications (user_id, client_id, contract_id, user_name,"
                " contract_name, text, created, direction, channel, search_text)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            return fail(query, error);
        for (const MessageSeed &message : std::as_const(m_messages)) {
            const ClientSeed &client = m_clients.at(message.client);
            // The client's name and the contract number are stored with the message as text, next
            // to the ids.
            const QString userName = client.values.value(QStringLiteral("name")).toString();
            const ContractSeed *contract
                = message.contract >= 0 ? &m_contracts.at(message.contract) : nullptr;
            const QString contractName = contract ? contract->numb : QStringLiteral("");
            query.bindValue(0, m_userId);
            query.bindValue(1, client.id);
            // A null variant stores NULL when there is no contract, instead of an id that matches
            // nothing.
            query.bindValue(2, contract ? QVariant(contract->id) : QVariant());
            query.bindValue(3, userName);
            query.bindValue(4, contractName);
            query.bindValue(5, message.text);
            query.bindValue(6, ServiceClock::format(message.created));
            query.bindValue(7, message.direction);
            query.bindValue(8, message.channel);
            // One folded text over name, contract number and message. The line breaks keep the
            // parts separate, so a single-line search term cannot match across the end of one and
            // the start of the next.
            query.bindValue(9,
                fold(userName + QLatin1Char('\n') + contractName + QLatin1Char('\n')
                    + message.text));
            if (!query.exec()) return fail(query, error);
        }
        return true;
    }

    Database &m_database;
    qint64 m_userId;
    // Number of records per list. There must be at least one client and one contract, because the
    // later steps draw from those lists without checking.
    Counts m_counts;
    // Upper limit for the creation and payment times; due dates, reminders and contract ends may
    // lie beyond it.
    QDateTime m_now;
    QDate m_today;
    // Shared by all make methods, so each one's results depend on how many draws the earlier ones
    // made.
    Generator m_random;
    // Fixed order from creation on: vehicles, contracts, tasks and messages store positions in
    // this list.
    QList<ClientSeed> m_clients;
    QList<VehicleSeed> m_vehicles;
    QList<ContractSeed> m_contracts;
    QList<TaskSeed> m_tasks;
    QList<MessageSeed> m_messages;
};

} // namespace

// Maps a size to its record counts; anything other than Large gets the smaller set.
Counts countsFor(Size size)
{
    // The values are positional and must follow the order in which Counts declares its fields.
    if (size == Size::Large) return Counts{2000, 2000, 3000, 5000, 1500};
    return Counts{300, 250, 400, 300, 200};
}

// Ignores surrounding spaces and letter case, so " Large " is accepted. Unknown and empty names
// give no value instead of falling back to a default, which leaves that choice to the caller.
std::optional<Size> sizeFromName(const QString &name)
{
    const QString normalized = name.trimmed().toLower();
    if (normalized == QLatin1String("standard")) return Size::Standard;
    if (normalized == QLatin1String("large")) return Size::Large;
    return std::nullopt;
}

// Gives the name that is stored in demo_books; sizeFromName() reads it back to the same size, so
// the two have to be changed together.
QString nameOf(Size size)
{
    return size == Size::Large ? QStringLiteral("large") : QStringLiteral("standard");
}

// Returns true both when the book was written and when the user already had one; *seeded tells the
// two apart. On false, *errorMessage holds the reason. Both pointers must be valid, and the
// database must be open.
bool ensureSeeded(Database &database, qint64 userId, Size size, const QDateTime &now, bool *seeded,
    QString *errorMessage)
{
    *seeded = false;
    QSqlQuery check(database.connection());
    check.prepare(QStringLiteral("SELECT 1 FROM demo_books WHERE user_id = ?"));
    check.addBindValue(userId);
    if (!check.exec()) {
        *errorMessage = check.lastError().text();
        return false;
    }
    // The existing row decides regardless of its size: asking for Large after a Standard book was
    // written changes nothing.
    if (check.next()) return true;
    // Releases the lookup statement before the transaction begins on the same connection.
    check.finish();

    // Covers the records and the marker row together. Each return before a successful commit()
    // rolls everything back, so a failed attempt leaves no half-filled book and can be repeated.
    Transaction transaction(database.connection());
    if (!transaction.isActive()) {
        *errorMessage = database.connection().lastError().text();
        return false;
    }
    BookWriter writer(database, userId, size, now);
    // The writer has already filled in errorMessage when it returns false.
    if (!writer.write(errorMessage)) return false;

    // Declared after the transaction and therefore destroyed before it, so on an early return the
    // statement is gone by the time the rollback runs.
    QSqlQuery mark(database.connection());
    mark.prepare(
        QStringLiteral("INSERT INTO demo_books (user_id, book, seeded_at) VALUES (?, ?, ?)"));
    mark.addBindValue(userId);
    // Records which size was written; the lookup above checks only that a row exists.
    mark.addBindValue(nameOf(size));
    mark.addBindValue(ServiceClock::format(now));
    if (!mark.exec()) {
        *errorMessage = mark.lastError().text();
        return false;
    }
    // *seeded turns true only after this succeeds, so the caller never hears of a book that was
    // not stored.
    if (!transaction.commit()) {
        *errorMessage = database.connection().lastError().text();
        return false;
    }
    *seeded = true;
    return true;
}

} // namespace DemoBook

} // namespace demo
