/*
 * Keeps a private in-memory SQLite database with two assemblies and replays on it the row writes
 * of a cut or a copy. The constructor creates the tables, prepares the statements and fills in the
 * parts; each later operation rebinds and steps those statements inside one transaction. m_from
 * and m_to mirror the links of both assemblies, so no operation has to query for them. A cut
 * commits and updates the lists; a copy leaves its transaction open and the lists alone, so Undo
 * must run before the next cut or copy.
 */
#include "PasteReference.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The product database's tables and indexes, as far as a cut and a copy of parts use them.
constexpr const char* kSchema =
    "CREATE TABLE objects (id INTEGER PRIMARY KEY, class TEXT NOT NULL COLLATE NOCASE,"
    " state INTEGER, revision INTEGER NOT NULL, isolated INTEGER NOT NULL,"
    " created INTEGER NOT NULL, modified INTEGER NOT NULL, recycled INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX objects_by_class ON objects(class);"
    "CREATE TABLE links (id INTEGER PRIMARY KEY, class TEXT NOT NULL COLLATE NOCASE,"
    " a INTEGER NOT NULL REFERENCES objects(id), role_a TEXT NOT NULL COLLATE NOCASE,"
    " b INTEGER NOT NULL REFERENCES objects(id), role_b TEXT NOT NULL COLLATE NOCASE,"
    " ord INTEGER NOT NULL, created INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " recycled INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX links_by_a ON links(a, ord);"
    "CREATE INDEX links_by_b ON links(b, a);"
    "CREATE TABLE props (owner INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL, value, UNIQUE (owner, name));"
    "CREATE INDEX props_by_name ON props(name, value);";

[[noreturn]] void Fail(sqlite3* db, const char* doing) {
    std::fprintf(stderr, "reference: %s: %s\n", doing, db ? sqlite3_errmsg(db) : "no database");
    std::abort();
}

}  // namespace

PasteReference::PasteReference(int parts, int siblings) {
    if (sqlite3_open(":memory:", &m_db) != SQLITE_OK) Fail(m_db, "open");
    Exec("PRAGMA foreign_keys = ON");
    Exec(kSchema);
    // Preparing resolves table and column names, so the schema must exist by now.
    m_insertObject = Prepare(
        "INSERT INTO objects (id, class, revision, isolated, created, modified) VALUES (?1, ?2, 1, 0, 0, 0)");
    m_insertProp = Prepare("INSERT INTO props (owner, name, type, value) VALUES (?1, ?2, ?3, ?4)");
    m_insertLink = Prepare(
        "INSERT INTO links (id, class, a, role_a, b, role_b, ord, created, modified)"
        " VALUES (?1, 'AssemblyStructure', ?2, 'AssemblyWithComponents', ?3, 'ComponentInAssembly', ?4,"
        " 0, 0)");
    m_deleteLink = Prepare("DELETE FROM links WHERE id = ?1");
    m_deleteProps = Prepare("DELETE FROM props WHERE owner = ?1");
    m_copyObject = Prepare(
        "INSERT INTO objects (id, class, state, revision, isolated, created, modified)"
        " SELECT ?1, class, state, 1, 0, 0, 0 FROM objects WHERE id = ?2");
    m_copyProps = Prepare(
        "INSERT INTO props (owner, name, type, value) SELECT ?1, name, type, value FROM props"
        " WHERE owner = ?2 ORDER BY rowid");

    Exec("BEGIN");
    m_fromId = AddObject("Assembly", 0);
    m_toId = AddObject("Assembly", 1);
    // Objects and links share one id counter: the assemblies get 1 and 2, the first part 3, its
    // link 4.
    for (int i = 0; i < parts; ++i) {
        const std::int64_t part = AddObject("Part", i);
        m_from.push_back({AddLink(m_fromId, part), part});
    }
    for (int i = 0; i < siblings; ++i) {
        const std::int64_t part = AddObject("Part", parts + i);
        m_to.push_back({AddLink(m_toId, part), part});
    }
    Exec("COMMIT");
}

// Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
// ones.
PasteReference::~PasteReference() {
    for (sqlite3_stmt* stmt : m_statements) sqlite3_finalize(stmt);
    sqlite3_close(m_db);
}

