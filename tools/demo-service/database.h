#pragma once

#include <QSqlDatabase>
#include <QString>

namespace demo {

// Owns the service's SQLite connection and keeps its schema up to date.
//
// Each instance uses its own connection name, so several instances can
// coexist in one process.
class Database
{
public:
    Database();
    ~Database();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (creating if needed) the database file, including its parent
    // directories, and applies pending schema migrations.
    bool open(const QString &filePath, QString *errorMessage);
    void close();

    bool isOpen() const;
    QSqlDatabase connection() const;
    QString filePath() const { return m_filePath; }

    // Current schema version as stored in PRAGMA user_version.
    int schemaVersion() const;

private:
    bool migrate(QString *errorMessage);

    QString m_connectionName;
    QString m_filePath;
};

// Scoped transaction: rolled back unless commit() succeeded.
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace demo
