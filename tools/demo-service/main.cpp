/*
 * Starts the demo service: reads the settings from the environment, opens the server with them,
 * listens on a local port and then enters the Qt event loop. A failure in one of these steps
 * prints its message to stderr and ends the process with code 1. The banner goes to stdout after
 * the port is open, so a starter that has read its last line can connect.
 */
#include "demoserver.h"
#include "faultcontrol.h"
#include "serviceconfig.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tezo-demo-service"));

    QTextStream out(stdout);
    QTextStream err(stderr);

    QString error;
    const std::optional<demo::ServiceConfig> config
        = demo::ServiceConfig::fromEnvironment(QProcessEnvironment::systemEnvironment(), &error);
    if (!config) {
        err << error << Qt::endl;
        return 1;
    }

    demo::DemoServer server;
    if (!server.open(*config, &error)) {
        err << error << Qt::endl;
        return 1;
    }

    const quint16 port = server.listen(config->port);
    // Zero stands for failure here. On success the banner prints the returned port, not the
    // configured one.
    if (port == 0) {
        err << QStringLiteral("Не удалось открыть порт %1 на 127.0.0.1 (занят?)").arg(config->port)
            << Qt::endl;
        return 1;
    }

    // A password that came from the environment is replaced by a placeholder in the banner;
    // otherwise the configured account's password is printed as it is.
    const QString password = config->demoPasswordFromEnvironment
        ? QStringLiteral("<пароль из TEZO_DEMO_PASSWORD>")
        : config->demoAccount.password;
    // The counts are worked out from the configured book, not read from the database, so they are
    // shown only when the server reports that it seeded the book.
    const demo::DemoBook::Counts counts = demo::DemoBook::countsFor(config->book);
    const QString book = server.seededDemoBook()
        ? QStringLiteral("%1 клиентов, %2 автомобилей, %3 договоров, %4 задач (%5)")
              .arg(counts.clients)
              .arg(counts.vehicles)
              .arg(counts.contracts)
              .arg(counts.tasks)
              .arg(demo::DemoBook::nameOf(config->book))
        : QStringLiteral("уже в базе");
    out << QStringLiteral("listening on 127.0.0.1:%1").arg(port) << Qt::endl
        << QStringLiteral("API: http://127.0.0.1:%1%2").arg(port).arg(demo::DemoServer::basePath())
        << Qt::endl
        << QStringLiteral("База данных: %1").arg(server.database().filePath()) << Qt::endl
        << QStringLiteral("Демо-данные: %1").arg(book) << Qt::endl
        << QStringLiteral("Текущее время сервиса: %1%2")
               .arg(demo::ServiceClock::format(server.clock().now()),
                   server.clock().isFixed() ? QStringLiteral(" (фиксировано)") : QString())
        << Qt::endl;
    if (!config->controlToken.isEmpty()) {
        out << QStringLiteral("Управление сбоями: %1 (токен из TEZO_DEMO_CONTROL_TOKEN)")
                   .arg(demo::FaultControl::path())
            << Qt::endl;
    }
    // The last line of the banner: those who start the service wait for it.
    out << QStringLiteral("Демо-аккаунт: %1 / %2").arg(config->demoAccount.email, password)
        << Qt::endl;

    return app.exec();
}
