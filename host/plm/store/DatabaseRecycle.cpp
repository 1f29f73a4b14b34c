// The recycle bin: deleted objects with the place they were deleted from, until they are restored
// or purged.
#include "host/plm/store/DatabaseImpl.h"

namespace kr::store {
namespace {

// Columns: entry, object, class, link, parent, link class, deleted, deleted by.
#define KR_RECYCLE_SELECT                                                                              \
    "SELECT r.id, r.object, o.class, r.link, r.parent, coalesce(l.class, ''), r.deleted, r.deleted_by" \
    " FROM recycle r JOIN objects o ON o.id = r.object LEFT JOIN links l ON l.id = r.link "

// Reads by position, so the order here and in KR_RECYCLE_SELECT must change together. The link is
// left-joined: when its row is gone the coalesced class comes back as an empty text, and both
// Restore methods take an empty linkClass to mean that the old place no longer exists.
RecycleEntry ReadEntry(const Query& q) {
    RecycleEntry e;
    e.id = q.IdAt(0);
    e.object = q.IdAt(1);
    e.className = q.Text(2);
    e.link = q.IdAt(3);
    e.parent = q.IdAt(4);
    e.linkClass = q.Text(5);
    e.deleted = FromMillis(q.Int(6));
    e.deletedBy = q.Text(7);
    return e;
}

// Takes an entry out of the bin in three statements: the object is shown, the links hidden by this
// entry are shown, the entry goes. A failure can leave the first ones done, so callers run it
// inside their own OpScope, before Commit.
Status Unhide(Database::Impl& impl, const RecycleEntry& entry) {
    {
        Query q(impl, "UPDATE objects SET recycled = 0 WHERE id = ?1");
        q.Bind(std::int64_t{entry.object});
        if (auto s = q.Run(); !s) return s;
    }
    {
        // Links are found by the entry that hid them, not by entry.link, so a link hidden under
        // another entry stays hidden. When the link is gone this matches no row, which is no
        // error.
        Query q(impl, "UPDATE links SET recycled = 0 WHERE recycled = ?1");
        q.Bind(std::int64_t{entry.id});
        if (auto s = q.Run(); !s) return s;
    }
    Query q(impl, "DELETE FROM recycle WHERE id = ?1");
    q.Bind(std::int64_t{entry.id});
    return q.Run();
}

}  // namespace

// Deletes no row: it writes an entry and marks the object and its place link as hidden, so that
// Restore can undo it. Other links of the object keep their own mark; RequireOwner still treats
// them as hidden because it counts the ends too. An object already in the bin fails the Live
// check, so it does not get a second entry here.
Result<Id> Database::DeleteToRecycleBin(Id object, Id placeLink, std::wstring_view user) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    if (auto s = m->RequireObject(object, Visibility::Live, "object"); !s) return s;
    Id parent = kNoId;
    if (placeLink != kNoId) {
        auto link = GetLink(placeLink);
        if (!link) return link.status();
        // The object may be at either end of the link, and the other end is taken as its parent.
        // With a link from 5 to 9, deleting 9 records parent 5 and deleting 5 records parent 9.
        if (link->b == object)
            parent = link->a;
        else if (link->a == object)
            parent = link->b;
        else
            return Status(Code::InvalidArgument,
                          "link " + Describe(placeLink) + " does not touch object " + Describe(object));
    }
    // Entries take their identities from the same counter as objects and links; KindOf looks for
    // an identity in all three tables.
    auto entry = m->NewId(kNoId);
    if (!entry) return entry.status();
    {
        Query q(*m,
                "INSERT INTO recycle (id, object, link, parent, deleted, deleted_by) VALUES (?1, ?2, ?3, ?4, "
                "?5, ?6)");
        q.Bind(std::int64_t{*entry})
            .Bind(std::int64_t{object})
            .Bind(std::int64_t{placeLink})
            .Bind(std::int64_t{parent})
            .Bind(ToMillis(Now()))
            .Bind(user);
        if (auto s = q.Run(); !s) return s;
    }
    {
        // The mark is the entry's identity rather than a plain 1. Tests for being hidden ask
        // whether it is non-zero, while Unhide uses the value on links to find those that belong
        // to the entry.
        Query q(*m, "UPDATE objects SET recycled = ?2 WHERE id = ?1");
        q.Bind(std::int64_t{object}).Bind(std::int64_t{*entry});
        if (auto s = q.Run(); !s) return s;
    }
    {
        // Without a place link, placeLink is kNoId, which names no link, and nothing is updated.
        Query q(*m, "UPDATE links SET recycled = ?2 WHERE id = ?1");
        q.Bind(std::int64_t{placeLink}).Bind(std::int64_t{*entry});
        if (auto s = q.Run(); !s) return s;
    }
    if (auto s = op.Commit(); !s) return s;
    return *entry;
}

Result<std::vector<RecycleEntry>> Database::RecycleBin() const {
    Query q(*m, KR_RECYCLE_SELECT "ORDER BY r.id");
    std::vector<RecycleEntry> entries;
    while (q.Step()) entries.push_back(ReadEntry(q));
    // Step returns false both at the end of the rows and on an error, so the status has to be read
    // before the list is taken as complete.
    if (!q.status()) return q.status();
    return entries;
}

