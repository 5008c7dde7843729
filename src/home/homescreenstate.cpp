/*
 * Keeps the state of the home screen: the section shown, the record in focus, a page version, and
 * the one page state made for them. Navigation, search, pop-ups and clicked notifications all end
 * in showPage(), which sets the section and focus, drops the old page, makes the next one through
 * the table in pageRows(), and then emits pageChanged. When the API knows the user's id there is
 * also an outbox of kept changes, whose signals pass through two single-shot timers so that a
 * burst is followed by one refresh. start() comes after construction: it opens the first page and
 * starts the background work.
 */
#include "homescreenstate.h"

#include "detached.h"
#include "json.h"

#include "notificationlogging.h"
#include "notificationservice.h"
#include "resourcepagestate.h"
#include "resourceschema.h"
#include "sessioncontroller.h"
#include "signedinwork.h"
#include "tezoconfig.h"

#include <algorithm>
#include <utility>

// An empty clock is replaced by the system one, so the outbox and the list pages get one that can
// be called.
HomeScreenState::HomeScreenState(TezoApi *api, SessionController *session,
    NotificationService *notifications, Clock clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_notifications(notifications)
    , m_clock(clock ? std::move(clock) : systemClock())
    , m_work(std::make_unique<SignedInWork>(api, session, notifications))
    , m_search(std::make_unique<GlobalSearchState>(api))
    , m_popups(std::make_unique<SchedulerPopupsState>(api))
{
    // Queued: the dialog that emits it closes before the page changes.
    connect(m_search.get(), &GlobalSearchState::chosen, this, &HomeScreenState::openResource,
        Qt::QueuedConnection);
    connect(m_notifications, &NotificationService::openedPlannerIdChanged, this,
        &HomeScreenState::openNotification);
    connect(m_notifications, &NotificationService::openedContractIdChanged, this,
        &HomeScreenState::openNotification);
    // Without a user id there is no outbox and neither timer is connected. The methods below
    // therefore check m_outbox before they use it, and a list page is then handed null.
    if (const std::optional<qint64> user = api->userId()) {
        m_outbox = std::make_unique<Outbox>(api, api->storage(), *user, m_clock);
        connect(m_outbox.get(), &Outbox::sent, this, &HomeScreenState::keptChangeSent);
        m_afterSending.setSingleShot(true);
        m_afterSending.setInterval(FollowSentDelay);
        connect(&m_afterSending, &QTimer::timeout, this, &HomeScreenState::followSentChanges);
        // New tasks kept on the device get their reminders as soon as they are kept.
        m_keptTasksSync.setSingleShot(true);
        m_keptTasksSync.setInterval(FollowSentDelay);
        // Starting a running timer begins its wait again, so remindKeptTasks() runs once, a full
        // delay after the last change of a burst. qOverload<>() picks the start() without
        // arguments, since QTimer has several.
        connect(
            m_outbox.get(), &Outbox::changesChanged, &m_keptTasksSync, qOverload<>(&QTimer::start));
        connect(&m_keptTasksSync, &QTimer::timeout, this, &HomeScreenState::remindKeptTasks);
    }
    connect(m_popups.get(), &SchedulerPopupsState::message, this, &HomeScreenState::message);
    // Called directly, unlike the search's and the overview's signals: showPage() replaces only
    // m_page, so the pop-ups' state is still there when its emit returns.
    connect(m_popups.get(), &SchedulerPopupsState::openRequested, this,
        [this](qint64 task) { openResource(CrmSection::Planner, task); });
    // A deleted task leaves the overview's lists and counts, and its desktop reminder goes.
    connect(m_popups.get(), &SchedulerPopupsState::taskRemoved, this, [this] {
        if (DashboardState *dashboard = dashboardPage()) dashboard->refresh();
        if (m_notifications && m_api) {
            startDetached(m_notifications->synchronizeFromService(m_api),
                "Notification synchronisation after a deleted task");
        }
    });
}

// Defined here and not in the class, because a unique_ptr needs the complete type of what it
// deletes.
HomeScreenState::~HomeScreenState() = default;

void HomeScreenState::start()
{
    // Looks for a notification clicked before this object was connected to the service, whose
    // change signal it could not have received. It runs before the overview is considered, so a
    // record opened this way is not replaced by it.
    openNotification();
    // The first page: the overview, unless a clicked notification has opened a record.
    if (m_section == CrmSection::Dashboard && !m_page) {
        showPage(CrmSection::Dashboard, 0, m_pageVersion);
    }
    m_popups->start();
    m_work->start();
    if (m_outbox) startDetached(m_outbox->load(), "Loading the kept changes");
}

void HomeScreenState::keptChangeSent(const QString &resource)
{
    // Many go out in a row: the screen follows once for all sent within a moment.
    m_sentKinds.insert(resource);
    // A running timer is left alone, so the wait counts from the first change sent and a long row
    // of them cannot keep putting the refresh off. The kinds are a set: five tasks sent within the
    // delay leave one "planner" in it.
    if (!m_afterSending.isActive()) m_afterSending.start();
}

void HomeScreenState::remindKeptTasks()
{
    if (!m_outbox || !m_notifications) return;
    QVariantList tasks;
    for (const KeptChange &change : m_outbox->changes()) {
        // Only new tasks are collected; a kept change to an existing task is passed over.
        if (change.resource == QLatin1String("planner")
            && change.action == KeptChange::Action::Create) {
            tasks.append(change.fields.toVariantMap());
        }
    }
    // Any change in the outbox leads here, a kept client's too, so an equal list ends the run.
    // When the last kept task goes, the list turns from one entry to none, which differs, and the
    // empty list is passed on.
    if (tasks == m_keptTasks) return;
    // Remembered before the list is moved away below; afterwards it could no longer be relied on
    // for the next comparison.
    m_keptTasks = tasks;
    startDetached(m_notifications->setKeptTasks(std::move(tasks)), "Reminding kept tasks");
}

void HomeScreenState::followSentChanges()
{
    // The set is emptied as it is taken, so kinds reported from here on gather for the next run of
    // the timer.
    const QSet<QString> kinds = std::exchange(m_sentKinds, {});
    // The list of a kind sent shows the service's records again, the overview its figures; a
    // task sent gets its reminders from the service.
    if (ResourcePageState *list = resourcePage();
        list && kinds.contains(list->definition().path())) {
        list->reload();
    }
    if (DashboardState *dashboard = dashboardPage()) dashboard->refresh();
    if (kinds.contains(QStringLiteral("planner")) && m_notifications && m_api) {
        startDetached(m_notifications->synchronizeFromService(m_api),
            "Notification synchronisation after kept tasks were sent");
    }
}

// One table serves every instance, so the factories capture no screen and get it as an argument.
// They read m_section and m_focusId from it, which showPage() must have set before calling them. A
// null factory marks a page that has no state of its own.
const std::vector<HomeScreenState::PageRow> &HomeScreenState::pageRows()
{
    // A record section's list page; its first page is asked for at once.
    const auto records = [](HomeScreenState &home) -> std::unique_ptr<PageState> {
        const ResourceDefinition *definition
            = definitionFor(CrmSection::resourcePath(home.m_section));
        // No page state is made then, and pageRow() falls back to the not-ready page.
        if (!definition) return nullptr;
        auto page = std::make_unique<ResourcePageState>(
            home.m_api, *definition, home.m_focusId, home.m_notifications.data(), home.m_clock);
        page->setOutbox(home.m_outbox.get());
        page->reload();
        return page;
    };
    static const std::vector<PageRow> rows{
        {CrmSection::Clients, "qrc:/TezoCrm/Lists/ResourcePage.qml", "resourcePage", records},
        {CrmSection::Vehicles, "qrc:/TezoCrm/Lists/ResourcePage.qml", "resourcePage", records},
        {CrmSection::Contracts, "qrc:/TezoCrm/Lists/ResourcePage.qml", "resourcePage", records},
        {CrmSection::Planner, "qrc:/TezoCrm/Lists/ResourcePage.qml", "resourcePage", records},
        {CrmSection::Dashboard, "qrc:/TezoCrm/Dashboard/DashboardPage.qml", "dashboardPage",
            [](HomeScreenState &home) -> std::unique_ptr<PageState> {
                auto page = std::make_unique<DashboardState>(home.m_api);
                // Queued: opening a record replaces this page, which is not to go while it
                // emits.
                connect(page.get(), &DashboardState::openRequested, &home,
                    &HomeScreenState::openResource, Qt::QueuedConnection);
                page->refresh();
                return page;
            }},
        {CrmSection::Statistics, "qrc:/TezoCrm/Statistics/StatisticsPage.qml", "statisticsPage",
            [](HomeScreenState &home) -> std::unique_ptr<PageState> {
                auto page = std::make_unique<StatisticsState>(home.m_api);
                page->refresh();
                return page;
            }},
        {CrmSection::Settings, "qrc:/TezoCrm/Settings/SettingsPage.qml", "settingsPage",
            [](HomeScreenState &home) -> std::unique_ptr<PageState> {
                auto page = std::make_unique<SettingsState>(home.m_api, home.m_notifications.data(),
                    home.m_appLock.data(), QStringLiteral(TEZO_ADMIN_EMAIL));
                page->setBackgroundMode(home.m_backgroundMode.data());
                page->start();
                return page;
            }},
        {CrmSection::Communications, "qrc:/TezoCrm/Communications/CommunicationsPage.qml",
            "communicationsPage",
            [](HomeScreenState &home) -> std::unique_ptr<PageState> {
                auto page = std::make_unique<CommunicationsState>(home.m_api);
                page->refresh();
                return page;
            }},
        {CrmSection::Partner, "qrc:/TezoCrm/Communications/PartnerPage.qml", "partnerPage",
            [](HomeScreenState &home) -> std::unique_ptr<PageState> {
                auto page = std::make_unique<PartnerState>(home.m_session->profile());
                // The link follows the profile's refreshes.
                connect(home.m_session, &SessionController::profileChanged, page.get(),
                    [partner = page.get(), session = home.m_session] {
                        // The page is the connection's context object, so the connection ends with
                        // the page and the captured pointer is not used after that.
                        partner->setProfile(session->profile());
                    });
                return page;
            }},
        {CrmSection::Gpt, "qrc:/TezoCrm/Communications/GptPlaceholderPage.qml", "gptPage",
            [](HomeScreenState &home) -> std::unique_ptr<PageState> {
                auto page = std::make_unique<GptPlaceholderState>(home.m_api);
                page->refresh();
                return page;
            }},
        {CrmSection::Sms, "qrc:/TezoCrm/Communications/SmsPlaceholderPage.qml", "smsPage", nullptr},
    };
    return rows;
}

const HomeScreenState::PageRow &HomeScreenState::pageRow() const
{
    static const PageRow notReady{
        CrmSection::Dashboard, "qrc:/TezoCrm/Home/NotReadyPage.qml", "notReadyPage", nullptr};
    // Three cases: the SMS section has no factory, so its own row is used without a state; a
    // planner whose factory gave nothing gets notReady; so does a section with no row in the
    // table.
    const PageRow *row = rowOf(m_section);
    // A page whose state is not made (yet) is not ready either.
    return row && (!row->make || m_page) ? *row : notReady;
}

const HomeScreenState::PageRow *HomeScreenState::rowOf(CrmSection::Section section)
{
    const std::vector<PageRow> &rows = pageRows();
    const auto found = std::find_if(rows.cbegin(), rows.cend(),
        [section](const PageRow &row) { return row.section == section; });
    // The pointer leads into the static table, which is not changed after it is built, so it stays
    // valid between calls.
    return found == rows.cend() ? nullptr : &*found;
}

QObject *HomeScreenState::pageState() const
{
    return m_page.get();
}

QString HomeScreenState::pageFile() const
{
    return QString::fromLatin1(pageRow().file);
}

QString HomeScreenState::pageName() const
{
    return QString::fromLatin1(pageRow().name);
}

QString HomeScreenState::pageKey() const
{
    // Section value 3 with record 42 at version 5 gives "3:42:5". Choosing the same section again
    // from the navigation gives "3:0:6", another key although the section is the same.
    return QStringLiteral("%1:%2:%3").arg(int(m_section)).arg(m_focusId).arg(m_pageVersion);
}

int HomeScreenState::navigationIndex() const
{
    // Gives -1 when the current section is not among the visible ones.
    return int(CrmSection::visibleSections().indexOf(m_section));
}

QVariantList HomeScreenState::navigation() const
{
    // Built from the same list, in the same order, as navigationIndex() searches, so that index
    // points at the matching entry here.
    QVariantList entries;
    for (CrmSection::Section section : CrmSection::visibleSections()) {
        entries.append(QVariantMap{
            {QStringLiteral("section"), int(section)},
            {QStringLiteral("label"), CrmSection::label(section)},
            {QStringLiteral("glyph"), CrmSection::glyph(section)},
            {QStringLiteral("icon"), uint(CrmSection::icon(section))},
        });
    }
    return entries;
}

void HomeScreenState::select(CrmSection::Section section)
{
    // The raised version changes the page's key even when this section is already shown.
    showPage(section, 0, m_pageVersion + 1);
}

void HomeScreenState::openResource(CrmSection::Section section, qint64 id)
{
    // The version stays; the record's id is what tells this page's key from that of the plain
    // list.
    showPage(section, id, m_pageVersion);
}

void HomeScreenState::editKept(const QString &id)
{
    if (!m_outbox) return;
    const auto &changes = m_outbox->changes();
    const auto found = std::find_if(changes.cbegin(), changes.cend(),
        [&id](const KeptChange &change) { return change.id == id; });
    // An id that is not in the outbox changes nothing on the screen.
    if (found == changes.cend()) return;
    const CrmSection::Section section = CrmSection::forTargetType(found->resource);
    if (found->action == KeptChange::Action::Update) {
        // The record, with the kept values over it, where the agent edits it as any other.
        openResource(section, found->recordId.toLongLong());
        // A recordId that does not read as a number becomes 0, which opens the list with no record
        // in focus.
        return;
    }
    // showPage() makes the list's state before it returns, so resourcePage() below can already
    // find the new page to open the editor on.
    select(section);
    QVariantMap record = found->fields.toVariantMap();
    record.insert(QStringLiteral("id"), keptReference(found->id));
    if (ResourcePageState *list = resourcePage()) list->edit(record);
}

void HomeScreenState::takeOfferedAction()
{
    // The page that offered it; another page offers nothing.
    if (m_page) m_page->takeOfferedAction();
}

void HomeScreenState::signOut()
{
    m_session->signOut();
}

void HomeScreenState::showPage(CrmSection::Section section, qint64 focusId, int version)
{
    m_section = section;
    // Zero stands for no record in focus, and negative ids become it: -5 gives 0, 42 stays 42.
    m_focusId = focusId > 0 ? focusId : 0;
    m_pageVersion = version;
    // Every change of the page's identity makes a fresh page: search, scroll and data go. The
    // old page's state goes after the view has let go of it.
    if (m_page) m_page.release()->deleteLater();
    // m_page is null from here until a factory fills it. It stays null for a section without a row
    // or a factory, which pageRow() and the check below rely on.
    const PageRow *row = rowOf(section);
    if (row && row->make) m_page = row->make(*this);
    // The page's snack-bar lines are the screen's.
    if (m_page) {
        connect(m_page.get(), &PageState::message, this, &HomeScreenState::message);
        connect(m_page.get(), &PageState::actionOffered, this, &HomeScreenState::actionOffered);
    }
    // Emitted last, when section, focus, version and page state agree; a view reading them earlier
    // could pair the new section with the old page.
    Q_EMIT pageChanged();
}

void HomeScreenState::openNotification()
{
    if (!m_notifications) return;
    // A contract first; a planner task set at the same time opens on the next run, which
    // clearing the contract's value starts.
    if (const std::optional<qint64> contract = m_notifications->openedContractId()) {
        qCInfo(lcNotifications) << "Opening contract" << *contract << "from a notification";
        showPage(CrmSection::Contracts, *contract, m_pageVersion);
        // Cleared only after the contract's page is shown. The run this starts may open a waiting
        // task, whose page must come second to remain on the screen; clearing first would let the
        // contract replace it.
        m_notifications->setOpenedContractId(std::nullopt);
        Q_EMIT recordOpenedFromNotification();
    } else if (const std::optional<qint64> task = m_notifications->openedPlannerId()) {
        qCInfo(lcNotifications) << "Opening planner task" << *task << "from a notification";
        showPage(CrmSection::Planner, *task, m_pageVersion);
        // A further run started by this clearing finds neither value set and ends there.
        m_notifications->setOpenedPlannerId(std::nullopt);
        Q_EMIT recordOpenedFromNotification();
    }
}
