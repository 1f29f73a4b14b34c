// Inside the product database: the connection, its cached statements, the transaction stack and
// the helpers that every Database*.cpp shares. Not part of the store's interface.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/plm/store/Database.h"
#include "host/plm/store/DatabaseMemo.h"

namespace kr::store {

class Query;

// The texts of a column that repeat from row to row, each distinct one converted once and then
// shared by every record that has it (the texts of a reading that are kept are few).
class SharedTexts {
public:
    SharedText At(const Query& q, int column);

private:
    static constexpr size_t kKept = 8;
    std::vector<std::pair<std::string, SharedText>> m_kept;
};

// The link classes and roles that records of links read one by one share: few texts, which every
// reading of the connection finds again.
class LinkTextPool {
public:
    SharedText At(const Query& q, int column);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    static constexpr size_t kKept = 256;  // a column of ever new texts is converted row by row beyond
    std::unordered_map<std::string, SharedText, Hash, std::equal_to<>> m_kept;
};

// A Status for an SQLite failure, with the connection's message.
Status SqliteStatus(sqlite3* db, int rc, std::string_view doing);

Date Now();
inline std::int64_t ToMillis(Date d) { return d.time_since_epoch().count(); }
inline Date FromMillis(std::int64_t ms) { return Date{std::chrono::milliseconds{ms}}; }

struct Database::Impl {
    sqlite3* db = nullptr;
    std::string path;
    // A prepared statement and what running it may change (Query's effect flags, read from its
    // SQL once, at the first Query of it).
    struct KeptStatement {
        sqlite3_stmt* stmt = nullptr;
        unsigned effects = 0;
    };
    // Prepared statements, keyed by the address of their SQL literal.
    std::unordered_map<const char*, KeptStatement> statements;
    // Serials of the open transaction levels, outermost first.
    std::vector<std::uint64_t> levels;
    std::uint64_t nextSerial = 1;
    // SQLite ended the transaction on its own (after a disk or memory failure): until the caller
    // has closed every level, no change is accepted, because it would not be inside the caller's
    // transaction any more.
    bool transactionLost = false;
    // The serial of the level in which a change without a savepoint of its own failed and could
    // not be taken back (0: none): it accepts no change and no commit until it is rolled back.
    std::uint64_t spoiltLevel = 0;
    std::uint64_t changes = 0;
    // The lowest identity not handed out in this session (rolled-back identities are not reused).
    std::uint64_t sessionNextId = 1;
    // The value of meta's next_id as this transaction last wrote it, so that identities inside a
    // transaction need not read it again: valid while the outermost level with this serial is open
    // and nothing was rolled back since (0: read it).
    std::uint64_t knownNextId = 0;
    std::uint64_t knownNextIdLevel = 0;
    // Inside a transaction nobody else can change what this connection reads, so whether an object
    // exists and is in the recycle bin is remembered until a statement that may write the objects
    // or a rollback (ForgetObjects), and only for the transaction with this serial.
    std::unordered_map<Id, bool> objectRecycled;
    std::uint64_t objectRecycledLevel = 0;
    // (Clearing a hash table clears all its buckets, however few entries it holds: an empty one is
    // left alone, since the checks outside a transaction forget on every call.)
    void ForgetObjects() {
        if (!objectRecycled.empty()) objectRecycled.clear();
        ForgetLinks();
    }
    // What is known about links (checked ends, next orders) ends with any statement that may
    // change links.
    void ForgetLinks() {
        if (!checkedLinks.empty()) checkedLinks.clear();
        if (!nextOrders.empty()) nextOrders.clear();
    }
    // The order after the links that leave an object, as NextOrder last gave it inside the
    // transaction with the serial nextOrdersLevel and as links made since moved it on.
    std::unordered_map<Id, std::int64_t> nextOrders;
    std::uint64_t nextOrdersLevel = 0;
    // A link leaving a was just stored with the order NextOrder gave: the next one goes after it.
    void NoteOrderTaken(Id a, std::int64_t order);
    // Changes open (OpScope), and the identity counter that the changes handed out identities up
    // to and that is not written yet (0: nothing to write). Inside a transaction it is written once,
    // when the outermost level commits; outside one, when the outermost change ends well. A level
    // rolled back takes the counter back to what it was when the level began (pendingAtLevel, one
    // per open level).
    int opDepth = 0;
    std::uint64_t pendingNextId = 0;
    std::vector<std::uint64_t> pendingAtLevel;
    Status FlushNextId();
    // The ends of the links that CheckNewLink found sound (no cycle) in the transaction with the
    // serial checkedLinksLevel while the change count was checkedLinksAt; forgotten with the objects.
    std::unordered_set<std::uint64_t> checkedLinks;
    std::uint64_t checkedLinksLevel = 0, checkedLinksAt = 0;
    static std::uint64_t LinkEndsKey(Id a, Id b) { return (std::uint64_t{a} << 32) | std::uint64_t{b}; }
    void RememberCheckedLink(Id a, Id b);
    bool WasCheckedLink(Id a, Id b) const;
    // Reads remembered while a reader holds the memo (BeginReadMemo); changes under way (opDepth)
    // read their own writes, never the memo.
    ReadMemo memo;
    // The texts of links read one by one.
    LinkTextPool linkTexts;
    // The memo when it is held and can be trusted, emptied first when the data changed since it
    // was filled; null otherwise.
    ReadMemo* Memo() {
        if (memo.holds == 0 || transactionLost || opDepth != 0) return nullptr;
        if (memo.changes != changes) {
            memo.Clear();
            memo.changes = changes;
        }
        return &memo;
    }
    // The journal of link changes: every change after the count linkJournalFrom, oldest first
    // (LinkChangesSince). A change is noted when its statement has run, with the count its change
    // will end at; a failed change takes its notes back, anything else that changes links or hides
    // objects empties the journal.
    std::vector<LinkChange> linkJournal;
    std::uint64_t linkJournalFrom = 0;
    static constexpr size_t kLinkJournalLimit = 1 << 16;  // notes
    void NoteLinkAdded(Id link, const NewLink& made, std::int64_t order);
    // A link read before (its texts are shared already), now with the ends and order given.
    void NoteLinkAdded(Id link, const LinkRecord& was, Id a, Id b, std::int64_t order);
    void NoteLinkAdded(Id link, SharedText linkClass, Id a, SharedText roleA, Id b, SharedText roleB,
                       std::int64_t order);
    void NoteLinkRemoved(Id link, Id a, Id b);
    // The link classes and roles of the notes of new links: few texts, each shared by every note
    // that has it, so that a note allocates nothing that outlives the change (the journal keeps
    // notes for long). Links read before bring their shared texts along.
    std::vector<SharedText> journalTexts;
    SharedText JournalText(std::wstring_view text);
    // Past the limit, the older half of the notes goes.
    void TrimLinkJournal();
    // Nothing before the count `from` is known any more.
    void BreakLinkJournal(std::uint64_t from) {
        linkJournal.clear();
        linkJournalFrom = std::max(linkJournalFrom, from);
    }
    // A change that began at the count `began` was undone: its notes go.
    void UndoLinkNotes(std::uint64_t began) {
        while (!linkJournal.empty() && linkJournal.back().at > began) linkJournal.pop_back();
    }
    // The UTF-8 of the text being bound (SQLite copies it), kept from one bind to the next.
    std::string bindText;
    // Asked before each statement and each begin or commit; true fails it (tests only).
    std::function<bool()> fault;
    // Statements run (queries, savepoints, begins and commits), for the benchmarks' per-part counts.
    std::uint64_t statementsRun = 0;
    // When set, counts the statements run by their SQL (measurement only).
    std::unordered_map<const char*, std::uint64_t>* statementProfile = nullptr;
    void CountStatement(const char* sql) {
        ++statementsRun;
        if (statementProfile) ++(*statementProfile)[sql];
    }

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    Status Exec(const char* sql, std::string_view doing);
    // Exec for a statement that runs often (the savepoints): prepared once and kept. The SQL must
    // be a string literal, as for Query.
    Status ExecKept(const char* sql, std::string_view doing);
    // After a failure inside an open transaction: notices when SQLite has rolled it all back.
    void CheckTransactionLost();
    // Called after a level was closed while the transaction was lost: at the outermost level
    // whatever SQLite still holds open is rolled back and changes are accepted again.
    void EndLostLevel();

