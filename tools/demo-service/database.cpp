/*
 * Opens the SQLite file behind the service and brings its schema up to date before anyone uses it.
 * open() registers a named Qt connection, switches foreign keys on and runs migrate(), which
 * applies the missing schema steps one transaction at a time; if any of this fails, open() returns
 * false. The object keeps the connection's name rather than a handle, and connection() looks the
 * handle up on each call. Transaction is the scope guard that undoes a step unless commit() was
 * reached.
 */
#include "database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace demo {

namespace {

// Each entry moves the schema one version forward. Entries are never edited
// once released; new tables and columns go into a new entry at the end.
struct Migration {
    // Run in list order inside one transaction, so an index has to come after the table it is
    // built on.
    QStringList statements;
};

// The position in this list is the version number: entry 0 takes an empty file from version 0 to
// 1, and the three entries here end at version 3. Inserting, removing or reordering entries would
// shift those numbers, and existing databases would then skip a step or run one twice.
QList<Migration> migrations()
{
    // The foreign keys decide what a deletion takes along. Deleting a user removes all rows that
    // reference it. Deleting a client removes its vehicles and contracts, but planner tasks and
    // communications stay with client_id set to NULL; communications hold user_name and
    // contract_name as their own text, so they stay readable without the linked rows.
    // AUTOINCREMENT keeps the id of a deleted row from being given out again.
    return {
        Migration{{
            QStringLiteral("CREATE TABLE users ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " email TEXT NOT NULL UNIQUE,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " phone TEXT NOT NULL DEFAULT '',"
                           " city TEXT NOT NULL DEFAULT '',"
                           " address TEXT NOT NULL DEFAULT '',"
                           " password_salt TEXT NOT NULL,"
                           " password_digest TEXT NOT NULL,"
                           " password_iterations INTEGER NOT NULL,"
                           " created_at TEXT NOT NULL)"),
            QStringLiteral("CREATE TABLE sessions ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " token_digest TEXT NOT NULL UNIQUE,"
                           " created_at TEXT NOT NULL)"),
            QStringLiteral("CREATE INDEX sessions_user_id ON sessions(user_id)"),
        }},
        // The account's book: clients, vehicles, contracts, planner tasks and
        // the history of messages, plus notification preferences.
        // search_text holds the record's searchable text in folded form
        // (lower case, "ё" as "е"); name_key its title in the same form.
        Migration{{
            QStringLiteral("CREATE TABLE clients ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " created TEXT NOT NULL,"
                           " search_text TEXT NOT NULL DEFAULT '',"
                           " name_key TEXT NOT NULL DEFAULT '',"
                           " type_id INTEGER,"
                           " name TEXT NOT NULL,"
                           " name1 TEXT NOT NULL DEFAULT '',"
                           " phone TEXT NOT NULL DEFAULT '',"
                           " email TEXT NOT NULL DEFAULT '',"
                           " address TEXT NOT NULL DEFAULT '',"
                           " appeal_id INTEGER,"
                           " birthday TEXT NOT NULL DEFAULT '',"
                           " holiday TEXT NOT NULL DEFAULT '',"
                           " comment TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE INDEX clients_user_created ON clients(user_id, created, id)"),
            QStringLiteral("CREATE TABLE vehicles ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " client_id INTEGER NOT NULL REFERENCES clients(id) ON DELETE CASCADE,"
                           " created TEXT NOT NULL,"
                           " search_text TEXT NOT NULL DEFAULT '',"
                           " name_key TEXT NOT NULL DEFAULT '',"
                           " mark TEXT NOT NULL,"
                           " model TEXT NOT NULL DEFAULT '',"
                           " year INTEGER,"
                           " power REAL,"
                           " purpose_id INTEGER,"
                           " comment TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE INDEX vehicles_user_created ON vehicles(user_id, created, id)"),
            QStringLiteral("CREATE INDEX vehicles_client ON vehicles(client_id)"),
            QStringLiteral("CREATE TABLE contracts ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " client_id INTEGER NOT NULL REFERENCES clients(id) ON DELETE CASCADE,"
                           " created TEXT NOT NULL,"
                           " search_text TEXT NOT NULL DEFAULT '',"
                           " name_key TEXT NOT NULL DEFAULT '',"
                           " contract_type INTEGER NOT NULL,"
                           " insurance_id INTEGER NOT NULL,"
                           " numb TEXT NOT NULL DEFAULT '',"
                           " company_id INTEGER,"
                           " begin_at TEXT NOT NULL,"
                           " end_at TEXT NOT NULL,"
                           " amount REAL NOT NULL,"
                           " percent REAL,"
                           " amount_percent REAL,"
                           " car TEXT NOT NULL DEFAULT '',"
                           " num_auto TEXT NOT NULL DEFAULT '',"
                           " paid_at TEXT NOT NULL,"
                           " insurance_pay INTEGER NOT NULL DEFAULT 0,"
                           " label TEXT NOT NULL DEFAULT '',"
                           " comment TEXT NOT NULL DEFAULT '',"
                           " prolongation INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral(
                "CREATE INDEX contracts_user_created ON contracts(user_id, created, id)"),
            QStringLiteral("CREATE INDEX contracts_user_end ON contracts(user_id, end_at, id)"),
            QStringLiteral("CREATE INDEX contracts_user_paid ON contracts(user_id, paid_at)"),
            QStringLiteral("CREATE INDEX contracts_client ON contracts(client_id)"),
            QStringLiteral("CREATE TABLE planner ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " client_id INTEGER REFERENCES clients(id) ON DELETE SET NULL,"
                           " created TEXT NOT NULL,"
                           " search_text TEXT NOT NULL DEFAULT '',"
                           " name_key TEXT NOT NULL DEFAULT '',"
                           " name TEXT NOT NULL,"
                           " due_at TEXT NOT NULL,"
                           " remind_at TEXT,"
                           " repeat_at TEXT,"
                           " comment TEXT NOT NULL DEFAULT '',"
                           " prime INTEGER NOT NULL DEFAULT 0,"
                           " status INTEGER NOT NULL DEFAULT 1,"
                           " popup_hidden INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX planner_user_due ON planner(user_id, due_at, id)"),
            QStringLiteral("CREATE INDEX planner_user_created ON planner(user_id, created, id)"),
            QStringLiteral("CREATE INDEX planner_client ON planner(client_id)"),
            QStringLiteral("CREATE TABLE communications ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
                           " client_id INTEGER REFERENCES clients(id) ON DELETE SET NULL,"
                           " contract_id INTEGER REFERENCES contracts(id) ON DELETE SET NULL,"
                           " user_name TEXT NOT NULL,"
                           " contract_name TEXT NOT NULL DEFAULT '',"
                           " text TEXT NOT NULL,"
                           " created TEXT NOT NULL,"
                           " direction TEXT NOT NULL,"
                           " channel TEXT NOT NULL,"
                           " search_text TEXT NOT NULL DEFAULT '')"),
            QStringLiteral("CREATE INDEX communications_user_created"
                           " ON communications(user_id, created, id)"),
            QStringLiteral("CREATE INDEX communications_client ON communications(client_id)"),
            QStringLiteral("CREATE INDEX communications_contract ON communications(contract_id)"),
            QStringLiteral("CREATE TABLE notification_preferences ("
                           " user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
                           " data TEXT NOT NULL,"
                           " updated_at TEXT NOT NULL)"),
            // Which accounts received a demo book, so it is seeded once.
            QStringLiteral("CREATE TABLE demo_books ("
                           " user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,"
                           " book TEXT NOT NULL,"
                           " seeded_at TEXT NOT NULL)"),
        }},
        // Failed sign-ins of the last minute, for the sign-in throttle: the
        // account as the SHA-256 of its normalised e-mail (what was typed
        // there may be a password), the client address, the moment in whole
        // seconds since the epoch.
        Migration{{
            QStringLiteral("CREATE TABLE sign_in_failures ("
                           " account TEXT NOT NULL,"
                           " address TEXT NOT NULL,"
                           " failed_at INTEGER NOT NULL)"),
            QStringLiteral(
                "CREATE INDEX sign_in_failures_account ON sign_in_failures(account, failed_at)"),
            QStringLiteral(
                "CREATE INDEX sign_in_failures_address ON sign_in_failures(address, failed_at)"),
        }},
    };
}

// Runs one statement and, on failure, copies the driver's text into errorMessage, which may be
// null. The caller passes the query in, so one object can serve a series of statements.
bool exec(QSqlQuery &query, const QString &statement, QString *errorMessage)
{
    if (query.exec(statement)) return true;
    if (errorMessage) *errorMessage = query.lastError().text();
    return false;
}

} // namespace

