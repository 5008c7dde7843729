/*
 * Builds the service's settings from the TEZO_DEMO_* environment variables on top of built-in
 * defaults. Variables are read one after another, and an unset or empty one leaves its default in
 * place. The first bad value ends the reading: the caller gets no configuration at all, only a
 * message in Russian if it passed a place for one. The demo account starts from its own defaults,
 * and its email and password can be replaced independently of each other.
 */
#include "serviceconfig.h"

#include "recordschema.h"

#include <QDir>
#include <QStandardPaths>

namespace demo {

std::optional<ServiceConfig> ServiceConfig::fromEnvironment(
    const QProcessEnvironment &environment, QString *errorMessage)
{
    // Filled step by step and returned only at the end, so a half-read configuration never reaches
    // the caller.
    ServiceConfig config;
    config.demoAccount = defaultDemoAccount();

    const QString port = environment.value(QStringLiteral("TEZO_DEMO_PORT")).trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        // The range check must come before the cast: 65536 is a valid uint but would turn into
        // port 0 as quint16. Port 0 itself is accepted.
        if (!ok || value > 65535) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Некорректный порт в TEZO_DEMO_PORT: %1").arg(port);
            return std::nullopt;
        }
        config.port = static_cast<quint16>(value);
    }

    const QString database = environment.value(QStringLiteral("TEZO_DEMO_DB")).trimmed();
    config.databasePath = database.isEmpty() ? defaultDatabasePath() : database;
    // Only the default can be empty here, when the platform offers no writable data location.
    if (config.databasePath.isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("Не удалось определить каталог для базы данных; "
                                           "задайте TEZO_DEMO_DB");
        return std::nullopt;
    }

    const QString email = environment.value(QStringLiteral("TEZO_DEMO_EMAIL")).trimmed();
    if (!email.isEmpty()) {
        // Normalized first, so the form that is checked is also the form that is kept.
        const QString normalized = Accounts::normalizeEmail(email);
        if (!Accounts::isPlausibleEmail(normalized)) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Некорректный email в TEZO_DEMO_EMAIL");
            return std::nullopt;
        }
        config.demoAccount.email = normalized;
    }

    // Not trimmed, unlike the values above: spaces at the ends belong to the password and count
    // towards its length.
    const QString password = environment.value(QStringLiteral("TEZO_DEMO_PASSWORD"));
    if (!password.isEmpty()) {
        if (password.size() < Accounts::kMinPasswordLength) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Пароль в TEZO_DEMO_PASSWORD должен содержать "
                                               "минимум %1 символов")
                                    .arg(Accounts::kMinPasswordLength);
            return std::nullopt;
        }
        config.demoAccount.password = password;
        // Set only for a password from the environment, so it tells that case apart even if the
        // text equals the default.
        config.demoPasswordFromEnvironment = true;
    }

    const QString book = environment.value(QStringLiteral("TEZO_DEMO_BOOK")).trimmed();
    if (!book.isEmpty()) {
        // An unknown name yields no value and must be refused before the dereference below.
        const std::optional<DemoBook::Size> size = DemoBook::sizeFromName(book);
        if (!size) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Некорректное значение TEZO_DEMO_BOOK: %1 "
                                               "(ожидается standard или large)")
                                    .arg(book);
            return std::nullopt;
        }
        config.book = *size;
    }

    const QString now = environment.value(QStringLiteral("TEZO_DEMO_NOW")).trimmed();
    if (!now.isEmpty()) {
        config.fixedNow = RecordSchema::parseDateTime(now);
        // ServiceClock takes an invalid moment as none being set and falls back to the wall clock,
        // so a mistyped date let through would go unnoticed.
        if (!config.fixedNow.isValid()) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Некорректная дата в TEZO_DEMO_NOW: %1 "
                                               "(ожидается, например, 2025-03-14T12:00:00)")
                                    .arg(now);
            return std::nullopt;
        }
    }

    const QString lifetime = environment.value(QStringLiteral("TEZO_DEMO_TOKEN_TTL")).trimmed();
    if (!lifetime.isEmpty()) {
        bool ok = false;
        const qint64 seconds = lifetime.toLongLong(&ok);
        // The whole text must be an integer: "3600" passes, while "60s", "1.5", "0" and "-5" are
        // refused.
        if (!ok || seconds < 1) {
            if (errorMessage)
                *errorMessage
                    = QStringLiteral("Некорректный срок жизни токена в TEZO_DEMO_TOKEN_TTL: "
                                     "%1 (ожидается целое число секунд больше нуля)")
                          .arg(lifetime);
            return std::nullopt;
        }
        config.tokenLifetimeSeconds = seconds;
    }

    // A secret: never echoed, not even in the error about it.
    const QString control = environment.value(QStringLiteral("TEZO_DEMO_CONTROL_TOKEN"));
    // Also taken untrimmed, so surrounding spaces are part of the token.
    if (!control.isEmpty()) {
        if (control.size() < kMinControlTokenLength) {
            if (errorMessage)
                *errorMessage = QStringLiteral("Токен управления в TEZO_DEMO_CONTROL_TOKEN должен "
                                               "содержать минимум %1 символа")
                                    .arg(kMinControlTokenLength);
            return std::nullopt;
        }
        config.controlToken = control;
    }

    return config;
}

// Qt derives this location from the application and organization names, so these must be set
// before the call. The directory is not created here. An empty result makes fromEnvironment() ask
// for TEZO_DEMO_DB.
QString ServiceConfig::defaultDatabasePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) return {};
    return QDir(dir).filePath(QStringLiteral("demo.sqlite"));
}

// These values skip the checks fromEnvironment() applies to the variables, so an edited email must
// already be in normalized form and an edited password long enough.
DemoAccount ServiceConfig::defaultDemoAccount()
{
    DemoAccount account;
    account.email = QStringLiteral("demo@tezo.local");
    account.password = QStringLiteral("demo12345");
    account.name = QStringLiteral("Анна Сергеевна Петрова");
    account.phone = QStringLiteral("+7 912 345-67-89");
    account.city = QStringLiteral("Екатеринбург");
    account.address = QStringLiteral("ул. Малышева, 51, офис 204");
    return account;
}

} // namespace demo