    // A new identity (or the wanted one, when free).
    Result<Id> NewId(Id wanted);
    // count new identities in a row, as that many calls of NewId(kNoId) would give them, with one
    // writing of the counter; answers the first.
    Result<Id> NewIds(std::uint64_t count);
    Result<std::uint64_t> ReadNextId();
    Status WriteNextId(std::uint64_t next);
    // Which table holds the identity, hidden rows included.
    Result<Kind> KindOf(Id id);
    // Live object (or, WithRecycled, any stored one)? NotFound with a message otherwise.
    Status RequireObject(Id id, Visibility visibility, std::string_view role);
    // An object or link that may carry properties.
    Status RequireOwner(Id id, Visibility visibility);
    Status TouchOwner(Id id, Date when);  // sets modified
    // Would a link from a to b make an object its own ancestor? (ignoring one link)
    Result<bool> WouldCycle(Id a, Id b, Id ignoredLink = kNoId);
    Result<std::int64_t> NextOrder(Id a);
    // CreateLink inside a change that is open already (cycleChecked: see RefuseLink).
    Result<Id> AddLink(const NewLink& link, bool cycleChecked);
    // An object this transaction has just stored is live (remembered as RequireObject would).
    void RememberLiveObject(Id id);
    Status InsertProperty(Id owner, const Property& property);
    // The live links that leave each of the objects (every class, in order), with the classes of
    // their ends, in one statement: one list per object, in the order given.
    Status ReadChildLinkEnds(std::span<const Id> parents, std::vector<std::vector<LinkEndsRecord>>& out);
    // Makes the memo know the child links of each of the objects (ReadChildLinkEnds for those it
    // does not know yet), and every property of those links and of their ends B.
    Status MemoChildren(ReadMemo& memo, std::span<const Id> parents);
    Status DeleteOwnerProperties(Id owner);
};

// A column's value as SQLite holds it, kept after its statement moves on (a row copied as stored).
class RawValue {
public:
    explicit RawValue(sqlite3_value* value = nullptr) : m_value(value) {}
    RawValue(RawValue&& other) noexcept : m_value(std::exchange(other.m_value, nullptr)) {}
    RawValue& operator=(RawValue&& other) noexcept {
        std::swap(m_value, other.m_value);
        return *this;
    }
    ~RawValue() { sqlite3_value_free(m_value); }
    const sqlite3_value* get() const { return m_value; }

private:
    sqlite3_value* m_value;
};

// One use of a cached prepared statement: binds in order, steps, and resets the statement when it
// goes out of scope. The SQL must be a string literal: its address is the cache key.
class Query {
public:
    Query(Database::Impl& impl, const char* sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(std::int64_t number);
    Query& Bind(std::wstring_view text);
    Query& BindNull();
    // Binds the type code and then the payload (two parameters).
    Query& BindValue(const Value& value);
    // An empty optional binds NULL.
    Query& BindOptional(const std::optional<std::wstring>& text);
    Query& BindOptional(const std::optional<Id>& id);
    Query& BindRaw(const RawValue& value);

    // The caller notes what this statement changes in the journal of link changes (by default a
    // statement that may change links or hide objects empties the journal).
    Query& Journaled() {
        m_journaled = true;
        return *this;
    }

    // True while a row is there; false at the end or after a failure (see status()).
    bool Step();
    // Steps to the end.
    Status Run();
    const Status& status() const { return m_status; }

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    Id IdAt(int column) const { return static_cast<Id>(Int(column)); }
    std::wstring Text(int column) const;
    // The column's text as SQLite holds it (UTF-8), valid until the statement moves on.
    std::string_view Utf8(int column) const;
    // A value stored as type code at column and payload at column + 1.
    Value ValueAt(int column) const;
    // The value of the columns ValueAt reads, as the memo keeps it (its text added to the memo's).
    ReadMemo::KnownProperty RememberValueAt(int column, std::uint32_t name, ReadMemo& memo) const;
    // A copy of the column as stored; a failed copy (no memory) fails the query.
    RawValue RawAt(int column);

    // What a writing statement may change, from its SQL (0 for a reading one): rows of objects
    // other than by adding them, links, and which objects a view of the structure shows below
    // another or their order; and whether it is an insert.
    enum : unsigned {
        kChangesObjects = 1,
        kChangesLinks = 2,
        kInserts = 4,
        kChangesStructure = 8,
        kEffectsKnown = 16,  // the flags were read
    };
    static unsigned EffectsOf(sqlite3_stmt* stmt, const char* sql);

private:
    Database::Impl& m_impl;
    const char* m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    int m_next = 1;
    bool m_counted = false;
    bool m_journaled = false;
    bool m_longText = false;  // a text too long to be left bound after this use
    unsigned m_effects = 0;   // the statement's effect flags (DatabaseQuery.cpp)
    Status m_status;

public:
    Database::Impl& impl() const { return m_impl; }
};

// The savepoint around one changing operation: released by Commit, rolled back otherwise.
// Outside a transaction the savepoint is the change's own transaction and costs nothing more;
// inside one SQLite keeps a copy of every page the change touches for it. There a change may do
// without it (Undo):
// - ByLevel: the caller rolls the innermost level back when the change fails, and does nothing
//   else in it before;
// - ByHand: the change tells how to take back what it wrote so far (SetUndo), which a failure
//   runs.
// A failed change that could not be taken back leaves the innermost level refusing every change
// and its commit until it is rolled back (Database::Impl::spoiltLevel).
class OpScope {
public:
    enum class Undo { Savepoint, ByLevel, ByHand };
    explicit OpScope(Database::Impl& impl, Undo undo = Undo::Savepoint);
    ~OpScope();
    OpScope(const OpScope&) = delete;
    OpScope& operator=(const OpScope&) = delete;

