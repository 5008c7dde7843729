#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace demo {

class Database;

// The demo account's book of clients, vehicles, contracts, planner tasks and
// messages: realistic, generated from a fixed seed relative to the service's
// current date, so that the same date always gives the same book.
namespace DemoBook {

enum class Size { Standard, Large };

struct Counts {
    int clients = 0;
    int vehicles = 0;
    int contracts = 0;
    int tasks = 0;
    int communications = 0;
};

Counts countsFor(Size size);
// "standard" or "large" (case-insensitive, surrounding spaces ignored).
std::optional<Size> sizeFromName(const QString &name);
QString nameOf(Size size);

// Seeds the book of |userId| unless it was seeded before (by any size). One
// transaction: either the whole book is there or nothing. |seeded| tells
// whether this call wrote it.
bool ensureSeeded(Database &database, qint64 userId, Size size, const QDateTime &now, bool *seeded,
    QString *errorMessage);

} // namespace DemoBook

} // namespace demo
