// The product database: objects with typed properties, links between them, lifecycle states,
// revisions and the recycle bin, kept in SQLite (a file, or ":memory:" for tests).
//
// Rules that hold for every operation:
// - Every value reaches SQLite as a bound parameter; no SQL is ever built from a value or a name.
// - A failed operation changes nothing: each one runs in a savepoint of its own, inside whatever
//   transaction the caller has open.
// - Failures come back as a Status (code and message); nothing throws except std::bad_alloc.
// - Names (classes, link classes, roles, properties, states) are compared ignoring the case of A-Z.
// - One Database is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/plm/store/Records.h"
#include "host/plm/store/Status.h"
#include "host/plm/store/Value.h"

namespace kr::store {

class Transaction;

class Database {
public:
    // ":memory:" or the native (UTF-8) path of a file, created with an empty database when it does
    // not exist. Unsupported for a file that is not a product database of this layout.
    static Result<Database> Open(std::string_view path);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();  // rolls back a transaction left open

    const std::string& Path() const;

    // --- Transactions. Begin opens a transaction, or a savepoint inside the open one; Commit and
    // Rollback end the innermost. Committing a nested level keeps its changes only as long as the
    // levels around it are committed too. Prefer the RAII Transaction below.
    Status Begin();
    Status Commit();
    Status Rollback();
    int TransactionDepth() const;

    // Grows with every change and every rollback, never goes back: a view that remembers the
    // count it was built at knows whether to refresh.
    std::uint64_t ChangeCount() const;

    // The links stored and removed after the change count `since` (a count this database gave),
    // oldest first, valid until the next change; none when the journal no longer covers them all
    // (a rollback past them, too many changes since, or a change it cannot describe: anything
    // that hides, restores or erases objects or links, or changes links otherwise). What decides
    // which objects a view of the structure shows below another, and in which order, changes
    // only through the changes listed while it answers.
    std::optional<std::span<const LinkChange>> LinkChangesSince(std::uint64_t since) const;

    // Test hook: fail asks before each statement, begin and commit whether it fails (with a
    // Database status); empty: nothing fails.
    void SetFault(std::function<bool()> fail);

    // Statements run on this connection so far (queries, savepoints, begins and commits).
    std::uint64_t StatementCount() const;
    // Measurement hook: counts the statements run by their SQL text while set; null stops it.
    void SetStatementProfile(std::unordered_map<const char*, std::uint64_t>* profile);

    // For a reader that reads the same objects, links and properties many times over (a report):
    // while at least one memo is begun and not ended, what GetObject, GetLink, LiveObject,
    // LiveLink, ChildLinks, ChildLinkEnds and GetProperty read is remembered and answered again
    // without a query (GetLinkEnds too, for a link that ChildLinks or ChildLinkEnds read),
    // until the next change or rollback of this connection (which empties it). Not for data that
    // another connection may be changing meanwhile. Prefer the RAII ReadMemoScope below.
    void BeginReadMemo();
    void EndReadMemo();

    // What an identity names (a deleted object is still an Object).
    Result<Kind> KindOf(Id id) const;

    // --- Lifecycle states.
    Status DefineState(const LifecycleState& state);     // adds or updates (by id)
    Result<std::vector<LifecycleState>> States() const;  // by id
    Result<LifecycleState> FindState(std::wstring_view name) const;