    const Status& status() const { return m_status; }
    bool ok() const { return m_status.ok(); }
    Status Commit();
    // The change has a savepoint of its own (always outside a transaction), which a failure rolls
    // back: nothing to take back by hand.
    bool HasSavepoint() const { return m_savepoint; }
    // What takes back the rows written so far (ByHand; without a savepoint only).
    void SetUndo(std::function<Status()> undo) { m_undo = std::move(undo); }

private:
    Database::Impl& m_impl;
    bool m_open = false;
    bool m_savepoint = false;  // the change has a savepoint of its own
    std::uint64_t m_began = 0;  // the change count when the change began
    std::uint64_t m_pendingAtBegin = 0;  // the unwritten identity counter when the change began
    std::int64_t m_rowsAtBegin = 0;  // the connection's count of rows written, when it began
    std::function<Status()> m_undo;
    Status m_status;
};

// Checks shared by the operations.
Status CheckName(std::wstring_view name, std::string_view what);
Status CheckPropertyName(std::wstring_view name);

// Column lists and row readers (the SELECTs put the columns in this order).
#define KR_OBJECT_COLUMNS \
    "o.id, o.class, o.state, s.name, s.display, o.revision, o.isolated, o.created, o.modified, o.recycled"
#define KR_OBJECT_FROM " FROM objects o LEFT JOIN states s ON s.id = o.state "
ObjectRecord ReadObject(const Query& q);
#define KR_LINK_COLUMNS "l.id, l.class, l.a, l.role_a, l.b, l.role_b, l.ord, l.created, l.modified"
// Live links: neither the link nor an end is in the recycle bin.
#define KR_LIVE_LINK_FROM                                                          \
    " FROM links l JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b " \
    " WHERE l.recycled = 0 AND oa.recycled = 0 AND ob.recycled = 0 "
LinkRecord ReadLink(const Query& q);

std::string Describe(Id id);  // "object 12" style text for messages

// An identity's decimal digits, appended to a list.
inline void AppendId(std::wstring& list, Id id) {
    wchar_t digits[10];
    int n = 0;
    for (Id v = id; n == 0 || v != 0; v /= 10) digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
    while (n > 0) list += digits[--n];
}

// The identities as one JSON array: one statement, whatever their number.
inline std::wstring IdArray(std::span<const Id> ids) {
    std::wstring list;
    list.reserve(ids.size() * 8 + 2);
    list += L'[';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) list += L',';
        AppendId(list, ids[i]);
    }
    list += L']';
    return list;
}

}  // namespace kr::store