Result<RecycleEntry> Database::GetRecycleEntry(Id entry) const {
    Query q(*m, KR_RECYCLE_SELECT "WHERE r.id = ?1");
    q.Bind(std::int64_t{entry});
    if (q.Step()) return ReadEntry(q);
    // A failed read must not be reported as a missing entry, hence the status before NotFound.
    if (!q.status()) return q.status();
    return Status(Code::NotFound, "no recycle-bin entry " + Describe(entry));
}

// Puts the object back where it was. No cycle test is needed for the old link: it stayed in the
// table while hidden, and WouldCycle counts hidden links as well. An entry without a link just
// makes the object visible again.
Status Database::Restore(Id entryId) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    auto entry = GetRecycleEntry(entryId);
    if (!entry) return entry.status();
    if (entry->link != kNoId) {
        if (entry->linkClass.empty())
            return Status(Code::NotFound, "the place of object " + Describe(entry->object) +
                                              " is gone; it can only be restored to a new place");
        // The parent may have been deleted since. Restoring below it would show the object under
        // something that is itself hidden.
        if (auto s = m->RequireObject(entry->parent, Visibility::Live, "its parent"); !s)
            return Status(Code::NotFound, "object " + Describe(entry->object) +
                                              " cannot go back to its place: " + s.message());
    }
    if (auto s = Unhide(*m, *entry); !s) return s;
    return op.Commit();
}

// Restores the object to a place the caller chooses and returns the identity of the link that
// holds it there: the old link moved, or a new one if the old is gone or there was none.
Result<Id> Database::Restore(Id entryId, const RestorePlace& place) {
    if (auto s = CheckName(place.linkClass, "link class"); !s) return s;
    OpScope op(*m);
    if (!op.ok()) return op.status();
    auto entry = GetRecycleEntry(entryId);
    if (!entry) return entry.status();
    if (auto s = m->RequireObject(place.parent, Visibility::Live, "the new parent"); !s) return s;
    // The new link may run either way. For parent 5 and object 9, End::B gives a = 5 and b = 9,
    // otherwise a = 9 and b = 5; the roles are swapped along with the ends.
    const bool objectIsB = place.objectEnd == End::B;
    const Id a = objectIsB ? place.parent : entry->object;
    const Id b = objectIsB ? entry->object : place.parent;
    const std::wstring& roleA = objectIsB ? place.parentRole : place.objectRole;
    const std::wstring& roleB = objectIsB ? place.objectRole : place.parentRole;
    const bool keepLink = entry->link != kNoId && !entry->linkClass.empty();
    // The kept link is about to move, so its old position must not count. If 9 was below 5 and now
    // goes above it, the walk down from 5 would otherwise reach 9 over the old link and refuse a
    // valid place.
    auto cycle = m->WouldCycle(a, b, keepLink ? entry->link : kNoId);
    if (!cycle) return cycle.status();
    if (*cycle)
        return Status(Code::Cycle,
                      "restoring object " + Describe(entry->object) + " there would put it below itself");
    // The object goes last among the links of a. A kept link already under a is still counted:
    // with orders 1, 2 and 3 it gets 4, whichever it had.
    auto order = m->NextOrder(a);
    if (!order) return order.status();
    Id linkId = entry->link;
    if (keepLink) {
        // The old link moves, so its attributes (quantity, position number...) come along.
        Query q(
            *m,
            "UPDATE links SET class = ?2, a = ?3, role_a = ?4, b = ?5, role_b = ?6, ord = ?7, modified = ?8"
            " WHERE id = ?1");
        q.Bind(std::int64_t{linkId})
            .Bind(std::wstring_view(place.linkClass))
            .Bind(std::int64_t{a})
            .Bind(std::wstring_view(roleA))
            .Bind(std::int64_t{b})
            .Bind(std::wstring_view(roleB))
            .Bind(*order)
            .Bind(ToMillis(Now()));
        if (auto s = q.Run(); !s) return s;
    } else {
        auto id = m->NewId(kNoId);
        if (!id) return id.status();
        linkId = *id;
        // One time serves both created and modified, as ?8 is used twice in the statement.
        const std::int64_t now = ToMillis(Now());
        Query q(*m,
                "INSERT INTO links (id, class, a, role_a, b, role_b, ord, created, modified)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)");
        q.Bind(std::int64_t{linkId})
            .Bind(std::wstring_view(place.linkClass))
            .Bind(std::int64_t{a})
            .Bind(std::wstring_view(roleA))
            .Bind(std::int64_t{b})
            .Bind(std::wstring_view(roleB))
            .Bind(*order)
            .Bind(now);
        if (auto s = q.Run(); !s) return s;
    }
    // The update above leaves a moved link's recycled mark alone, so Unhide still finds it by the
    // entry and shows it at its new place.
    if (auto s = Unhide(*m, *entry); !s) return s;
    if (auto s = op.Commit(); !s) return s;
    return linkId;
}

// Takes the identity of the entry, not of the object. The entry is read first to learn which
// object to erase, so an unknown entry ends in NotFound before anything is touched.
Status Database::Purge(Id entryId) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    auto entry = GetRecycleEntry(entryId);
    if (!entry) return entry.status();
    if (auto s = EraseObject(entry->object); !s) return s;
    return op.Commit();
}

}  // namespace kr::store
