// Opening a product database: the connection, the layout of a new file, the check of an old one.
#include "host/plm/store/DatabaseImpl.h"

#include <cstring>

namespace kr::store {
namespace {

// Opens a connection, lays out a file that has no tables yet, and refuses one whose recorded
// schema version differs. Open prepares an Impl and calls CheckSchema, which either calls
// CreateSchema or compares versions; only then does the Impl pass into a Database. The Impl
// destructor closes the handle, so early returns from Open need no cleanup. The rest serves the
// change count, the holds on the read memo and the link journal. kSchemaVersion must equal the
// 'schema' number that kSchema inserts into meta, or files made here would be refused when opened
// again.
constexpr std::int64_t kSchemaVersion = 1;

// Names are NOCASE so that every lookup agrees with SameName. Properties keep their rowid: it is
// the order in which they were first set.
constexpr const char* kSchema[] = {
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
    "CREATE TABLE states (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " display TEXT NOT NULL)",
    "CREATE TABLE objects (id INTEGER PRIMARY KEY, class TEXT NOT NULL COLLATE NOCASE,"
    " state INTEGER REFERENCES states(id), revision INTEGER NOT NULL, isolated INTEGER NOT NULL,"
    " created INTEGER NOT NULL, modified INTEGER NOT NULL, recycled INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX objects_by_class ON objects(class)",
    "CREATE TABLE links (id INTEGER PRIMARY KEY, class TEXT NOT NULL COLLATE NOCASE,"
    " a INTEGER NOT NULL REFERENCES objects(id), role_a TEXT NOT NULL COLLATE NOCASE,"
    " b INTEGER NOT NULL REFERENCES objects(id), role_b TEXT NOT NULL COLLATE NOCASE,"
    " ord INTEGER NOT NULL, created INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " recycled INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX links_by_a ON links(a, ord)",
    "CREATE INDEX links_by_b ON links(b, a)",
    "CREATE TABLE props (owner INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, value, UNIQUE (owner, name))",
    "CREATE INDEX props_by_name ON props(name, value)",
    "CREATE TABLE recycle (id INTEGER PRIMARY KEY, object INTEGER NOT NULL UNIQUE REFERENCES objects(id),"
    " link INTEGER NOT NULL, parent INTEGER NOT NULL, deleted INTEGER NOT NULL, deleted_by TEXT NOT NULL)",
    "INSERT INTO meta (key, value) VALUES ('schema', 1), ('next_id', 1)",
};

// One transaction holds the whole layout. If a statement fails, the rollback leaves the file
// without tables, and the next Open starts the layout afresh. The rollback's own result is dropped
// so that the caller sees the first error.
Status CreateSchema(Database::Impl& impl) {
    if (auto s = impl.Exec("BEGIN", "creating the database"); !s) return s;
    for (const char* sql : kSchema) {
        if (auto s = impl.Exec(sql, "creating the database"); !s) {
            (void)impl.Exec("ROLLBACK", "creating the database");
            return s;
        }
    }
    return impl.Exec("COMMIT", "creating the database");
}

Status CheckSchema(Database::Impl& impl) {
    std::int64_t tables = 0;
    {
        Query q(impl, "SELECT count(*) FROM sqlite_master");
        if (q.Step()) tables = q.Int(0);
        if (!q.status()) return q.status();
    }
    if (tables == 0) return CreateSchema(impl);
    Query q(impl,
            "SELECT value FROM meta WHERE key = 'schema' AND EXISTS"
            " (SELECT 1 FROM sqlite_master WHERE name = 'meta')");
    // Stays -1 when the query gives no row, which can never equal kSchemaVersion.
    std::int64_t version = -1;
    if (q.Step()) version = q.Int(0);
    if (version != kSchemaVersion)
        return Status(Code::Unsupported, impl.path + " is not a product database of this version");
    return {};
}

}  // namespace

Database::Impl::~Impl() {
    // Statements go first: sqlite3_close_v2 puts off the real closing for as long as unfinalized
    // statements remain.
    for (auto& [sql, kept] : statements) sqlite3_finalize(kept.stmt);
    // Closing with a transaction open rolls it back.
    if (db) sqlite3_close_v2(db);
}

