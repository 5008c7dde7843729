#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The fixed option lists of the record editor. Records store the option id;
// reads add the option's name next to it (insurance_name, company_name, ...).
namespace demo::Dictionaries {

struct Option {
    int id;
    QString name;
};

// Names of the lists, as the records' select fields refer to them.
inline const QString kType = QStringLiteral("type");
inline const QString kAppeal = QStringLiteral("appeal");
inline const QString kPurpose = QStringLiteral("purpose");
inline const QString kContract = QStringLiteral("contract");
inline const QString kInsurance = QStringLiteral("insurance");
inline const QString kCompany = QStringLiteral("company");
inline const QString kStatus = QStringLiteral("status");

// Insurance kinds that concern a vehicle.
enum Insurance { Osago = 1, Kasko = 2, Dsago = 3 };

const QList<Option> &options(const QString &list);
bool contains(const QString &list, int id);
// The option's name, or "" for an unknown id.
QString name(const QString &list, int id);

// {"type": [{"id", "name"}, ...], "appeal": [...], ...}
QJsonObject toJson();

} // namespace demo::Dictionaries
