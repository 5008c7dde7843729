#pragma once

#include <QJsonValue>
#include <QString>

namespace demo {

// Result of one API operation, independent of HTTP plumbing: on success the
// payload that goes under "data", otherwise a status and a Russian message.
struct Outcome {
    int status = 200;
    QJsonValue data;
    QString message;

    bool isOk() const { return status >= 200 && status < 300; }

    static Outcome ok(const QJsonValue &data, int status = 200)
    {
        Outcome outcome;
        outcome.status = status;
        outcome.data = data;
        return outcome;
    }
    static Outcome failure(int status, const QString &message)
    {
        Outcome outcome;
        outcome.status = status;
        outcome.message = message;
        return outcome;
    }
    static Outcome invalid(const QString &message) { return failure(422, message); }
    static Outcome notFound() { return failure(404, QStringLiteral("Не найдено")); }
    static Outcome storageError()
    {
        return failure(500, QStringLiteral("Внутренняя ошибка сервера"));
    }
};

} // namespace demo