sqlite3_stmt* PasteReference::Prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        Fail(m_db, sql);
    m_statements.push_back(stmt);
    return stmt;
}

void PasteReference::Exec(const char* sql) {
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(m_db, sql);
}

// For statements that return no rows; anything but SQLITE_DONE aborts. The reset allows the next
// run but keeps the bindings.
void PasteReference::Step(sqlite3_stmt* stmt) {
    if (sqlite3_step(stmt) != SQLITE_DONE) Fail(m_db, sqlite3_sql(stmt));
    sqlite3_reset(stmt);
}

std::int64_t PasteReference::AddObject(const char* cls, int number) {
    const std::int64_t id = m_nextId++;
    sqlite3_bind_int64(m_insertObject, 1, id);
    sqlite3_bind_text(m_insertObject, 2, cls, -1, SQLITE_STATIC);
    Step(m_insertObject);
    const std::string name = "Part " + std::to_string(number);
    sqlite3_bind_int64(m_insertProp, 1, id);
    sqlite3_bind_text(m_insertProp, 2, "Name", -1, SQLITE_STATIC);
    sqlite3_bind_int(m_insertProp, 3, 5);
    // The bindings outlive this local string, so SQLite must take its own copy.
    sqlite3_bind_text(m_insertProp, 4, name.c_str(), -1, SQLITE_TRANSIENT);
    Step(m_insertProp);
    return id;
}

// The quantity is a props row owned by the link's id. m_nextOrder only grows, so a new link sorts
// last under its assembly.
std::int64_t PasteReference::AddLink(std::int64_t a, std::int64_t b) {
    const std::int64_t id = m_nextId++;
    sqlite3_bind_int64(m_insertLink, 1, id);
    sqlite3_bind_int64(m_insertLink, 2, a);
    sqlite3_bind_int64(m_insertLink, 3, b);
    sqlite3_bind_int64(m_insertLink, 4, m_nextOrder++);
    Step(m_insertLink);
    sqlite3_bind_int64(m_insertProp, 1, id);
    sqlite3_bind_text(m_insertProp, 2, "AssemblyQuantity", -1, SQLITE_STATIC);
    sqlite3_bind_int(m_insertProp, 3, 3);
    sqlite3_bind_int(m_insertProp, 4, 1);
    Step(m_insertProp);
    return id;
}

// The target is recognised by the list's address, so pass m_from or m_to itself, with n at most
// the size of `from`. Links leave at the front and join at the end: with 250 parts and 10
// siblings, the first cut back returns the 10 siblings and 240 of the moved parts.
void PasteReference::Cut(std::vector<Link>& from, std::vector<Link>& to, int n) {
    const std::int64_t toId = &to == &m_to ? m_toId : m_fromId;
    Exec("BEGIN");
    for (int i = 0; i < n; ++i) {
        // No foreign key ties props to links, so the quantity has to be deleted explicitly.
        sqlite3_bind_int64(m_deleteProps, 1, from[i].id);
        Step(m_deleteProps);
        sqlite3_bind_int64(m_deleteLink, 1, from[i].id);
        Step(m_deleteLink);
        to.push_back({AddLink(toId, from[i].part), from[i].part});
    }
    Exec("COMMIT");
    from.erase(from.begin(), from.begin() + n);
}

void PasteReference::CopyToDestination(int n) {
    Exec("BEGIN");
    for (int i = 0; i < n; ++i) {
        const std::int64_t copy = m_nextId++;
        sqlite3_bind_int64(m_copyObject, 1, copy);
        sqlite3_bind_int64(m_copyObject, 2, m_from[i].part);
        Step(m_copyObject);
        sqlite3_bind_int64(m_copyProps, 1, copy);
        sqlite3_bind_int64(m_copyProps, 2, m_from[i].part);
        Step(m_copyProps);
        const std::int64_t id = m_nextId++;
        // Bound here because AddLink would also write a quantity row.
        sqlite3_bind_int64(m_insertLink, 1, id);
        sqlite3_bind_int64(m_insertLink, 2, m_toId);
        sqlite3_bind_int64(m_insertLink, 3, copy);
        sqlite3_bind_int64(m_insertLink, 4, m_nextOrder++);
        Step(m_insertLink);
    }
}

// The id and order counters are not wound back, which only leaves gaps.
void PasteReference::Undo() { Exec("ROLLBACK"); }
