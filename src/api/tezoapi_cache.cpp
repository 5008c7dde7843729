// Offline copies of what the service last answered, kept in the secure store per user id.
#include "tezoapi.h"

#include "securestore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QString> TezoApi::cacheKey(const QString &name) const
{
    if (!m_userId) {
        return std::nullopt;
    }
    return QStringLiteral("offline_cache_%1_%2").arg(*m_userId).arg(name);
}

QCoro::Task<> TezoApi::writeCache(QString name, QJsonValue value)
{
    const std::optional<QString> key = cacheKey(name);
    if (!key) {
        co_return;
    }
    const QJsonDocument document
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    co_await m_storage->write(*key, QString::fromUtf8(document.toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<QVariantMap>> TezoApi::readCacheMap(QString name)
{
    const std::optional<QString> key = cacheKey(name);
    if (!key) {
        co_return std::nullopt;
    }
    const std::optional<QString> text = co_await m_storage->read(*key);
    if (!text) {
        co_return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject()) {
        co_return std::nullopt; // damaged copies read as no copy
    }
    co_return document.object().toVariantMap();
}

QCoro::Task<QVariantList> TezoApi::readCacheList(QString name)
{
    const std::optional<QString> key = cacheKey(name);
    if (!key) {
        co_return QVariantList{};
    }
    const std::optional<QString> text = co_await m_storage->read(*key);
    if (!text) {
        co_return QVariantList{};
    }
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    co_return document.isArray() ? Json::asMapList(document.array().toVariantList())
                                 : QVariantList{};
}
