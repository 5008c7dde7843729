#include "applicationsetup.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQuickStyle>
#include <QTranslator>

void setUpApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("TEZO CRM"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("TEZO CRM"));
    QGuiApplication::setOrganizationName(QStringLiteral("TEZO"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tezo-crm"));

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto *qtTranslation = new QTranslator(QCoreApplication::instance());
    if (qtTranslation->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTranslation);
    }
    QGuiApplication::setFont(QFont(QStringLiteral("Segoe UI")));
    QQuickStyle::setStyle(QStringLiteral("Material"));
}
