#pragma once
// The service's SQLite state: one connection, used from the main thread only,
// so SQLite sees a single writer. WAL mode keeps readers of the file (tests,
// a later hub) from blocking it.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace devserver {

class Database {
public:
    struct Written {
        qint64 lastInsertId = 0;
        int rowsAffected = 0;
    };

    // Opens (or creates) the file and brings the schema up to date; false
    // with a reason when that fails.
    bool open(const QString& file, QString* error);
    void close();
    ~Database();

    // True while the file holds no schema yet: the caller creates it with
    // createSchema(), in the same transaction as the data it first puts in,
    // so that a start stopped half-way leaves nothing behind.
    bool isNew() const { return m_isNew; }
    void createSchema();

    // Each statement is prepared once and kept. A failing statement throws
    // ApiError (internal) after logging the SQL error.
    Written exec(const QString& sql, const QVariantList& binds = {});
    // Grows with every statement that changed a row (rolled back or not):
    // what was read under one generation is still what the file holds.
    quint64 generation() const { return m_generation; }
    QList<QVariantMap> rows(const QString& sql, const QVariantList& binds = {});
    std::optional<QVariantMap> row(const QString& sql, const QVariantList& binds = {});
    qint64 integer(const QString& sql, const QVariantList& binds = {});

    // Runs fn inside one transaction (nested calls join the outer one); an
    // exception rolls everything back and goes on to the caller.
    template<typename Fn>
    auto transaction(Fn&& fn) -> decltype(fn())
    {
        begin();
        if constexpr (std::is_void_v<decltype(fn())>) {
            try {
                fn();
            } catch (...) {
                rollback();
                throw;
            }
            commit();
        } else {
            std::optional<decltype(fn())> result;
            try {
                result.emplace(fn());
            } catch (...) {
                rollback();
                throw;
            }
            commit();
            return std::move(*result);
        }
    }

private:
    // Brings a database of an older schema version up to date.
    void upgrade(qint64 version);
    QSqlQuery& run(const QString& sql, const QVariantList& binds);
    // Why SQLite's quick check finds the file damaged; empty when sound.
    QString damageReport();
    void begin();
    void commit();
    void rollback();

    QString m_connection;
    QSqlDatabase m_db;
    QHash<QString, QSqlQuery> m_statements;
    int m_depth = 0;
    quint64 m_generation = 0;
    bool m_failed = false;
    bool m_isNew = false;
};

} // namespace devserver
