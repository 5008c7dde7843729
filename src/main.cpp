// Process entry: platform, locale and style; the notification service; then the root object
// and its window.
#include "detached.h"
#include "keychainsecurestore.h"
#include "notificationservice.h"
#include "serviceaddress.h"
#include "tezocrmapp.h"

#ifdef TEZO_FREEDESKTOP_NOTIFICATIONS
#include <QGuiApplication>
using Application = QGuiApplication;
#else
#include <QApplication> // tray messages, the notifications there, live in Qt Widgets
using Application = QApplication;
#endif
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <tuple>

Q_IMPORT_QML_PLUGIN(TezoCrm_AppPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_CorePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_LoginPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_HomePlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SecurityPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_RecordsPlugin)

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

// The notification service is ready (and has seen a click that launched the process) before
// the root exists; nothing else happens before the first frame.
QCoro::Task<> start(QQmlApplicationEngine &engine, std::unique_ptr<TezoCrmApp> &root)
{
    co_await NotificationService::instance()->initialize();

    root = std::make_unique<TezoCrmApp>(std::make_unique<KeychainSecureStore>(),
        ServiceAddress::baseUrl(), NotificationService::instance());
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
    if (qEnvironmentVariableIsSet("TEZO_CRM_EXIT_AFTER_FIRST_FRAME")) {
        reportFirstLoginFrame(window, true);
    } else if (qEnvironmentVariableIsSet("TEZO_CRM_REPORT_FIRST_FRAME")) {
        reportFirstLoginFrame(window, false);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    Application::setApplicationName(QStringLiteral("TEZO CRM"));
    Application::setApplicationDisplayName(QStringLiteral("TEZO CRM"));
    Application::setOrganizationName(QStringLiteral("TEZO"));
    Application::setDesktopFileName(QStringLiteral("tezo-crm"));

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTranslation);
    }
    Application::setFont(QFont(QStringLiteral("Segoe UI")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    std::unique_ptr<TezoCrmApp> root; // outlives the engine, whose window binds to it
    QQmlApplicationEngine engine;
    startDetached(start(engine, root), "Start-up");
    return Application::exec();
}
