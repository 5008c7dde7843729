#pragma once

#include "clock.h"
#include "communicationsstate.h"
#include "crmsection.h"
#include "dashboardstate.h"
#include "globalsearchstate.h"
#include "gptplaceholderstate.h"
#include "outbox.h"
#include "partnerstate.h"
#include "resourcepagestate.h"
#include "schedulerpopupsstate.h"
#include "sessioncontroller.h"
#include "settingsstate.h"
#include "statisticsstate.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <chrono>
#include <memory>
#include <vector>

class NotificationService;
class SignedInWork;
class TezoApi;

// The state of the signed-in main screen: which section is shown and for which record, the
// identity of the page (a new identity means a fresh page), the navigation entries, and the
// signed-in background work, which lives as long as this object. A clicked notification opens
// its contract or planner task here.
class HomeScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application root while the main screen is shown")

    Q_PROPERTY(CrmSection::Section section READ section NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(qint64 focusId READ focusId NOTIFY pageChanged)
    Q_PROPERTY(int pageVersion READ pageVersion NOTIFY pageChanged)
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY pageChanged)
    // The page's view: its file, its object name and the state it is given (null for a page
    // without one).
    Q_PROPERTY(QString pageFile READ pageFile NOTIFY pageChanged)
    Q_PROPERTY(QString pageName READ pageName NOTIFY pageChanged)
    Q_PROPERTY(QObject *pageState READ pageState NOTIFY pageChanged)
    // The position of the section in the navigation; -1 for a section without an entry.
    Q_PROPERTY(int navigationIndex READ navigationIndex NOTIFY pageChanged)
    Q_PROPERTY(QVariantList navigation READ navigation CONSTANT)
    Q_PROPERTY(ResourcePageState *resourcePage READ resourcePage NOTIFY pageChanged)
    Q_PROPERTY(DashboardState *dashboardPage READ dashboardPage NOTIFY pageChanged)
    Q_PROPERTY(StatisticsState *statisticsPage READ statisticsPage NOTIFY pageChanged)
    Q_PROPERTY(SettingsState *settingsPage READ settingsPage NOTIFY pageChanged)
    Q_PROPERTY(CommunicationsState *communicationsPage READ communicationsPage NOTIFY pageChanged)
    Q_PROPERTY(PartnerState *partnerPage READ partnerPage NOTIFY pageChanged)
    Q_PROPERTY(GptPlaceholderState *gptPage READ gptPage NOTIFY pageChanged)
    // The global search, for as long as the screen: a chosen hit opens its record here.
    Q_PROPERTY(GlobalSearchState *search READ search CONSTANT)
    Q_PROPERTY(SessionController *session READ session CONSTANT)
    // The scheduler's pop-up reminders over the page, for as long as the screen.
    Q_PROPERTY(SchedulerPopupsState *popups READ popups CONSTANT)
    // The user's changes kept on the device until they are sent; null without a user id.
    Q_PROPERTY(Outbox *outbox READ outbox CONSTANT)

