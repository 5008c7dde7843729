#pragma once

#include <QAbstractListModel>
#include <QByteArrayList>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

// Rows made for a view, each a map from role name to value; the role names are fixed when the
// model is made. A view's delegate reads the rows' keys as required properties.
class MapListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit MapListModel(QByteArrayList roles, QObject *parent = nullptr);

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QVariantMap &at(int row) const { return m_rows.at(row); }
    [[nodiscard]] const QList<QVariantMap> &rows() const { return m_rows; }

    void reset(QList<QVariantMap> rows);
    void clear() { reset({}); }

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QByteArrayList m_roles;
    QList<QVariantMap> m_rows;
};
