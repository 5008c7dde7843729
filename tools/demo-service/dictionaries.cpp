/*
 * Answers lookups in a table of numbered choices that is built once in memory and not changed
 * afterwards. options() is the way into the table; contains(), name() and toJson() all go through
 * it, so an unknown list name reaches them as an empty list and not as an error. Ids are unique
 * only within one list, so a caller needs both the list name and the id to identify a choice.
 */
#include "dictionaries.h"

#include <QHash>
#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace demo::Dictionaries {

namespace {

// The table is filled on the first call and kept until the program ends, which is what keeps the
// references handed out by options() valid. Records store the ids, so renumbering or reusing one
// changes what existing records mean; a new choice needs an unused id in its list.
const QHash<QString, QList<Option>> &allLists()
{
    static const QHash<QString, QList<Option>> lists = {
        {kType,
            {
                {1, QStringLiteral("Физическое лицо")},
                {2, QStringLiteral("Юридическое лицо")},
                {3, QStringLiteral("Индивидуальный предприниматель")},
            }},
        {kAppeal,
            {
                {1, QStringLiteral("Уважаемый")},
                {2, QStringLiteral("Уважаемая")},
                {3, QStringLiteral("Дорогой")},
                {4, QStringLiteral("Дорогая")},
                {5, QStringLiteral("Уважаемые коллеги")},
            }},
        {kPurpose,
            {
                {1, QStringLiteral("Личная")},
                {2, QStringLiteral("Такси")},
                {3, QStringLiteral("Учебная езда")},
                {4, QStringLiteral("Перевозка грузов")},
                {5, QStringLiteral("Прокат / краткосрочная аренда")},
                {6, QStringLiteral("Регулярные пассажирские перевозки")},
                {7, QStringLiteral("Дорожные и специальные ТС")},
                {8, QStringLiteral("Прочее")},
            }},
        {kContract,
            {
                {1, QStringLiteral("Новый")},
                {2, QStringLiteral("Пролонгация")},
                {3, QStringLiteral("Переход из другой СК")},
            }},
        {kInsurance,
            {
                {Osago, QStringLiteral("ОСАГО")},
                {Kasko, QStringLiteral("КАСКО")},
                {Dsago, QStringLiteral("ДСАГО")},
                {4, QStringLiteral("Страхование имущества")},
                {5, QStringLiteral("Ипотечное страхование")},
                {6, QStringLiteral("Страхование жизни")},
                {7, QStringLiteral("Страхование от несчастных случаев")},
                {8, QStringLiteral("ДМС")},
                {9, QStringLiteral("Страхование путешественников")},
                {10, QStringLiteral("Страхование ответственности")},
            }},
        // Made-up insurers of the demo world.
        {kCompany,
            {
                {1, QStringLiteral("СК «Малахитовый щит»")},
                {2, QStringLiteral("СК «Северная гавань»")},
                {3, QStringLiteral("СК «Тихая пристань»")},
                {4, QStringLiteral("СК «Верный курс»")},
                {5, QStringLiteral("СК «Берёзовый край»")},
                {6, QStringLiteral("СК «Ясный полдень»")},
                {7, QStringLiteral("СК «Надёжный причал»")},
                {8, QStringLiteral("СК «Горный родник»")},
                {9, QStringLiteral("СК «Кедровый бор»")},
                {10, QStringLiteral("СК «Светлая гладь»")},
            }},
        {kStatus,
            {
                {1, QStringLiteral("Новая")},
                {2, QStringLiteral("В работе")},
                {3, QStringLiteral("Выполнена")},
                {4, QStringLiteral("Отменена")},
                {5, QStringLiteral("Просрочена")},
            }},
    };
    return lists;
}

} // namespace

const QList<Option> &options(const QString &list)
{
    // Static because the function returns a reference: a plain local list would be gone before the
    // caller could read it.
    static const QList<Option> none;
    const auto &lists = allLists();
    const auto it = lists.constFind(list);
    return it == lists.constEnd() ? none : it.value();
}

// An unknown list gives false for every id. For example, contains(kStatus, 5) is true and
// contains(kStatus, 6) is false, since the ids there run from 1 to 5.
bool contains(const QString &list, int id)
{
    const QList<Option> &entries = options(list);
    return std::any_of(
        entries.cbegin(), entries.cend(), [id](const Option &option) { return option.id == id; });
}

// The list decides which text an id stands for: name(kInsurance, 2) finds the Kasko entry, while
// name(kCompany, 2) finds the second insurer.
QString name(const QString &list, int id)
{
    for (const Option &option : options(list)) {
        if (option.id == id) return option.name;
    }
    return {};
}

QJsonObject toJson()
{
    QJsonObject result;
    // A list added to allLists() must be added here too, or it is left out of the JSON.
    // QJsonObject sorts its keys, so this order does not show in the result; the entries inside
    // each array do keep the table's order.
    const QStringList order = {kType, kAppeal, kPurpose, kContract, kInsurance, kCompany, kStatus};
    for (const QString &list : order) {
        QJsonArray entries;
        for (const Option &option : options(list)) {
            entries.append(QJsonObject{
                {QStringLiteral("id"), option.id}, {QStringLiteral("name"), option.name}});
        }
        result.insert(list, entries);
    }
    return result;
}

} // namespace demo::Dictionaries
