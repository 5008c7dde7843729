// Process entry: platform, locale and style, then the root object and its window.
#include "keychainsecurestore.h"
#include "serviceaddress.h"
#include "tezocrmapp.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QTranslator>

#include <cstdio>
#include <tuple>

Q_IMPORT_QML_PLUGIN(TezoCrm_AppPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_UiPlugin)
Q_IMPORT_QML_PLUGIN(TezoCrm_SessionPlugin)

namespace {

// For the start-up benchmark: prints one line when the first frame of the sign-in screen is
// on screen, then quits.
void reportFirstLoginFrame(QQmlApplicationEngine &engine)
{
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window) {
        return;
    }
    auto *login = window->findChild<QQuickItem *>(QStringLiteral("loginLoader"));
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [login] {
        if (login && login->isVisible()) {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TEZO CRM"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("TEZO CRM"));
    QGuiApplication::setOrganizationName(QStringLiteral("TEZO"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tezo-crm"));

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTranslation);
    }
    QGuiApplication::setFont(QFont(QStringLiteral("Segoe UI")));
    QQuickStyle::setStyle(QStringLiteral("Material"));

    TezoCrmApp root(std::make_unique<KeychainSecureStore>(), ServiceAddress::baseUrl());
    std::ignore
        = root.session(); // creates the service client and the session controller; restore starts

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)}});
    engine.load(QUrl(QStringLiteral("qrc:/TezoCrm/App/Main.qml")));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    if (qEnvironmentVariableIsSet("TEZO_CRM_EXIT_AFTER_FIRST_FRAME")) {
        reportFirstLoginFrame(engine);
    }
    return QGuiApplication::exec();
}
