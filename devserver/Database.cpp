/*
 * Holds one SQLite connection and runs every statement the service sends through it. open checks
 * the file for damage first, turns on WAL and foreign keys, and uses user_version to mark a file
 * new, upgrade an older one or refuse a newer one; a new file still needs createSchema. run
 * prepares each distinct SQL text once and reuses it, while exec, rows, row and integer read its
 * result and finish it; any failure becomes an ApiError with the internal code. begin, commit and
 * rollback nest through a depth count, with one real transaction around the outermost pair.
 */
#include "devserver/Database.h"

#include "devserver/ApiError.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace devserver {

namespace {

// Both createSchema and upgrade store this in user_version. open refuses a file whose version is
// higher.
constexpr int kSchemaVersion = 4;

// What a database of version 1 lacks: the room chat groups.
constexpr const char* kChatGroups = R"(CREATE TABLE chat_groups(
        id TEXT PRIMARY KEY,
        owner INTEGER NOT NULL REFERENCES users(id),
        name TEXT NOT NULL,
        dismissed INTEGER NOT NULL DEFAULT 0))";

// What a database of version 2 lacks: the payment side's trade number of a
// paid room order, each settling one order.
constexpr const char* kOrderTradeNo = "ALTER TABLE orders ADD COLUMN trade_no TEXT";
// SQLite lets a unique index hold many NULLs, so orders without a trade number never clash; only
// two orders with the same trade number do.
constexpr const char* kOrdersByTrade = "CREATE UNIQUE INDEX orders_by_trade ON orders(trade_no)";

// What a database of version 3 lacks: the mark of a room created with a
// cover whose host has not been answered yet.
constexpr const char* kRoomCoverPending = "ALTER TABLE rooms ADD COLUMN cover_pending INTEGER NOT NULL DEFAULT 0";

