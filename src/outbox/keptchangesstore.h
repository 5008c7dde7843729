#pragma once

#include "keptchange.h"

#include <QCoroTask>

class SecureStore;

// The kept changes of each user in the secure store, one list per user id, read and written
// whole: a crash between two writes leaves one list or the other, never half of one.
class KeptChangesStore
{
public:
    explicit KeptChangesStore(SecureStore *store);

    // The user's changes in the order made; what could not be read is said in the reading's
    // error. A failing store throws SecureStoreError.
    QCoro::Task<KeptChangesReading> load(qint64 userId);
    // Replaces the user's list with these changes (none: the entry is removed). A failing store
    // (full, locked, gone) throws SecureStoreError and the stored list stays as it was.
    QCoro::Task<> save(qint64 userId, QList<KeptChange> changes);

private:
    SecureStore *m_store;
};
