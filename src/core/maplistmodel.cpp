/*
 * Serves maps of values to views by role number: roleNames() gives the name at position i the
 * number Qt::UserRole + 1 + i, and data() undoes that sum, so both must keep the same offset.
 */
#include "maplistmodel.h"

MapListModel::MapListModel(QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent)
    , m_roles(std::move(roles))
{ }

void MapListModel::reset(QList<QVariantMap> rows)
{
    // Empty to empty signals nothing; any other call resets the model, even with equal rows.
    if (rows.isEmpty() && m_rows.isEmpty()) return;
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before) Q_EMIT countChanged();
}

int MapListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MapListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid));
    const qsizetype key = role - (Qt::UserRole + 1);
    // Qt::DisplayRole gives a negative key, hence an empty value.
    if (key < 0 || key >= m_roles.size()) return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(m_roles.at(key)));
}

QHash<int, QByteArray> MapListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (qsizetype i = 0; i < m_roles.size(); ++i) {
        names.insert(Qt::UserRole + 1 + int(i), m_roles.at(i));
    }
    return names;
}