// The whole current schema for a new file, in order. The upgrade steps sit right after the tables
// they change, so a new database and an upgraded one end with the same tables and columns.
const char* const kSchema[] = {
    R"(CREATE TABLE users(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        cellphone TEXT UNIQUE,
        outer_id TEXT UNIQUE,
        nickname TEXT NOT NULL DEFAULT '',
        head TEXT NOT NULL DEFAULT '',
        third_nickname TEXT NOT NULL DEFAULT '',
        third_head TEXT NOT NULL DEFAULT '',
        source INTEGER NOT NULL DEFAULT 0,
        gender INTEGER NOT NULL DEFAULT 0,
        introduction TEXT NOT NULL DEFAULT '',
        status INTEGER NOT NULL DEFAULT 1,
        is_anchor INTEGER NOT NULL DEFAULT 0,
        gold INTEGER NOT NULL DEFAULT 0 CHECK(gold >= 0),
        diamond INTEGER NOT NULL DEFAULT 0 CHECK(diamond >= 0),
        push_cid TEXT,
        created_ms INTEGER NOT NULL))",
    R"(CREATE TABLE sessions(
        token_hash TEXT PRIMARY KEY,
        uid INTEGER NOT NULL REFERENCES users(id),
        created_ms INTEGER NOT NULL,
        expires_ms INTEGER NOT NULL))",
    R"(CREATE TABLE weibo_tokens(
        token_hash TEXT PRIMARY KEY,
        weibo_uid TEXT NOT NULL,
        nickname TEXT NOT NULL,
        avatar TEXT NOT NULL,
        expires_ms INTEGER NOT NULL))",
    R"(CREATE TABLE follows(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        from_uid INTEGER NOT NULL REFERENCES users(id),
        to_uid INTEGER NOT NULL REFERENCES users(id),
        created_ms INTEGER NOT NULL,
        UNIQUE(from_uid, to_uid),
        CHECK(from_uid <> to_uid)))",
    "CREATE INDEX follows_by_target ON follows(to_uid, id)",
    R"(CREATE TABLE rooms(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        uid INTEGER NOT NULL REFERENCES users(id),
        title TEXT NOT NULL,
        introduce TEXT NOT NULL,
        price REAL NOT NULL DEFAULT 0 CHECK(price >= 0),
        live_start_ms INTEGER NOT NULL,
        actual_ms INTEGER NOT NULL DEFAULT 0,
        end_ms INTEGER NOT NULL DEFAULT 0,
        back_pic TEXT NOT NULL DEFAULT '',
        status INTEGER NOT NULL DEFAULT 1,
        imme_start INTEGER NOT NULL DEFAULT 0,
        like_count INTEGER NOT NULL DEFAULT 0,
        diamonds INTEGER NOT NULL DEFAULT 0,
        video TEXT NOT NULL DEFAULT '',
        hidden INTEGER NOT NULL DEFAULT 0,
        created_ms INTEGER NOT NULL))",
    kRoomCoverPending,
    "CREATE INDEX rooms_by_owner ON rooms(uid, id)",
    kChatGroups,
    "CREATE INDEX rooms_by_status ON rooms(status, live_start_ms)",
    R"(CREATE TABLE room_watchers(
        room_id INTEGER NOT NULL REFERENCES rooms(id),
        uid INTEGER NOT NULL REFERENCES users(id),
        entered_ms INTEGER NOT NULL,
        PRIMARY KEY(room_id, uid)))",
    R"(CREATE TABLE room_pictures(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        room_id INTEGER NOT NULL REFERENCES rooms(id),
        kind INTEGER NOT NULL,
        name TEXT NOT NULL,
        created_ms INTEGER NOT NULL,
        UNIQUE(room_id, kind, name)))",
    R"(CREATE TABLE records(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        room_id INTEGER NOT NULL REFERENCES rooms(id),
        owner_uid INTEGER NOT NULL,
        biz_type INTEGER NOT NULL,
        relative_ms INTEGER NOT NULL,
        content TEXT NOT NULL,
        created_ms INTEGER NOT NULL))",
    "CREATE INDEX records_by_room ON records(room_id, biz_type, relative_ms)",
    R"(CREATE TABLE goods(
        id INTEGER PRIMARY KEY,
        type_id INTEGER NOT NULL,
        name TEXT NOT NULL,
        price INTEGER NOT NULL,
        discount INTEGER NOT NULL DEFAULT 0,
        discount_desc TEXT NOT NULL DEFAULT '',
        golds INTEGER NOT NULL DEFAULT 0,
        add_golds INTEGER NOT NULL DEFAULT 0,
        add_golds_desc TEXT NOT NULL DEFAULT '',
        pic TEXT NOT NULL DEFAULT '',
        remark TEXT NOT NULL DEFAULT '',
        sort INTEGER NOT NULL DEFAULT 0))",
    R"(CREATE TABLE orders(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        uid INTEGER NOT NULL REFERENCES users(id),
        order_type INTEGER NOT NULL,
        goods_id INTEGER,
        room_id INTEGER,
        receive_id INTEGER,
        pay_channel INTEGER,
        amount INTEGER NOT NULL DEFAULT 0,
        golds INTEGER NOT NULL DEFAULT 0,
        status INTEGER NOT NULL,
        transaction_id TEXT UNIQUE,
        created_ms INTEGER NOT NULL))",
    "CREATE INDEX orders_by_room ON orders(room_id, order_type, status)",
    kOrderTradeNo,
    kOrdersByTrade,
    R"(CREATE TABLE invite_codes(
        code TEXT PRIMARY KEY,
        owner_uid INTEGER NOT NULL REFERENCES users(id),
        invite_uid INTEGER NOT NULL DEFAULT 0,
        create_ms INTEGER NOT NULL,
        update_ms INTEGER NOT NULL))",
    "CREATE INDEX invite_codes_by_owner ON invite_codes(owner_uid)",
    R"(CREATE TABLE banners(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        adv_id INTEGER NOT NULL,
        pic TEXT NOT NULL,
        link TEXT NOT NULL DEFAULT '',
        link_type INTEGER NOT NULL,
        params TEXT NOT NULL DEFAULT '',
        sort INTEGER NOT NULL DEFAULT 0))",
    "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    R"(CREATE TABLE reports(
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        from_uid INTEGER NOT NULL REFERENCES users(id),
        target_uid INTEGER NOT NULL REFERENCES users(id),
        created_ms INTEGER NOT NULL))",
};

// Every SQL failure reaches the caller as this one generic answer; the detail goes only to the
// warning log in run.
ApiError internal()
{
    return ApiError(Code::Internal, QStringLiteral("服务器内部错误"));
}

} // namespace

Database::~Database()
{
    close();
}

bool Database::open(const QString& file, QString* error)
{
    // The name is unique to this object, so several Database objects keep separate connections in
    // Qt's registry.
    m_connection = QStringLiteral("devserver-") + QUuid::createUuid().toString(QUuid::Id128);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(file);
    // A locked file is waited for up to 5000 ms before a statement fails.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    // Before anything writes: a damaged file is left exactly as it is.
    const QString damage = damageReport();
    if (!damage.isEmpty()) {
        *error = QStringLiteral("database %1 is damaged (%2); not serving it").arg(file, damage);
        return false;
    }
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        const qint64 version = integer("PRAGMA user_version");
        // SQLite gives 0 for a file never stamped. open only marks such a file new and leaves the
        // tables to createSchema.
        if (version == 0) {
            m_isNew = true;
        } else if (version < kSchemaVersion) {
            upgrade(version);
        } else if (version != kSchemaVersion) {
            *error = QStringLiteral("database schema version %1 is not %2").arg(version).arg(kSchemaVersion);
            return false;
        }
    } catch (const ApiError&) {
        *error = QStringLiteral("cannot prepare the database");
        return false;
    }
    return true;
}

