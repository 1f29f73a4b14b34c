// Helpers that the operations of the product database share: identities, existence checks, the
// cycle test, link order.
#include "host/plm/store/DatabaseImpl.h"

#include <algorithm>

namespace kr::store {

// SQLite can roll a transaction back by itself on some errors, such as a full disk. Autocommit
// being on while levels are still open shows that this happened, and everything remembered from
// inside the transaction is dropped. The levels themselves stay; EndLostLevel clears the flag once
// the last is gone.
void Database::Impl::CheckTransactionLost() {
    if (!levels.empty() && sqlite3_get_autocommit(db)) {
        transactionLost = true;
        BreakLinkJournal(changes + 1);
        knownNextId = 0;
        // Nothing the transaction handed out is stored: there is no counter left to write.
        pendingNextId = 0;
        // The entries are set to zero, not removed, as their levels are still open.
        std::fill(pendingAtLevel.begin(), pendingAtLevel.end(), 0);
        ForgetObjects();
        // Everything the transaction did is gone: what was read inside it is no longer so.
        ++changes;
    }
}

void Database::Impl::NoteLinkAdded(Id link, const NewLink& made, std::int64_t order) {
    NoteLinkAdded(link, JournalText(made.linkClass), made.a, JournalText(made.roleA), made.b,
                  JournalText(made.roleB), order);
}

// For a link that gets new ends: class and roles come from the old record, while its former ends
// and order are ignored in favour of those passed.
void Database::Impl::NoteLinkAdded(Id link, const LinkRecord& was, Id a, Id b, std::int64_t order) {
    NoteLinkAdded(link, was.linkClass, a, was.roleA, b, was.roleB, order);
}

void Database::Impl::NoteLinkAdded(Id link, SharedText linkClass, Id a, SharedText roleA, Id b, SharedText roleB,
                                   std::int64_t order) {
    LinkChange& change = linkJournal.emplace_back();
    // Notes carry the number after the present count, the same that Step passes to
    // BreakLinkJournal. While changes is 7, each note gets 8, which lets TrimLinkJournal keep or
    // drop the notes of one change together.
    change.at = changes + 1;
    change.added = true;
    change.link = link;
    change.a = a;
    change.b = b;
    change.order = order;
    change.linkClass = std::move(linkClass);
    change.roleA = std::move(roleA);
    change.roleB = std::move(roleB);
    TrimLinkJournal();
}

// Gives equal texts one shared copy, so that many notes with the same class or role do not each
// hold their own. The search is linear, which the limit on kept texts keeps short.
SharedText Database::Impl::JournalText(std::wstring_view text) {
    for (const SharedText& kept : journalTexts)
        if (kept.str() == text) return kept;
    SharedText made{std::wstring(text)};
    // A model has a few dozen link classes and roles; beyond that, texts are made note by note.
    if (journalTexts.size() < 64) journalTexts.push_back(made);
    return made;
}

// The ends are enough to tell where a link went away; class, roles and order are not filled in.
void Database::Impl::NoteLinkRemoved(Id link, Id a, Id b) {
    LinkChange& change = linkJournal.emplace_back();
    change.at = changes + 1;
    change.link = link;
    change.a = a;
    change.b = b;
    TrimLinkJournal();
}

void Database::Impl::TrimLinkJournal() {
    if (linkJournal.size() <= kLinkJournalLimit) return;
    // The older half goes, each change's notes all together.
    const std::uint64_t upTo = linkJournal[linkJournal.size() / 2].at;
    auto keep = std::find_if(linkJournal.begin(), linkJournal.end(), [&](const LinkChange& c) { return c.at > upTo; });
    linkJournal.erase(linkJournal.begin(), keep);
    // Moves the start of what the journal covers past the dropped changes. The max keeps an
    // earlier, later-reaching break in force.
    linkJournalFrom = std::max(linkJournalFrom, upTo);
}

void Database::Impl::EndLostLevel() {
    if (!levels.empty()) return;
    // SQLite reports an error for ROLLBACK without an open transaction, so it is run only if one
    // is still there.
    if (!sqlite3_get_autocommit(db)) (void)Exec("ROLLBACK", "ending a lost transaction");
    transactionLost = false;
    pendingNextId = 0;
}

// Tells which table holds an identity. The three share one number range, so the first row found
// decides; the constant in each branch is the kind.
Result<Kind> Database::Impl::KindOf(Id id) {
    if (id == kNoId) return Kind::None;
    Query q(*this,
            "SELECT 1 FROM objects WHERE id = ?1 UNION ALL SELECT 2 FROM links WHERE id = ?1"
            " UNION ALL SELECT 3 FROM recycle WHERE id = ?1");
    q.Bind(std::int64_t{id});
    Kind kind = Kind::None;
    if (q.Step()) kind = q.Int(0) == 1 ? Kind::Object : q.Int(0) == 2 ? Kind::Link : Kind::RecycleEntry;
    if (!q.status()) return q.status();
    return kind;
}

// With kNoId the next free identity is taken; otherwise the wanted one, if it is free in all three
// tables.
Result<Id> Database::Impl::NewId(Id wanted) {
    if (wanted == kNoId) return NewIds(1);
    auto next = ReadNextId();
    if (!next) return next.status();
    if (wanted > kMaxId) return Status(Code::InvalidArgument, "identity " + Describe(wanted) + " is reserved");
    auto kind = KindOf(wanted);
    if (!kind) return kind.status();
    if (*kind != Kind::None) return Status(Code::Exists, "identity " + Describe(wanted) + " is taken");
    // The counter must end up past the wanted identity, or it would be handed out again later, but
    // it never moves back. With the counter at 10, wanting 25 makes it 26, and wanting 4 leaves it
    // at 10.
    if (auto s = WriteNextId(std::max(*next, std::uint64_t{wanted} + 1)); !s) return s;
    sessionNextId = std::max(sessionNextId, std::uint64_t{wanted} + 1);
    return wanted;
}

// Reserves count identities in a row and returns the first. A count of zero is an error.
Result<Id> Database::Impl::NewIds(std::uint64_t count) {
    auto next = ReadNextId();
    if (!next) return next.status();
    // A rollback can set the stored counter back, but sessionNextId stays, so identities already
    // handed out are not reused. With 10 stored, 14 in the session and a count of 3, the caller
    // gets 14 to 16 and the counter becomes 17.
    const std::uint64_t id = std::max(*next, sessionNextId);
    if (count == 0 || id + count - 1 > kMaxId) return Status(Code::Database, "the database has used up its identities");
    if (auto s = WriteNextId(std::max(*next, id + count)); !s) return s;
    sessionNextId = std::max(sessionNextId, id + count);
    return static_cast<Id>(id);
}

Result<std::uint64_t> Database::Impl::ReadNextId() {
    // The pending value is newer than the table until FlushNextId writes it, so it has to win.
    if (pendingNextId != 0) return pendingNextId;
    // Inside a transaction that wrote the counter and rolled nothing back, the stored value is the
    // one written last: no other connection can write while this one holds the transaction.
    if (!levels.empty() && knownNextId != 0 && knownNextIdLevel == levels.front()) return knownNextId;
    Query q(*this, "SELECT value FROM meta WHERE key = 'next_id'");
    std::uint64_t next = 1;
    if (q.Step()) next = static_cast<std::uint64_t>(q.Int(0));
    if (!q.status()) return q.status();
    return next;
}

Status Database::Impl::WriteNextId(std::uint64_t next) {
    // Inside a change the counter is written once, when the change ends well outside a
    // transaction, or when the transaction commits (FlushNextId).
    if (opDepth > 0) {
        pendingNextId = next;
        return {};
    }
    Query u(*this, "UPDATE meta SET value = ?1 WHERE key = 'next_id'");
    u.Bind(static_cast<std::int64_t>(next));
    if (auto s = u.Run(); !s) {
        // After a failed write the remembered value cannot be relied on; the next read goes to the
        // table.
        knownNextId = 0;
        return s;
    }
    // Remembered for this transaction alone, which the outermost level identifies. Outside one,
    // another connection may move the counter between two calls.
    if (!levels.empty()) {
        knownNextId = next;
        knownNextIdLevel = levels.front();
    }
    return {};
}

Status Database::Impl::FlushNextId() {
    if (pendingNextId == 0) return {};
    const std::uint64_t next = pendingNextId;
    pendingNextId = 0;
    const int depth = opDepth;
    // WriteNextId would merely put the value off again at a depth above zero, so the depth is zero
    // for this one call and then restored.
    opDepth = 0;
    Status s = WriteNextId(next);
    opDepth = depth;
    // A failed write keeps the value pending, so a later flush can try again.
    if (!s) pendingNextId = next;
    return s;
}

void Database::Impl::RememberCheckedLink(Id a, Id b) {
    if (levels.empty() || transactionLost) return;
    // Checks hold for one transaction and one value of changes. When either differs, links may
    // have changed since, so the old pairs go before the new one is added.
    if (checkedLinksLevel != levels.front() || checkedLinksAt != changes) {
        if (!checkedLinks.empty()) checkedLinks.clear();
        checkedLinksLevel = levels.front();
        checkedLinksAt = changes;
    }
    checkedLinks.insert(LinkEndsKey(a, b));
}

bool Database::Impl::WasCheckedLink(Id a, Id b) const {
    return !levels.empty() && !transactionLost && checkedLinksLevel == levels.front() &&
           checkedLinksAt == changes && checkedLinks.contains(LinkEndsKey(a, b));
}

// Looks in three places, cheapest first: what this transaction remembers, the read memo, then the
// table. The role only words the error message.
Status Database::Impl::RequireObject(Id id, Visibility visibility, std::string_view role) {
    const bool remember = !levels.empty() && !transactionLost;
    // Outside a transaction another connection could delete or restore the object between calls,
    // so nothing is carried over there.
    if (!remember || objectRecycledLevel != levels.front()) {
        ForgetObjects();
        objectRecycledLevel = remember ? levels.front() : 0;
    }
    bool recycled = false;
    ReadMemo* memo = Memo();
    const ReadMemo::Known* read = memo ? memo->Find(id) : nullptr;
    if (auto known = objectRecycled.find(id); remember && known != objectRecycled.end()) {
        recycled = known->second;
    } else if (read && read->object && read->hiddenRead) {
        recycled = read->hidden != 0;
    } else {
        Query q(*this, "SELECT recycled FROM objects WHERE id = ?1");
        q.Bind(std::int64_t{id});
        const bool found = q.Step();
        if (!q.status()) return q.status();
        if (!found) return Status(Code::NotFound, std::string(role) + " " + Describe(id) + " does not exist");
        recycled = q.Int(0) != 0;
        // Only objects that exist are remembered. A missing one is asked for again, so it is found
        // once it has been added.
        if (remember) objectRecycled.emplace(id, recycled);
        if (memo) memo->NoteHidden(id, q.Int(0), true, false);
    }
    if (visibility == Visibility::Live && recycled)
        return Status(Code::NotFound, std::string(role) + " " + Describe(id) + " is in the recycle bin");
    return {};
}

// Lets RequireObject answer for this object without a query. A plain insert into objects does not
// make Step forget these, so the answer lasts while objects are merely added.
void Database::Impl::RememberLiveObject(Id id) {
    if (levels.empty() || transactionLost) return;
    if (objectRecycledLevel != levels.front()) {
        ForgetObjects();
        objectRecycledLevel = levels.front();
    }
    objectRecycled[id] = false;
}

Status Database::Impl::RequireOwner(Id id, Visibility visibility) {
    std::int64_t hidden = 0;
    ReadMemo* memo = Memo();
    if (const ReadMemo::Known* known = memo ? memo->Find(id) : nullptr; known && known->hiddenRead) {
        hidden = known->hidden;
    } else {
        // A link is live when neither it nor an end is in the recycle bin.
        Query q(*this,
                "SELECT recycled, 0 FROM objects WHERE id = ?1 UNION ALL"
                " SELECT l.recycled + oa.recycled + ob.recycled, 1 FROM links l JOIN objects oa ON oa.id = l.a"
                " JOIN objects ob ON ob.id = l.b WHERE l.id = ?1");
        q.Bind(std::int64_t{id});
        const bool found = q.Step();
        if (!q.status()) return q.status();
        if (!found) return Status(Code::NotFound, "no object or link " + Describe(id));
        hidden = q.Int(0);
        if (memo) memo->NoteHidden(id, hidden, q.Int(1) == 0, q.Int(1) == 1);
    }
    if (visibility == Visibility::Live && hidden != 0)
        return Status(Code::NotFound, Describe(id) + " is in the recycle bin");
    return {};
}

// The identity may be an object's or a link's, so both tables are tried and the one without it
// changes no row. Both statements begin with texts that ChangesStructure knows as harmless, which
// keeps the link journal going.
Status Database::Impl::TouchOwner(Id id, Date when) {
    Query o(*this, "UPDATE objects SET modified = ?2 WHERE id = ?1");
    o.Bind(std::int64_t{id}).Bind(ToMillis(when));
    if (auto s = o.Run(); !s) return s;
    Query l(*this, "UPDATE links SET modified = ?2 WHERE id = ?1");
    l.Bind(std::int64_t{id}).Bind(ToMillis(when));
    return l.Run();
}

// A link from a to b closes a loop if a can already be reached going down from b. With links 1 to
// 2 and 2 to 3, adding 3 to 1 walks 1, 2, 3 and finds a.
Result<bool> Database::Impl::WouldCycle(Id a, Id b, Id ignoredLink) {
    if (a == b) return true;
    // Every link counts, hidden ones too: restoring a deleted object brings its links back.
    {
        // Most objects linked below another have nothing below them: then no walk is needed.
        Query below(*this, "SELECT 1 FROM links WHERE a = ?1 AND id <> ?2 LIMIT 1");
        below.Bind(std::int64_t{b}).Bind(std::int64_t{ignoredLink});
        const bool any = below.Step();
        if (!below.status()) return below.status();
        if (!any) return false;
    }
    // UNION rather than UNION ALL drops identities already visited, so the walk ends even if the
    // links contain a loop, and shared parts are walked once.
    Query q(*this,
            "WITH RECURSIVE below(id) AS (SELECT ?2 UNION"
            " SELECT l.b FROM links l JOIN below ON l.a = below.id WHERE l.id <> ?3)"
            " SELECT 1 FROM below WHERE id = ?1 LIMIT 1");
    q.Bind(std::int64_t{a}).Bind(std::int64_t{b}).Bind(std::int64_t{ignoredLink});
    const bool found = q.Step();
    if (!q.status()) return q.status();
    return found;
}

Result<std::int64_t> Database::Impl::NextOrder(Id a) {
    // Inside a transaction the order is read once per object while links are only added to it.
    const bool remember = !levels.empty() && !transactionLost;
    if (!remember || nextOrdersLevel != levels.front()) {
        if (!nextOrders.empty()) nextOrders.clear();
        nextOrdersLevel = remember ? levels.front() : 0;
    }
    // This method only reads what NoteOrderTaken stored; its own result is not remembered, as the
    // caller may not use it.
    if (auto known = nextOrders.find(a); remember && known != nextOrders.end()) return known->second;
    Query q(*this, "SELECT coalesce(max(ord), 0) + 1 FROM links WHERE a = ?1");
    q.Bind(std::int64_t{a});
    std::int64_t order = 1;
    if (q.Step()) order = q.Int(0);
    if (!q.status()) return q.status();
    return order;
}

// Call it after the insert has run: Step clears nextOrders for a statement that writes links, and
// would wipe a note made earlier. Taking order 7 makes the next one 8. It has no effect unless
// NextOrder was asked in this same transaction.
void Database::Impl::NoteOrderTaken(Id a, std::int64_t order) {
    if (levels.empty() || transactionLost || nextOrdersLevel != levels.front()) return;
    nextOrders[a] = order + 1;
}

Status Database::Impl::InsertProperty(Id owner, const Property& property) {
    if (auto s = CheckPropertyName(property.name); !s) return s;
    // An existing property keeps its row, and so its place in the order and its first spelling.
    Query q(*this,
            "INSERT INTO props (owner, name, type, value) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (owner, name) DO UPDATE SET type = excluded.type, value = excluded.value");
    // BindValue fills two parameters, the type as ?3 and the value as ?4, in the pair of columns
    // that ValueAt reads back.
    q.Bind(std::int64_t{owner}).Bind(std::wstring_view(property.name)).BindValue(property.value);
    return q.Run();
}

Status Database::Impl::DeleteOwnerProperties(Id owner) {
    Query q(*this, "DELETE FROM props WHERE owner = ?1");
    q.Bind(std::int64_t{owner});
    return q.Run();
}

}  // namespace kr::store
