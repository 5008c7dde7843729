// Process entry: platform, locale and style; the notification service; then the root object
// and its window.
#include "applicationsetup.h"
#include "commandline.h"
#include "crmsection.h"
#include "detached.h"
#include "homescreenstate.h"
#include "keychainsecurestore.h"
#include "notificationservice.h"
#include "pagestate.h"
#include "serviceaddress.h"
#include "tezocrmapp.h"
#include "windowmodules.h"
#include "windowplacement.h"

#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
#include "singleinstance.h"
#endif

#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
#include <QGuiApplication>
using Application = QGuiApplication;
#else
#include <QApplication> // tray messages, the notifications there, live in Qt Widgets
using Application = QApplication;
#endif
#include <QMetaEnum>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <tuple>

namespace {

// For the start-up benchmark and the end-to-end test: prints "first-frame" once when the first
// frame of the sign-in screen is on screen, and quits then when asked to.
void reportFirstLoginFrame(QQuickWindow *window, bool quit)
{
    auto *login = window->findChild<QQuickItem *>(QStringLiteral("loginLoader"));
    auto reported = std::make_shared<bool>(false);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [login, quit, reported] {
        if (login && login->isVisible() && !*reported) {
            *reported = true;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            if (quit) QCoreApplication::exit(0);
        }
    });
}

// The section that lists this record kind ("clients", "contracts", ...), if one does.
std::optional<CrmSection::Section> listSection(const QString &kind)
{
    const QMetaEnum sections = QMetaEnum::fromType<CrmSection::Section>();
    for (int i = 0; i < sections.keyCount(); ++i) {
        const auto section = static_cast<CrmSection::Section>(sections.value(i));
        if (!kind.isEmpty() && CrmSection::resourcePath(section) == kind) return section;
    }
    return std::nullopt;
}

// For the start-up benchmark: prints "home-ready" once the home screen is on screen with its
// first page's data, and quits then when asked to ("home-failed" when that load fails). A kind
// of record ("contracts") opens that list as the home screen appears, the way choosing it in
// the navigation does, and the report waits for its first page; "frame" reports the first
// frame of the home screen as it opens, without waiting for any data.
//
// The frame must be one whose scene was synchronised after the page had its data: with the
// threaded render loop a frame synchronised earlier may still be on its way to the screen.
// Synchronisation and the swap are both seen on the render thread, in that order.
void reportHomeReady(QQuickWindow *window, TezoCrmApp *root, const QString &mode, bool quit)
{
    struct Report {
        bool watching = false;
        bool failed = false;
        std::atomic<bool> ready{false}; // the page has its data (GUI thread)
        std::atomic<bool> synchronised{false}; // a frame took it into the scene
        std::atomic<bool> printed{false};
    };
    auto report = std::make_shared<Report>();
    const std::optional<CrmSection::Section> section = listSection(mode);
    const bool waitForData = mode != QLatin1String("frame");
    const auto markReady = [report, window](bool failed) {
        report->failed = failed;
        report->ready = true;
        window->update();
    };

    QObject::connect(
        root, &TezoCrmApp::homeChanged, window, [root, section, waitForData, report, markReady] {
            HomeScreenState *home = root->home();
            if (!home || report->watching) return;
            report->watching = true;
            if (section) home->select(*section);
            auto *page = qobject_cast<PageState *>(home->pageState());
            if (!waitForData || !page || !page->loading()) {
                markReady(page && !page->error().isEmpty());
                return;
            }
            QObject::connect(page, &PageState::loadingChanged, page, [page, markReady] {
                if (!page->loading()) markReady(!page->error().isEmpty());
            });
        });
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [report] {
            if (report->ready) report->synchronised = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [report, quit] {
            if (!report->synchronised || report->printed.exchange(true)) return;
            std::fputs(report->failed ? "home-failed\n" : "home-ready\n", stdout);
            std::fflush(stdout);
            if (quit) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                    Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
}

// The notification service is ready (and has seen a click that launched the process) before
// the root exists; nothing else happens before the first frame.
QCoro::Task<> start(QQmlApplicationEngine &engine, std::unique_ptr<TezoCrmApp> &root)
{
    co_await NotificationService::instance()->initialize();

    root = std::make_unique<TezoCrmApp>(std::make_unique<KeychainSecureStore>(),
        ServiceAddress::baseUrl(), NotificationService::instance());
    root->setStartHidden(startHiddenRequested(QCoreApplication::arguments()));
    root->start(); // the stored session and the lock's switch are read at once

    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(root.get())}});
    engine.load(QUrl(QStringLiteral("qrc:/TezoCrm/App/Main.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) {
        QCoreApplication::exit(1);
        co_return;
    }
    root->watch(window);
    WindowPlacement::manage(window, new QSettings(window));
    if (qEnvironmentVariableIsSet("TEZO_CRM_EXIT_AFTER_FIRST_FRAME")) {
        reportFirstLoginFrame(window, true);
    } else if (qEnvironmentVariableIsSet("TEZO_CRM_REPORT_FIRST_FRAME")) {
        reportFirstLoginFrame(window, false);
    }
    if (qEnvironmentVariableIsSet("TEZO_CRM_EXIT_AFTER_HOME_READY")) {
        reportHomeReady(
            window, root.get(), qEnvironmentVariable("TEZO_CRM_EXIT_AFTER_HOME_READY"), true);
    } else if (qEnvironmentVariableIsSet("TEZO_CRM_REPORT_HOME_READY")) {
        reportHomeReady(
            window, root.get(), qEnvironmentVariable("TEZO_CRM_REPORT_HOME_READY"), false);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (answerCommandLine(argc, argv)) return 0; // --help, --version: no display needed
    Application application(argc, argv);
    setUpApplication();

    std::unique_ptr<TezoCrmApp> root; // outlives the engine, whose window binds to it
#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
    // A second start brings the running program's window forward instead. The desktop reaches
    // the program through the same name: for the window, and for a notification clicked
    // (also one that made it start this program: the call waits until the name is taken).
    SingleInstance instance;
    if (!qEnvironmentVariableIsSet("TEZO_CRM_ALLOW_SECOND_INSTANCE") && !instance.claim()) {
        if (instance.activateRunning()) return 0;
    }
    QObject::connect(&instance, &SingleInstance::activated, &instance, [&root] {
        if (root) root->showWindow();
    });
    QObject::connect(&instance, &SingleInstance::notificationClicked, &instance,
        [](const QString &payload) { NotificationService::instance()->openNotification(payload); });
#endif
    QQmlApplicationEngine engine;
    startDetached(start(engine, root), "Start-up");
    return Application::exec();
}
