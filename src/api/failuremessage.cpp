/*
 * Recovers display text from a captured exception by rethrowing it; ApiException must be caught
 * before its base std::exception, and empty messages, null pointers and unknown types get the
 * fallback.
 */
#include "failuremessage.h"

#include "apiexception.h"

QString failureMessage(const std::exception_ptr &failure)
{
    QString fallback = QStringLiteral("Не удалось загрузить данные");
    if (!failure) {
        return fallback;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message().isEmpty() ? fallback : error.message();
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        return text.isEmpty() ? fallback : text;
    } catch (...) { }
    return fallback;
}
