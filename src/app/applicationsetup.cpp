#include "applicationsetup.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQuickStyle>
#include <QTranslator>

void setUpApplication()
{
    // The scene graph packs small images into one shared texture of 2048x1024 pixels (8 MB,
    // held in main memory where the GPU is emulated). The window's few small images fit one of
    // 512x512; a larger image would get a texture of its own. Either may be set from outside.
    for (const char *side : {"QSG_ATLAS_WIDTH", "QSG_ATLAS_HEIGHT"}) {
        if (!qEnvironmentVariableIsSet(side)) qputenv(side, "512");
    }

    QGuiApplication::setApplicationName(QStringLiteral("TEZO CRM"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("TEZO CRM"));
    QGuiApplication::setOrganizationName(QStringLiteral("TEZO"));
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.tezo.crm"));

    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto *qtTranslation = new QTranslator(QCoreApplication::instance());
    if (qtTranslation->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTranslation);
    }
    QGuiApplication::setFont(QFont(QStringLiteral("Segoe UI")));
    QQuickStyle::setStyle(QStringLiteral("Material"));
}