// Qt keeps connections in a process-wide registry keyed by name, and adding a name twice replaces
// the earlier connection. The random UUID lets several Database objects exist side by side without
// disturbing each other.
Database::Database()
    : m_connectionName(
        QStringLiteral("demoservice-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
{ }

Database::~Database()
{
    close();
}

// Can be called again on an open object: the previous connection is closed first, even if the new
// path then turns out to be unusable. On success the schema is at the newest version this build
// knows.
bool Database::open(const QString &filePath, QString *errorMessage)
{
    close();

    const QFileInfo info(filePath);
    // SQLite creates a missing database file but not its missing parent directories. mkpath() also
    // succeeds when the directory is already there.
    if (!QDir().mkpath(info.absolutePath())) {
        if (errorMessage)
            *errorMessage
                = QStringLiteral("не удалось создать каталог %1").arg(info.absolutePath());
        return false;
    }

    {
        // The handle lives in its own block so that it is gone before removeDatabase() below; Qt
        // expects no QSqlDatabase copy to be alive when a connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(info.absoluteFilePath());
        // Lets a statement wait up to 5000 ms for another connection's lock before it fails as
        // busy. Connection options take effect only when set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            if (errorMessage) *errorMessage = db.lastError().text();
        } else {
            // Set only after a successful open, so the path doubles as the success flag checked
            // after the block. This relies on the path being empty beforehand, which close()
            // ensures by clearing it along with the connection.
            m_filePath = info.absoluteFilePath();
        }
    }
    // The name was registered even though opening failed, so it has to be taken out of the
    // registry again.
    if (m_filePath.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }

    QSqlQuery pragma(connection());
    if (!exec(pragma, QStringLiteral("PRAGMA foreign_keys = ON"), errorMessage)
        || !migrate(errorMessage)) {
        close();
        return false;
    }
    return true;
}

void Database::close()
{
    // Makes a repeated close harmless, and also a close before the first open, which open() and
    // the destructor depend on.
    if (!QSqlDatabase::contains(m_connectionName)) return;
    {
        // The false argument keeps the lookup from opening a closed connection just to close it
        // again. The block ends the handle's life before the name is removed.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_filePath.clear();
}

bool Database::isOpen() const
{
    // The registry is asked first because connection() would yield an invalid handle for an
    // unknown name.
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

// Returns a light handle that shares the registered connection, so copies see the same transaction
// state. Qt allows a connection to be used only in the thread that created it. The false argument
// means a closed connection is returned closed, not reopened.
QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

// Reads the number that migrate() writes into the file. A new database reports 0, so -1 is free to
// mean that the read failed.
int Database::schemaVersion() const
{
    QSqlQuery query(connection());
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) return -1;
    return query.value(0).toInt();
}

// Applies the steps from the stored version onward. With version 1 in the file and three steps in
// the list, it runs entry 1 and stamps 2, then runs entry 2 and stamps 3. If entry 2 fails, the
// file stays at version 2 and the next open resumes there. A file already at 3 skips the loop.
bool Database::migrate(QString *errorMessage)
{
    const QList<Migration> steps = migrations();
    const int current = schemaVersion();
    if (current < 0) {
        if (errorMessage) *errorMessage = QStringLiteral("не удалось прочитать версию схемы");
        return false;
    }
    // A higher number than the list is long means a schema this build does not know, so it is
    // refused and left unchanged.
    if (current > steps.size()) {
        if (errorMessage)
            *errorMessage
                = QStringLiteral("база данных создана более новой версией сервиса (схема %1)")
                      .arg(current);
        return false;
    }

    for (int version = current; version < steps.size(); ++version) {
        // SQLite rolls back table creation and user_version alike, so a step's tables and its
        // version number are saved together or not at all. Each early return below leaves the undo
        // to this object's destructor.
        Transaction transaction(connection());
        if (!transaction.isActive()) {
            if (errorMessage) *errorMessage = connection().lastError().text();
            return false;
        }
        // Declared after the transaction and therefore destroyed before it, so the query is
        // finished by the time a rollback runs.
        QSqlQuery query(connection());
        for (const QString &statement : steps.at(version).statements) {
            if (!exec(query, statement, errorMessage)) return false;
        }
        // PRAGMA does not accept bound parameters; the value is our own integer.
        if (!exec(query, QStringLiteral("PRAGMA user_version = %1").arg(version + 1), errorMessage))
            return false;
        if (!transaction.commit()) {
            if (errorMessage) *errorMessage = connection().lastError().text();
            return false;
        }
    }
    return true;
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(db)
{
    // Stays false when the transaction cannot begin, for instance because one is already running
    // on this connection. The guard then does nothing on destruction and leaves the outer
    // transaction alone; callers have to check isActive().
    m_active = m_db.transaction();
}

Transaction::~Transaction()
{
    // Reached with the flag still set only when commit() was never called, as on an early return.
    if (m_active) m_db.rollback();
}

// Works once: a second call, or a call on a guard that never became active, returns false without
// touching the database.
bool Transaction::commit()
{
    if (!m_active) return false;
    // Cleared before the attempt, so whichever way it ends the destructor does not roll back
    // again.
    m_active = false;
    if (m_db.commit()) return true;
    // A COMMIT that fails, for example because the file is busy, can leave the SQLite transaction
    // open; without this rollback the next one on the connection could not begin.
    m_db.rollback();
    return false;
}

} // namespace demo