public:
    static constexpr std::chrono::milliseconds FollowSentDelay{500};

    // None of the inputs is owned; all must outlive this object.
    HomeScreenState(TezoApi *api, SessionController *session, NotificationService *notifications,
        Clock clock = systemClock(), QObject *parent = nullptr);
    ~HomeScreenState() override;

    // Shows the first page, starts the background work and opens a notification clicked before
    // the screen existed.
    void start();

    [[nodiscard]] CrmSection::Section section() const { return m_section; }
    [[nodiscard]] QString title() const { return CrmSection::label(m_section); }
    [[nodiscard]] qint64 focusId() const { return m_focusId; }
    [[nodiscard]] int pageVersion() const { return m_pageVersion; }
    // Section, focus id and version: the page is made afresh whenever it changes.
    [[nodiscard]] QString pageKey() const;
    [[nodiscard]] QString pageFile() const;
    [[nodiscard]] QString pageName() const;
    [[nodiscard]] QObject *pageState() const;
    [[nodiscard]] int navigationIndex() const;
    // One entry per navigable section: {section, label, glyph, icon}.
    [[nodiscard]] QVariantList navigation() const;
    // The page's state as its own type while that page is shown; null otherwise. Each showing
    // of a page is a fresh state with fresh requests, so the overview's figures follow edits
    // made in the other sections.
    [[nodiscard]] ResourcePageState *resourcePage() const { return pageAs<ResourcePageState>(); }
    [[nodiscard]] DashboardState *dashboardPage() const { return pageAs<DashboardState>(); }
    [[nodiscard]] StatisticsState *statisticsPage() const { return pageAs<StatisticsState>(); }
    [[nodiscard]] SettingsState *settingsPage() const { return pageAs<SettingsState>(); }
    [[nodiscard]] CommunicationsState *communicationsPage() const
    {
        return pageAs<CommunicationsState>();
    }
    [[nodiscard]] PartnerState *partnerPage() const { return pageAs<PartnerState>(); }
    [[nodiscard]] GptPlaceholderState *gptPage() const { return pageAs<GptPlaceholderState>(); }
    [[nodiscard]] GlobalSearchState *search() const { return m_search.get(); }
    // The app lock whose switch the settings page shows; not owned.
    void setAppLock(AppLockController *appLock) { m_appLock = appLock; }
    // Whether closing the window leaves the program running; the settings page tells.
    void setBackgroundMode(BackgroundMode *mode) { m_backgroundMode = mode; }
    [[nodiscard]] SessionController *session() const { return m_session; }
    [[nodiscard]] SchedulerPopupsState *popups() const { return m_popups.get(); }
    [[nodiscard]] Outbox *outbox() const { return m_outbox.get(); }

    // A navigation choice: the section afresh, without a record, even when it is shown now.
    Q_INVOKABLE void select(CrmSection::Section section);
    // The section with this record in focus (0 for none); the version stays.
    Q_INVOKABLE void openResource(CrmSection::Section section, qint64 id = 0);
    Q_INVOKABLE void signOut();
    // "Изменить" of a kept change: a new record opens in the editor of its section, where it
    // is changed as kept; an edit opens its record in its section.
    Q_INVOKABLE void editKept(const QString &id);
    // The snack bar's button of the page's last actionOffered().
    Q_INVOKABLE void takeOfferedAction();

Q_SIGNALS:
    void pageChanged();
    // A clicked notification has opened its record: whatever stood over the page closes.
    void recordOpenedFromNotification();
    // One line for the snack bar: the screen's own and those of the page shown.
    void message(const QString &text);
    // A line with a button, from the page shown: the button calls takeOfferedAction().
    void actionOffered(const QString &text, const QString &action);

private:
    // A page of the screen: the section, the view's file and object name, and what makes the
    // page's state and starts it (none for a page without state). Adding a page is a row.
    struct PageRow {
        CrmSection::Section section;
        const char *file;
        const char *name;
        std::unique_ptr<PageState> (*make)(HomeScreenState &home);
    };
    static const std::vector<PageRow> &pageRows();
    [[nodiscard]] static const PageRow *rowOf(CrmSection::Section section);
    // The row of the section shown; a page saying it is not ready for a section without one or
    // while its state is not made.
    [[nodiscard]] const PageRow &pageRow() const;
    template<typename State> [[nodiscard]] State *pageAs() const
    {
        return qobject_cast<State *>(m_page.get());
    }

    void showPage(CrmSection::Section section, qint64 focusId, int version);
    void keptChangeSent(const QString &resource);
    void followSentChanges();
    // Hands the new tasks kept on the device to the notifications when they have changed.
    void remindKeptTasks();
    void openNotification();

    TezoApi *m_api;
    SessionController *m_session;
    QPointer<NotificationService> m_notifications;
    Clock m_clock;
    std::unique_ptr<SignedInWork> m_work;
    std::unique_ptr<PageState> m_page; // the state of the page shown, if it has one
    std::unique_ptr<GlobalSearchState> m_search;
    std::unique_ptr<SchedulerPopupsState> m_popups;
    std::unique_ptr<Outbox> m_outbox;
    // The kinds of the kept changes sent lately, followed once the timer fires.
    QSet<QString> m_sentKinds;
    QTimer m_afterSending;
    QVariantList m_keptTasks; // as last handed to the notifications
    QTimer m_keptTasksSync;
    QPointer<AppLockController> m_appLock;
    QPointer<BackgroundMode> m_backgroundMode;
    CrmSection::Section m_section = CrmSection::Dashboard;
    qint64 m_focusId = 0;
    int m_pageVersion = 0;
};