// The steps add up. A file of version 2 skips the chat groups, then gets the trade number column,
// its index and cover_pending, and is stamped 4, all in one transaction.
void Database::upgrade(qint64 version)
{
    transaction([&] {
        if (version < 2)
            exec(QString::fromUtf8(kChatGroups));
        if (version < 3) {
            exec(QString::fromUtf8(kOrderTradeNo));
            exec(QString::fromUtf8(kOrdersByTrade));
        }
        if (version < 4)
            exec(QString::fromUtf8(kRoomCoverPending));
        exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    });
}

// A second call does nothing. The cached queries and m_db are released before removeDatabase,
// because Qt warns about a connection that query or database objects still use, and keeps it.
void Database::close()
{
    if (m_connection.isEmpty())
        return;
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

void Database::createSchema()
{
    transaction([&] {
        for (const char* statement : kSchema)
            exec(QString::fromUtf8(statement));
        exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    });
    m_isNew = false;
}

QString Database::damageReport()
{
    QSqlQuery check(m_db);
    // quick_check(1) stops at the first problem and answers "ok" when there is none. A check that
    // cannot run counts as damage.
    if (!check.exec(QStringLiteral("PRAGMA quick_check(1)")))
        return check.lastError().text();
    const QString verdict = check.next() ? check.value(0).toString() : QStringLiteral("no answer");
    // SQLite's report may run over several lines: the refusal is one.
    return verdict == QLatin1String("ok") ? QString() : verdict.simplified();
}

QSqlQuery& Database::run(const QString& sql, const QVariantList& binds)
{
    // Prepared statements are cached by their exact SQL text, so the same statement with other
    // spacing is prepared anew. A failed prepare is not cached and is tried again the next time.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery query(m_db);
        // Forward-only, so results are not kept for stepping back.
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            qWarning("devserver: cannot prepare SQL: %s (%s)", qPrintable(query.lastError().text()),
                     qPrintable(sql.simplified()));
            throw internal();
        }
        it = m_statements.insert(sql, query);
    }
    // The reference points into the cache, so callers read the query and finish it before the next
    // run.
    QSqlQuery& query = it.value();
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& value = binds.at(i);
        // A text is never stored as NULL: a null QString means the empty text.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, value);
    }
    if (!query.exec()) {
        qWarning("devserver: SQL failed: %s (%s)", qPrintable(query.lastError().text()),
                 qPrintable(sql.simplified()));
        // finish releases the failed statement before the refusal is thrown.
        query.finish();
        throw internal();
    }
    return query;
}

Database::Written Database::exec(const QString& sql, const QVariantList& binds)
{
    QSqlQuery& query = run(sql, binds);
    Written written;
    written.lastInsertId = query.lastInsertId().toLongLong();
    written.rowsAffected = query.numRowsAffected();
    // Any affected count other than zero, -1 included, moves m_generation on.
    if (written.rowsAffected != 0)
        ++m_generation;
    query.finish();
    return written;
}

QList<QVariantMap> Database::rows(const QString& sql, const QVariantList& binds)
{
    QSqlQuery& query = run(sql, binds);
    QList<QVariantMap> result;
    QStringList columns;
    while (query.next()) {
        // Column names are read once, from the first row, and an empty result gives an empty list.
        // The keys are the result's column names, so two columns with the same name keep only the
        // later value.
        if (columns.isEmpty()) {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                columns.append(record.fieldName(i));
        }
        QVariantMap row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns.at(i), query.value(i));
        result.append(row);
    }
    query.finish();
    return result;
}

std::optional<QVariantMap> Database::row(const QString& sql, const QVariantList& binds)
{
    // Reads every matching row and keeps only the first.
    QList<QVariantMap> found = rows(sql, binds);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

qint64 Database::integer(const QString& sql, const QVariantList& binds)
{
    QSqlQuery& query = run(sql, binds);
    // No row and a NULL value both give 0.
    const qint64 value = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    return value;
}

void Database::begin()
{
    // Only the outermost begin opens a transaction. IMMEDIATE takes the write lock at once, so a
    // busy database shows up here and not at the first write inside. Opening also clears the mark
    // left by an earlier failure.
    if (m_depth++ == 0) {
        m_failed = false;
        exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
}

void Database::commit()
{
    // Inner commits only count down.
    if (--m_depth == 0) {
        // An inner transaction failed while an outer caller went on: the
        // whole unit is undone and reported as a failure.
        if (m_failed) {
            exec(QStringLiteral("ROLLBACK"));
            throw internal();
        }
        exec(QStringLiteral("COMMIT"));
    }
}

void Database::rollback()
{
    // An inner rollback only marks the unit failed. With depth 2 it leaves depth 1, and the outer
    // commit then rolls back and throws the internal error.
    m_failed = true;
    if (--m_depth == 0)
        exec(QStringLiteral("ROLLBACK"));
}

} // namespace devserver
