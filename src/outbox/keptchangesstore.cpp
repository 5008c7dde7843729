/*
 * Maps a user's kept changes to a single secure-store entry keyed by the user id, where no entry
 * and an empty list mean the same in both directions.
 */
#include "keptchangesstore.h"

#include "securestore.h"

KeptChangesStore::KeptChangesStore(SecureStore *store)
    : m_store(store)
{ }

QCoro::Task<KeptChangesReading> KeptChangesStore::load(qint64 userId)
{
    const std::optional<QString> text = co_await m_store->read(keptChangesKey(userId));
    co_return text ? readKeptChanges(*text) : KeptChangesReading{};
}

QCoro::Task<> KeptChangesStore::save(qint64 userId, QList<KeptChange> changes)
{
    if (changes.isEmpty()) {
        co_await m_store->remove(keptChangesKey(userId));
    } else {
        co_await m_store->write(keptChangesKey(userId), keptChangesText(changes));
    }
}