    // --- Objects.
    Result<Id> CreateObject(std::wstring_view className, std::span<const Property> properties = {});
    Result<Id> CreateObject(const NewObject& object);
    // NotFound for an unknown identity, and for a deleted object unless WithRecycled.
    Result<ObjectRecord> GetObject(Id id, Visibility visibility = Visibility::Live) const;
    // GetObject's class alone, with the same answers.
    Result<std::wstring> ObjectClass(Id id, Visibility visibility = Visibility::Live) const;
    // The classes of the objects, in the order asked, in one reading; empty for an identity that
    // names no live object.
    Result<std::vector<std::wstring>> LiveObjectClasses(std::span<const Id> ids) const;
    bool Exists(Id id) const;                                 // a live object
    Status LiveObject(Id id) const;  // as Exists, with NotFound or the failure of the read
    Status SetState(Id object, std::wstring_view stateName);  // empty: no state
    Status SetRevision(Id object, std::int32_t revision, bool isolated);
    // Live objects, by identity.
    Result<std::vector<Id>> ObjectsOfClass(std::wstring_view className) const;
    Result<std::vector<Id>> ObjectsOfClasses(std::span<const std::wstring> classNames) const;
    // Live objects whose property equals the value (same type and value); classNames empty: any.
    Result<std::vector<Id>> FindObjects(std::wstring_view property, const Value& value,
                                        std::span<const std::wstring> classNames = {}) const;
    Result<std::vector<Id>> AllObjects(Visibility visibility = Visibility::Live) const;
    Result<std::int64_t> CountObjects(std::wstring_view className = {}) const;  // live; empty: all
    // Removes the object for good, with its properties, every link that touches it and its
    // recycle-bin entry. Objects deleted with one of those links as their place can then only be
    // restored to a new place.
    Status EraseObject(Id object);

    // --- Properties of objects and attributes of links (the same thing to the store).
    // NoProperty when the owner has no such property; NotFound when there is no such owner.
    Result<Value> GetProperty(Id owner, std::wstring_view name,
                              Visibility visibility = Visibility::Live) const;
    // For a reader holding the read memo: the stored property of a live object (link: a live link)
    // as the memo has it, without a query; null wherever the memo alone cannot tell (then
    // LiveObject or LiveLink and GetProperty answer). The value is a copy kept in the memo until
    // the next call: the Value form of RememberedLiveValue.
    const Value* RememberedLiveProperty(Id owner, bool link, std::wstring_view name) const;
    // The same without a copy: true and the value (its text valid until the next call of the
    // database) where RememberedLiveProperty gives one.
    bool RememberedLiveValue(Id owner, bool link, std::wstring_view name, ValueView& value) const;
    // In the order they were first set.
    Result<std::vector<Property>> GetProperties(Id owner, Visibility visibility = Visibility::Live) const;
    // The same for an owner the caller has seen live since the last change (a live object, or a
    // live link with its ends): its state is not read again.
    Result<std::vector<Property>> GetPropertiesOfLive(Id owner) const;
    Status SetProperty(Id owner, std::wstring_view name, const Value& value);
    Status SetProperties(Id owner, std::span<const Property> properties);  // all or none
    Status DeleteProperty(Id owner, std::wstring_view name);

