#pragma once

#include <QDate>
#include <QStringView>
#include <QTime>

#include <optional>

// A date and time of day as an ISO 8601 text writes them, and the calendar arithmetic to go with
// them. The numbers are kept as written, not checked against the calendar ("2024-02-30" and
// "T24:00" read): each reader decides whether such a date is an error or carries over.
struct IsoDateTime {
    qint64 year = 1970; // counted with a year 0 (1 BC), as ISO 8601 does: -44 is 45 BC
    int month = 1;
    int day = 1;
    int hour = 0; // 0, 0, 0, 0 for a date alone
    int minute = 0;
    int second = 0;
    int millisecond = 0; // the first three digits of a fraction of the second; the rest dropped
    std::optional<int> offsetSeconds{}; // east of UTC; 0 for "Z"; none for a wall-clock time

    // Reads the whole text, which has no surrounding white space, as
    //   date:  [±]YYYY-MM-DD or [±]YYYYMMDD, the year of four to six digits;
    //   then optionally "T" or one space and the time:
    //          hh[[:]mm[[:]ss[(.|,)f...]]], a fraction only after the seconds;
    //   then, after a time, optionally one space and the zone: Z, z or ±hh[[:]mm].
    // Nothing for any other text, such as a date with only one of its two hyphens.
    [[nodiscard]] static std::optional<IsoDateTime> parse(QStringView text);

    // The date and time of day msecs milliseconds after 1970-01-01 00:00, every field in its
    // range, without an offset.
    [[nodiscard]] static IsoDateTime fromMSecsSinceEpoch(qint64 msecs);
    // The date (valid) and time of day as fields, without an offset.
    [[nodiscard]] static IsoDateTime fromDateTime(QDate date, QTime time);

    // Milliseconds from 1970-01-01 00:00 UTC to the moment written, when there is an offset;
    // otherwise to the wall-clock time counted as if it were UTC. Numbers past the end of their
    // range carry over: day 31 of February is in March, minute 60 is the next hour.
    [[nodiscard]] qint64 toMSecsSinceEpoch() const;

    // The calendar date; invalid when the month has no such day.
    [[nodiscard]] QDate date() const;
    // The time of day; invalid when there is no such time (hour 24, minute 60).
    [[nodiscard]] QTime time() const;
};
