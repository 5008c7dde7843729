/*
 * Keeps a page's loading flag and error in step with its numbered loads, signalling only real
 * changes.
 */
#include "pagestate.h"

PageState::PageState(QObject *parent)
    : QObject(parent)
{ }

quint64 PageState::beginLoad()
{
    setLoading(true);
    setError(QString());
    return ++m_load;
}

bool PageState::endLoad(quint64 load, const QString &error)
{
    if (!isCurrent(load)) {
        return false;
    }
    // The error goes first, so a handler of loadingChanged already sees the outcome.
    setError(error);
    setLoading(false);
    return true;
}

void PageState::setLoading(bool loading)
{
    if (m_loading == loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void PageState::setError(const QString &error)
{
    if (m_error == error) return;
    m_error = error;
    Q_EMIT errorChanged();
}