    // --- Links. Both ends must be live objects; an object cannot be linked to itself or below
    // itself (Cycle).
    Result<Id> CreateLink(const NewLink& link);
    // What CreateLink would answer for the link, short of a failure of the database itself,
    // without storing anything.
    Status CheckNewLink(const NewLink& link) const;
    // The links as CreateLink makes them one after the other, all or none. Inside a transaction,
    // a link that CheckNewLink found sound while nothing has changed since is not walked for a
    // cycle again when every link of the batch leaves one object or every one arrives at one
    // object (no link of the batch can then close a cycle through another).
    Result<std::vector<Id>> CreateLinks(std::span<const NewLink> links);
    Result<LinkRecord> GetLink(Id id, Visibility visibility = Visibility::Live) const;
    // GetLink of a live link, with the classes of its ends, in one reading (while a read memo is
    // held, without a query for a link read with the links of its end A).
    Result<LinkEndsRecord> GetLinkEnds(Id id) const;
    // GetLinkEnds of several links in one reading: per identity, in their order, the record of a
    // live link, none for any other (and for every one while a read memo is held, whose readings
    // GetLinkEnds answers better one by one).
    Result<std::vector<std::optional<LinkEndsRecord>>> LiveLinkEnds(std::span<const Id> ids) const;
    // Whether GetLink would find the link live (false also when it cannot tell).
    bool IsLiveLink(Id id) const;
    Status LiveLink(Id id) const;  // as IsLiveLink, with NotFound or the failure of the read
    Result<std::vector<LinkRecord>> FindLinks(const LinkQuery& query) const;
    // The links that leave a (its children), in order; linkClass empty: of every class.
    Result<std::vector<LinkRecord>> ChildLinks(Id a, std::wstring_view linkClass = {}) const;
    // ChildLinks of every class for each of the objects, each link with the classes of its ends:
    // one list per object, in the order asked, in one reading (for a walk that takes a whole level
    // of a structure at once). While a read memo is held, what it does not know yet is read in one
    // statement for the links and one for every property of those links and of their ends B.
    Result<std::vector<LinkEndsList>> ChildLinkEnds(std::span<const Id> parents) const;
    // The links that arrive at b (its parents), in the order they were made.
    Result<std::vector<LinkRecord>> ParentLinks(Id b, std::wstring_view linkClass = {}) const;
    // The live links of the class that touch the object at objectEnd and have the role at roleEnd,
    // each with the object at roleEnd and its class: the links that leave the object (objectEnd
    // A) in order, or those that arrive at it (objectEnd B) in the order they were made. Reads
    // only what a view of the structure needs.
    Result<std::vector<LinkedObject>> LinkedObjects(Id object, End objectEnd, std::wstring_view linkClass,
                                                    End roleEnd, std::wstring_view role) const;
    // The first link joining a in roleA with b in roleB; NotFound when there is none.
    Result<LinkRecord> FindLink(Id a, std::wstring_view roleA, Id b, std::wstring_view roleB) const;
    // The same, with no link found an empty answer.
    Result<std::optional<LinkRecord>> FindFirstLink(Id a, std::wstring_view roleA, Id b,
                                                    std::wstring_view roleB) const;
    // Moves one end of a link to another object (a move of a node is a relink of its end A). A link
    // that gets a new end A goes after the links that already leave that object.
    Status Relink(Id link, End end, Id object);
    Status SetLinkOrder(Id link, std::int64_t order);
    Status DeleteLink(Id link);                                               // with its attributes
    Result<std::int64_t> CountLinks(std::wstring_view linkClass = {}) const;  // live

    // --- Recycle bin. Deleting keeps the object, its properties and all its links, hidden; the
    // link it hung by (placeLink, which must touch it; kNoId for none) is its place.
    Result<Id> DeleteToRecycleBin(Id object, Id placeLink = kNoId, std::wstring_view user = {});
    Result<std::vector<RecycleEntry>> RecycleBin() const;  // by identity
    Result<RecycleEntry> GetRecycleEntry(Id entry) const;
    // Back to its place (NotFound when the parent is gone or deleted itself); the entry is removed.
    Status Restore(Id entry);
    // Under another object instead: the place link is moved there (keeping its attributes) or made
    // when there was none. Answers the link.
    Result<Id> Restore(Id entry, const RestorePlace& place);
    // Removes the entry and erases the object for good.
    Status Purge(Id entry);

    // --- Copy: a new identity with the same class, properties and lifecycle state, at revision 1
    // and not isolated; options.structure decides which sub-structure comes along. Links that join
    // the copied objects to anything else (their parents) are not copied.
    Result<CopyResult> CopyObject(Id source, const CopyOptions& options = {});

    struct Impl;

private:
    explicit Database(std::unique_ptr<Impl> impl);
    friend class Transaction;
    std::unique_ptr<Impl> m;
};

// A read memo (Database::BeginReadMemo) for the life of the scope.
class ReadMemoScope {
public:
    explicit ReadMemoScope(Database& db) : m_db(db) { m_db.BeginReadMemo(); }
    ~ReadMemoScope() { m_db.EndReadMemo(); }
    ReadMemoScope(const ReadMemoScope&) = delete;
    ReadMemoScope& operator=(const ReadMemoScope&) = delete;

private:
    Database& m_db;
};

// A transaction (or a savepoint inside one) that is rolled back when it goes out of scope without
// Commit. Transactions nest in scope order.
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

    // Whether the begin succeeded; a transaction that did not begin commits nothing.
    const Status& status() const { return m_status; }
    // Begun, and neither committed nor rolled back yet.
    bool active() const;

    // TransactionState when the transaction is not active or a transaction inside it is still open.
    Status Commit();
    Status Rollback();

private:
    Database* m_db;
    std::uint64_t m_serial = 0;
    Status m_status;
};

}  // namespace kr::store
