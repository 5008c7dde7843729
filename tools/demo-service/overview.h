#pragma once

#include "outcome.h"
#include "recordstore.h"

namespace demo {

class Database;
class ServiceClock;
struct UserRecord;

// Read views across the records of one account: the "today" dashboard,
// statistics, global search, communications, planner pop-ups and the lists
// that drive local reminders.
class Overview
{
public:
    static constexpr int kTodayListLimit = 50;
    static constexpr int kSearchHitsPerKind = 10;
    static constexpr int kCommunicationsLimit = 200;
    static constexpr int kPopupLimit = 20;
    static constexpr int kPopupWindowDays = 7;
    static constexpr int kReminderListLimit = 500;
    static constexpr int kRenewalWindowDays = 35;

    Overview(Database &database, const ServiceClock &clock, RecordStore &records);

    Outcome today(const UserRecord &user);
    Outcome statistics(const UserRecord &user, const QueryParams &params);
    Outcome search(const UserRecord &user, const QueryParams &params);
    Outcome communications(const UserRecord &user, const QueryParams &params);

    Outcome popups(const UserRecord &user);
    Outcome hidePopup(const UserRecord &user, qint64 taskId);
    Outcome deletePopup(const UserRecord &user, qint64 taskId);

    Outcome plannerReminders(const UserRecord &user);
    Outcome renewalReminders(const UserRecord &user);

private:
    Database &m_database;
    const ServiceClock &m_clock;
    RecordStore &m_records;
};

} // namespace demo