Status Database::Impl::Exec(const char* sql, std::string_view doing) {
    CountStatement(sql);
    // This call and the next come before the SQL runs, so they take effect even if it fails
    // partway.
    ForgetObjects();
    BreakLinkJournal(changes + 1);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The text is not needed, as the status is built from the connection and rc. Freeing null is
    // allowed.
    sqlite3_free(error);
    if (rc != SQLITE_OK) return SqliteStatus(db, rc, doing);
    return {};
}

// Prepares each text once and keeps the statement until the Impl is destroyed. Unlike Exec, it
// leaves the link journal alone and forgets objects only for a rollback.
Status Database::Impl::ExecKept(const char* sql, std::string_view doing) {
    sqlite3_stmt* stmt = nullptr;
    if (auto it = statements.find(sql); it != statements.end()) {
        stmt = it->second.stmt;
    } else {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) return SqliteStatus(db, rc, doing);
        statements.emplace(sql, KeptStatement{stmt, 0});
    }
    CountStatement(sql);
    // Savepoints and their release change nothing; a rollback to one may.
    if (std::strncmp(sql, "ROLLBACK", 8) == 0) ForgetObjects();
    const int rc = sqlite3_step(stmt);
    // Resetting makes the statement ready for its next use; the result of the step is already held
    // in rc.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) return SqliteStatus(db, rc, doing);
    return {};
}

Result<Database> Database::Open(std::string_view path) {
    // SQLite's allocation statistics are read by nobody here, and keeping them takes a global
    // mutex in every allocation SQLite makes. Only possible before SQLite's first use in the
    // process; afterwards the call is refused and nothing changes.
    static const bool statisticsOff = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)statisticsOff;
    auto impl = std::make_unique<Impl>();
    impl->path = std::string(path);
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one Database
    // at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(impl->path.c_str(), &impl->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and the error is read from
        // it before impl is destroyed.
        Status s = SqliteStatus(impl->db, rc, "opening " + impl->path);
        return s;
    }
    sqlite3_extended_result_codes(impl->db, 1);
    // Waiting briefly for another connection's lock is friendlier than failing at once.
    sqlite3_busy_timeout(impl->db, 2000);
    // SQLite sets this per connection and ignores it inside a transaction, so it comes before
    // CheckSchema can begin one.
    if (auto s = impl->Exec("PRAGMA foreign_keys = ON", "opening " + impl->path); !s) return s;
    if (auto s = CheckSchema(*impl); !s) {
        // CheckSchema's own refusal already names the path and passes unchanged; an Unsupported
        // status without the path is wrapped to include it.
        if (s.code() == Code::Unsupported && s.message().find(impl->path) == std::string::npos)
            return Status(Code::Unsupported, impl->path + " is not a product database (" + s.message() + ")");
        return s;
    }
    return Database(std::move(impl));
}

Database::Database(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it. A moved-from
// Database has a null m and may only be assigned to or destroyed.
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

const std::string& Database::Path() const { return m->path; }

std::uint64_t Database::ChangeCount() const { return m->changes; }

void Database::BeginReadMemo() { ++m->memo.holds; }

// Holds nest: after two Begins, the first End only lowers the count to 1 and the second clears the
// memo. An End without a Begin does nothing.
void Database::EndReadMemo() {
    if (m->memo.holds > 0 && --m->memo.holds == 0) m->memo.Clear();
}

// Gives nullopt when since lies before the journal's start or beyond the current count; the caller
// then cannot rely on increments. An empty span means that no link changes were recorded after
// since. The span points into the journal itself, so it must be used before the journal changes.
std::optional<std::span<const LinkChange>> Database::LinkChangesSince(std::uint64_t since) const {
    if (since < m->linkJournalFrom || since > m->changes) return std::nullopt;
    const std::vector<LinkChange>& journal = m->linkJournal;
    // The binary search relies on entries being in ascending order of at. With at values 3, 5, 5,
    // 8 and since 5, the span starts at 8.
    auto first = std::partition_point(journal.begin(), journal.end(),
                                      [&](const LinkChange& c) { return c.at <= since; });
    return std::span<const LinkChange>(journal).subspan(static_cast<size_t>(first - journal.begin()));
}

Result<Kind> Database::KindOf(Id id) const { return m->KindOf(id); }

}  // namespace kr::store
