// Links between objects: making, finding, moving an end, ordering, deleting.
#include <algorithm>
#include <optional>
#include <unordered_map>

#include "host/plm/store/DatabaseImpl.h"
#include "host/plm/store/StoreText.h"

namespace kr::store {
namespace {

// Step gives false both at the end of the rows and on a failure, so the status is read after the
// loop. Without that check a read broken off halfway would pass for a complete, shorter list. No
// rows at all is a success with an empty vector.
Result<std::vector<LinkRecord>> Links(Query& q) {
    std::vector<LinkRecord> links;
    while (q.Step()) links.push_back(ReadLink(q));
    if (!q.status()) return q.status();
    return links;
}

// Only words the refusal; the caller has already found the cycle. The first argument is the upper
// end and the second the lower one, so swapping them would turn the message around.
Status CycleStatus(Id a, Id b) {
    if (a == b) return Status(Code::Cycle, "object " + Describe(a) + " cannot be linked to itself");
    return Status(Code::Cycle, "linking object " + Describe(b) + " below object " + Describe(a) +
                                   " would put it below itself");
}

// The checks of a new link that need nothing stored. A link whose ends were found sound by a
// check while nothing changed need not be walked for a cycle again (the caller knows that).
Status RefuseLink(Database::Impl& impl, const NewLink& link, bool cycleChecked = false) {
    // End A is tested before end B, so when both are missing the error speaks of object A. Both
    // must be live before the walk for a cycle starts.
    if (auto s = impl.RequireObject(link.a, Visibility::Live, "object A"); !s) return s;
    if (auto s = impl.RequireObject(link.b, Visibility::Live, "object B"); !s) return s;
    // The shortcut leaves out a link from an object to itself: with equal ends the walk runs even
    // when the caller vouches for the pair.
    if (cycleChecked && link.a != link.b) return {};
    auto cycle = impl.WouldCycle(link.a, link.b);
    // Two separate answers: a walk that failed returns its own error, and only a walk that
    // finished can say whether there is a cycle.
    if (!cycle) return cycle.status();
    if (*cycle) return CycleStatus(link.a, link.b);
    return {};
}

// Stores one link with its attributes under the identity and order it was given.
Status InsertLink(Database::Impl& impl, const NewLink& link, Id id, std::int64_t order) {
    // The clock is read once, so a link that brings no dates gets exactly the same created and
    // modified time.
    const Date now = Now();
    {
        Query q(impl,
                "INSERT INTO links (id, class, a, role_a, b, role_b, ord, created, modified)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        // The values are bound in the order ?1 to ?9. A missing modified date falls back to the
        // created date before it falls back to now: a link created in 2001 with no modified date
        // is stored as modified in 2001.
        q.Journaled()
            .Bind(std::int64_t{id})
            .Bind(std::wstring_view(link.linkClass))
            .Bind(std::int64_t{link.a})
            .Bind(std::wstring_view(link.roleA))
            .Bind(std::int64_t{link.b})
            .Bind(std::wstring_view(link.roleB))
            .Bind(order)
            .Bind(ToMillis(link.created.value_or(now)))
            .Bind(ToMillis(link.modified.value_or(link.created.value_or(now))));
        if (auto s = q.Run(); !s) return s;
    }
    // Noted only once the row is stored, so a refused insert leaves no note behind. If an
    // attribute fails after this, the row is already there and nothing here takes it back; that is
    // left to the operation scope of the caller.
    impl.NoteLinkAdded(id, link, order);
    for (const Property& p : link.attributes)
        if (auto s = impl.InsertProperty(id, p); !s) return s;
    return {};
}

}  // namespace

// Opens no scope of its own: the caller must hold one and commit it. The checks run first, so a
// refused link asks for neither an order nor an identity.
Result<Id> Database::Impl::AddLink(const NewLink& link, bool cycleChecked) {
    if (auto s = CheckName(link.linkClass, "link class"); !s) return s;
    if (auto s = RefuseLink(*this, link, cycleChecked); !s) return s;
    std::int64_t order = 0;
    // An order given by the caller is stored as it is, even when another link of the same object
    // has it. Only a link without one is placed by NextOrder.
    if (link.order) {
        order = *link.order;
    } else {
        auto next = NextOrder(link.a);
        if (!next) return next.status();
        order = *next;
    }
    auto id = NewId(link.id);
    if (!id) return id.status();
    if (auto s = InsertLink(*this, link, *id, order); !s) return s;
    // Told only after the insert succeeded, and only for an order that NextOrder handed out; an
    // order chosen by the caller is not reported here.
    if (!link.order) NoteOrderTaken(link.a, order);
    return *id;
}

// The name is checked before the scope opens, so a bad one starts no operation. If CheckNewLink
// has passed the same two ends and that is still remembered, the walk for a cycle is skipped; the
// ends are still tested for being live.
Result<Id> Database::CreateLink(const NewLink& link) {
    if (auto s = CheckName(link.linkClass, "link class"); !s) return s;
    OpScope op(*m);
    if (!op.ok()) return op.status();
    auto id = m->AddLink(link, m->WasCheckedLink(link.a, link.b));
    if (!id) return id.status();
    if (auto s = op.Commit(); !s) return s;
    return *id;
}

// Stores all the links or none: there is one commit, after the last link, and each failure returns
// before it. The identities come back in the order of the input.
Result<std::vector<Id>> Database::CreateLinks(std::span<const NewLink> links) {
    for (const NewLink& link : links)
        if (auto s = CheckName(link.linkClass, "link class"); !s) return s;
    std::vector<Id> ids;
    // An empty batch succeeds without opening a scope. The comparisons with links[0] below also
    // depend on there being at least one link.
    if (links.empty()) return ids;
    OpScope op(*m);
    if (!op.ok()) return op.status();
    // Links that all leave one object, or all arrive at one, cannot close a cycle through each
    // other: a path back through another of them passes that object first.
    bool sameA = true, sameB = true;
    for (const NewLink& link : links) {
        sameA = sameA && link.a == links[0].a;
        sameB = sameB && link.b == links[0].b;
    }
    // When neither end is shared, an earlier link of the batch can close a cycle with a later one,
    // as 1 to 2 followed by 2 to 1. A check remembered from before the batch would miss that, so
    // each link is then walked again, with the earlier ones already stored.
    const bool independent = sameA || sameB;
    // The identities in one block, as one after the other would get them, when none is wanted.
    bool anyWanted = false;
    // A single wanted identity turns the block off for the whole batch, and each link then gets
    // its identity from NewId.
    for (const NewLink& link : links) anyWanted = anyWanted || link.id != kNoId;
    Id block = kNoId;
    // The order after the links that leave an object, as NextOrder gives it, kept per object.
    std::unordered_map<Id, std::int64_t> nextOrder;
    ids.reserve(links.size());
    for (const NewLink& link : links) {
        if (auto s = RefuseLink(*m, link, independent && m->WasCheckedLink(link.a, link.b)); !s) return s;
        std::int64_t order = 0;
        // Looked up before the insert and used again after it. The iterator stays valid because
        // the map is not changed in between.
        auto known = nextOrder.find(link.a);
        if (link.order) {
            order = *link.order;
        } else if (known != nextOrder.end()) {
            order = known->second;
        } else {
            auto next = m->NextOrder(link.a);
            if (!next) return next.status();
            order = *next;
        }
        Id id = kNoId;
        if (anyWanted) {
            auto made = m->NewId(link.id);
            if (!made) return made.status();
            id = *made;
        } else {
            // The block is requested at the first link, after that link has passed its checks, and
            // is as long as the batch. The number of links already stored is the offset into it:
            // with a block starting at 500, the third link gets 502.
            if (block == kNoId) {
                auto first = m->NewIds(links.size());
                if (!first) return first.status();
                block = *first;
            }
            id = static_cast<Id>(block + ids.size());
        }
        if (auto s = InsertLink(*m, link, id, order); !s) return s;
        // Keeps the next order in step with what was stored. If NextOrder gives 4, the first link
        // takes 4 and the entry becomes 5; a link with its own order 9 raises it to 10, and one
        // with order 2 leaves it at 10. An own order without an entry is not recorded, since
        // NextOrder is asked later, when that link is already stored.
        if (known != nextOrder.end())
            known->second = std::max(known->second, order + 1);
        else if (!link.order)
            nextOrder.emplace(link.a, order + 1);
        ids.push_back(id);
    }
    if (auto s = op.Commit(); !s) return s;
    return ids;
}

// A trial run of CreateLink that stores no link. It reports what would be refused about the class,
// the ends, a wanted identity and the attribute names.
Status Database::CheckNewLink(const NewLink& link) const {
    if (auto s = CheckName(link.linkClass, "link class"); !s) return s;
    if (m->transactionLost)
        return Status(Code::Database,
                      "the database rolled the transaction back after an earlier failure; "
                      "close every open level and begin again");
    // Here the walk for a cycle is not skipped, and that is what allows the pair to be remembered
    // on the next line. The pair is kept even if the identity or an attribute is refused below,
    // because those say nothing about the ends.
    if (auto s = RefuseLink(*m, link); !s) return s;
    m->RememberCheckedLink(link.a, link.b);
    if (link.id != kNoId) {
        if (link.id > kMaxId)
            return Status(Code::InvalidArgument, "identity " + Describe(link.id) + " is reserved");
        // An identity counts as taken whatever kind of thing holds it, not just a link. kMaxId
        // itself still passes the range test above.
        auto kind = m->KindOf(link.id);
        if (!kind) return kind.status();
        if (*kind != Kind::None) return Status(Code::Exists, "identity " + Describe(link.id) + " is taken");
    }
    for (const Property& p : link.attributes)
        if (auto s = CheckPropertyName(p.name); !s) return s;
    return {};
}

// Answers from the memo when it knows enough, and otherwise from the tables. A hidden link is
// reported differently from one that does not exist, and is returned if the caller asks for more
// than live links.
Result<LinkRecord> Database::GetLink(Id id, Visibility visibility) const {
    ReadMemo* memo = m->Memo();
    if (memo) {
        // A link read with the links of its end A is live.
        if (const LinkEndsRecord* read = memo->ReadWithItsLevel(id)) return read->link;
        // The stored record alone is not enough: its hidden state must have been read as well, or
        // a live-only request could be answered with a recycled link. If either is lacking, the
        // query below runs.
        auto known = memo->links.find(id);
        const ReadMemo::Known* hidden = memo->Find(id);
        if (known != memo->links.end() && hidden && hidden->link && hidden->hiddenRead) {
            if (visibility == Visibility::Live && hidden->hidden != 0)
                return Status(Code::NotFound, "link " + Describe(id) + " is hidden in the recycle bin");
            return known->second;
        }
    }
    // The sum of the three recycled marks is zero only when the link and both of its ends are
    // live. It follows the nine link columns and is therefore column 9.
    Query q(*m, "SELECT " KR_LINK_COLUMNS
                ", l.recycled + oa.recycled + ob.recycled FROM links l"
                " JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b WHERE l.id = ?1");
    q.Bind(std::int64_t{id});
    if (q.Step()) {
        LinkRecord link = ReadLink(q);
        // The memo is filled before the visibility is judged, so a hidden link is remembered too
        // and the next request for it needs no query.
        if (memo) {
            memo->links.emplace(id, link);
            memo->NoteHidden(id, q.Int(9), false, true);
        }
        if (visibility == Visibility::Live && q.Int(9) != 0)
            return Status(Code::NotFound, "link " + Describe(id) + " is hidden in the recycle bin");
        return link;
    }
    if (!q.status()) return q.status();
    return Status(Code::NotFound, "link " + Describe(id) + " does not exist");
}

// Like GetLink for live links only, with the classes of both end objects added. A record read here
// from the tables is not put into the memo.
Result<LinkEndsRecord> Database::GetLinkEnds(Id id) const {
    if (ReadMemo* memo = m->Memo())
        if (const LinkEndsRecord* read = memo->ReadWithItsLevel(id)) return *read;
    Query q(*m, "SELECT " KR_LINK_COLUMNS
                ", l.recycled + oa.recycled + ob.recycled, oa.class, ob.class FROM links l"
                " JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b WHERE l.id = ?1");
    q.Bind(std::int64_t{id});
    if (q.Step()) {
        if (q.Int(9) != 0) return Status(Code::NotFound, "link " + Describe(id) + " is hidden in the recycle bin");
        LinkEndsRecord r;
        r.link = ReadLink(q);
        r.classA = q.Text(10);
        r.classB = q.Text(11);
        return r;
    }
    if (!q.status()) return q.status();
    return Status(Code::NotFound, "link " + Describe(id) + " does not exist");
}

// The result has one slot for each identity asked for, in the same order, and a slot stays empty
// when its link is hidden or missing. While a memo is active all slots are empty, so an empty slot
// does not prove that a link is gone.
Result<std::vector<std::optional<LinkEndsRecord>>> Database::LiveLinkEnds(std::span<const Id> ids) const {
    std::vector<std::optional<LinkEndsRecord>> ends(ids.size());
    if (ids.empty() || m->Memo()) return ends;
    const std::wstring list = IdArray(ids);
    // The key from json_each is the position in the array, so rows may arrive in any order and
    // duplicates each fill their own slot. For 7, 9, 7 with 9 hidden, the rows carry keys 0 and 2
    // and slot 1 stays empty.
    Query q(*m, "SELECT " KR_LINK_COLUMNS
                ", oa.class, ob.class, j.key FROM json_each(?1) j JOIN links l ON l.id = j.value"
                " JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b"
                " WHERE l.recycled + oa.recycled + ob.recycled = 0");
    q.Bind(std::wstring_view(list));
    while (q.Step()) {
        const std::int64_t at = q.Int(11);
        if (at < 0 || static_cast<size_t>(at) >= ends.size()) continue;
        LinkEndsRecord r;
        r.link = ReadLink(q);
        r.classA = q.Text(9);
        r.classB = q.Text(10);
        ends[static_cast<size_t>(at)] = std::move(r);
    }
    if (!q.status()) return q.status();
    return ends;
}

// False also covers a read that failed; LiveLink tells the cases apart.
bool Database::IsLiveLink(Id id) const { return LiveLink(id).ok(); }

Status Database::LiveLink(Id id) const {
    ReadMemo* memo = m->Memo();
    if (memo) {
        // An entry answers only if it is about a link and its hidden state was really read.
        // Otherwise a zero could just mean that nobody had looked.
        if (const ReadMemo::Known* known = memo->Find(id); known && known->link && known->hiddenRead) {
            if (known->hidden == 0) return {};
            return Status(Code::NotFound, "link " + Describe(id) + " is hidden in the recycle bin");
        }
    }
    Query q(*m,
            "SELECT l.recycled + oa.recycled + ob.recycled FROM links l"
            " JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b WHERE l.id = ?1");
    q.Bind(std::int64_t{id});
    if (q.Step()) {
        if (memo) memo->NoteHidden(id, q.Int(0), false, true);
        if (q.Int(0) == 0) return {};
        return Status(Code::NotFound, "link " + Describe(id) + " is hidden in the recycle bin");
    }
    if (!q.status()) return q.status();
    return Status(Code::NotFound, "link " + Describe(id) + " does not exist");
}

// One statement serves each combination of filters: a filter that is not set is bound as null,
// which makes its condition true. Links of equal order are sorted by identity, so the result is
// stable.
Result<std::vector<LinkRecord>> Database::FindLinks(const LinkQuery& query) const {
    Query q(*m, "SELECT " KR_LINK_COLUMNS
                " FROM links l JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b"
                " WHERE (?1 OR (l.recycled = 0 AND oa.recycled = 0 AND ob.recycled = 0))"
                " AND (?2 IS NULL OR l.a = ?2) AND (?3 IS NULL OR l.b = ?3) AND (?4 IS NULL OR l.class = ?4)"
                " AND (?5 IS NULL OR l.role_a = ?5) AND (?6 IS NULL OR l.role_b = ?6)"
                " ORDER BY l.ord, l.id");
    q.Bind(std::int64_t{query.visibility == Visibility::WithRecycled ? 1 : 0})
        .BindOptional(query.a)
        .BindOptional(query.b)
        .BindOptional(query.linkClass)
        .BindOptional(query.roleA)
        .BindOptional(query.roleB);
    return Links(q);
}

Result<std::vector<LinkRecord>> Database::ChildLinks(Id a, std::wstring_view linkClass) const {
    if (ReadMemo* memo = m->Memo()) {
        // The reader goes on to the links and the objects below: the memo reads their state and
        // properties with them.
        if (auto s = m->MemoChildren(*memo, std::span<const Id>(&a, 1)); !s) return s;
        std::vector<LinkRecord> links;
        // The entry is used without a test, so MemoChildren must have left one for this object
        // when it succeeds, even if the object has no links. An empty class lets all links
        // through, as in the statement below.
        for (const LinkEndsRecord& known : *memo->children.find(a)->second)
            if (linkClass.empty() || SameName(known.link.linkClass, linkClass)) links.push_back(known.link);
        return links;
    }
    Query q(*m, "SELECT " KR_LINK_COLUMNS KR_LIVE_LINK_FROM
                " AND l.a = ?1 AND (?2 = '' OR l.class = ?2)"
                " ORDER BY l.ord, l.id");
    q.Bind(std::int64_t{a}).Bind(linkClass);
    return Links(q);
}

// Sorted by identity and not by order: the order ranks the links that leave one object, and says
// nothing between links that come from different ones.
Result<std::vector<LinkRecord>> Database::ParentLinks(Id b, std::wstring_view linkClass) const {
    Query q(*m, "SELECT " KR_LINK_COLUMNS KR_LIVE_LINK_FROM
                " AND l.b = ?1 AND (?2 = '' OR l.class = ?2)"
                " ORDER BY l.id");
    q.Bind(std::int64_t{b}).Bind(linkClass);
    return Links(q);
}

// The object returned with each link is the one at roleEnd, and the role is tested at that same
// end. If roleEnd equals objectEnd, that is the given object itself, once for each matching link;
// otherwise it is the object at the other end. Unlike in ChildLinks, an empty class is no wildcard
// here.
Result<std::vector<LinkedObject>> Database::LinkedObjects(Id object, End objectEnd, std::wstring_view linkClass,
                                                          End roleEnd, std::wstring_view role) const {
#define KR_LINKED_FROM                                                            \
    " FROM links l JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b" \
    " WHERE l.recycled = 0 AND oa.recycled = 0 AND ob.recycled = 0 AND l.class = ?2"
    const char* sql = nullptr;
    if (objectEnd != roleEnd) {
        // The object itself is asked about once, not again for every link: a hidden one has no
        // live links.
        if (auto live = m->RequireObject(object, Visibility::Live, "object"); !live) {
            // A missing or hidden object gives an empty list, the same as the joined statements
            // would. Other failures are passed on, so that a broken read does not look like an
            // object without links.
            if (live.code() == Code::NotFound) return std::vector<LinkedObject>{};
            return live;
        }
        sql = objectEnd == End::A ? "SELECT l.id, l.b, ob.class, l.ord FROM links l JOIN objects ob ON ob.id = l.b"
                                    " WHERE l.recycled = 0 AND ob.recycled = 0 AND l.class = ?2"
                                    " AND l.a = ?1 AND l.role_b = ?3 ORDER BY l.ord, l.id"
                                  : "SELECT l.id, l.a, oa.class, l.ord FROM links l JOIN objects oa ON oa.id = l.a"
                                    " WHERE l.recycled = 0 AND oa.recycled = 0 AND l.class = ?2"
                                    " AND l.b = ?1 AND l.role_a = ?3 ORDER BY l.id";
    } else if (objectEnd == End::A) {
        sql = "SELECT l.id, l.a, oa.class, l.ord" KR_LINKED_FROM " AND l.a = ?1 AND l.role_a = ?3 ORDER BY l.ord, l.id";
    } else {
        sql = "SELECT l.id, l.b, ob.class, l.ord" KR_LINKED_FROM " AND l.b = ?1 AND l.role_b = ?3 ORDER BY l.id";
    }
#undef KR_LINKED_FROM
    Query q(*m, sql);
    // All four statements use the same three parameters in the same places: ?1 the object, ?2 the
    // class, ?3 the role. A changed statement must keep to that, as the binding is shared.
    q.Bind(std::int64_t{object}).Bind(linkClass).Bind(role);
    std::vector<LinkedObject> linked;
    while (q.Step()) linked.push_back({q.IdAt(0), q.IdAt(1), q.Text(2), q.Int(3)});
    if (!q.status()) return q.status();
    return linked;
}

// Finding nothing is a success with an empty optional; an error means the search itself failed.
// CROSS JOIN makes SQLite keep the tables in the written order, so the links are read before the
// objects.
Result<std::optional<LinkRecord>> Database::FindFirstLink(Id a, std::wstring_view roleA, Id b,
                                                          std::wstring_view roleB) const {
    // Found through the links of b (an object hangs below few others) and not through the links of
    // a in their order, which would read every sibling of b; the ends are read only for a link
    // found (most searches find none). Of the few matches the first in order is picked here: a
    // sort in the statement would cost more than the search.
    Query q(*m,
            "SELECT " KR_LINK_COLUMNS
            " FROM links l CROSS JOIN objects oa CROSS JOIN objects ob"
            " WHERE l.b = ?3 AND l.a = ?1 AND l.role_a = ?2 AND l.role_b = ?4 AND l.recycled = 0"
            " AND oa.id = l.a AND oa.recycled = 0 AND ob.id = l.b AND ob.recycled = 0");
    q.Bind(std::int64_t{a}).Bind(roleA).Bind(std::int64_t{b}).Bind(roleB);
    std::optional<LinkRecord> first;
    while (q.Step()) {
        const std::int64_t order = q.Int(6);
        const Id id = q.IdAt(0);
        // The lowest order wins, and the lowest identity among equals: of order 3 with identity
        // 20, order 1 with 30 and order 1 with 25, the last is kept. The full record is built only
        // for a row that beats the one held.
        if (!first || order < first->order || (order == first->order && id < first->id)) first = ReadLink(q);
    }
    if (!q.status()) return q.status();
    return first;
}

Result<LinkRecord> Database::FindLink(Id a, std::wstring_view roleA, Id b, std::wstring_view roleB) const {
    auto first = FindFirstLink(a, roleA, b, roleB);
    if (!first) return first.status();
    // The first star opens the result and the second the optional inside it; the line above has
    // ruled out a failed result.
    if (*first) return **std::move(first);
    return Status(Code::NotFound, "no link joins " + Describe(a) + " as '" + ToUtf8(roleA) + "' with " +
                                      Describe(b) + " as '" + ToUtf8(roleB) + "'");
}

// Moves one end of a link and leaves the other where it is. The current row is read inside the
// scope, because the unchanged end, the old order and the later notes all come from it.
Status Database::Relink(Id link, End end, Id object) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    auto current = GetLink(link);
    if (!current) return current.status();
    if (auto s = m->RequireObject(object, Visibility::Live, end == End::A ? "object A" : "object B"); !s)
        return s;
    const Id a = end == End::A ? object : current->a;
    const Id b = end == End::B ? object : current->b;
    // Moving an end to where it already is writes nothing, so the order and the modified date stay
    // as they were.
    if (a == current->a && b == current->b) return op.Commit();
    // The link itself does not count: a cycle through its old position is gone after the move.
    auto cycle = m->WouldCycle(a, b, link);
    if (!cycle) return cycle.status();
    if (*cycle) return CycleStatus(a, b);
    std::int64_t order = current->order;
    // A link that gets a new end A goes after the links already leaving that object, since its old
    // order belonged to another list. A new end B leaves it at its place in the same list.
    if (end == End::A) {
        auto next = m->NextOrder(a);
        if (!next) return next.status();
        order = *next;
    }
    Query q(*m, "UPDATE links SET a = ?2, b = ?3, ord = ?4, modified = ?5 WHERE id = ?1");
    q.Journaled().Bind(std::int64_t{link}).Bind(std::int64_t{a}).Bind(std::int64_t{b}).Bind(order).Bind(ToMillis(Now()));
    if (auto s = q.Run(); !s) return s;
    // A move is noted as a removal from the old ends and then an addition at the new ones. With
    // link 10 moved from 1 above 2 to 3 above 2, the removal must name 1 and the addition 3.
    m->NoteLinkRemoved(link, current->a, current->b);
    m->NoteLinkAdded(link, *current, a, b, order);
    return op.Commit();
}

// The order is stored as given, with no test for another link having it and no shifting of the
// siblings. Equal orders are legal, and the readers that sort by order settle them by identity.
Status Database::SetLinkOrder(Id link, std::int64_t order) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    auto current = GetLink(link);
    if (!current) return current.status();
    Query q(*m, "UPDATE links SET ord = ?2, modified = ?3 WHERE id = ?1");
    q.Journaled().Bind(std::int64_t{link}).Bind(order).Bind(ToMillis(Now()));
    if (auto s = q.Run(); !s) return s;
    // The ends are the same in both notes; the pair is needed to carry the new order to whatever
    // holds the old one.
    m->NoteLinkRemoved(link, current->a, current->b);
    m->NoteLinkAdded(link, *current, current->a, current->b, order);
    return op.Commit();
}

Status Database::DeleteLink(Id link) {
    // Inside a transaction the link's row is read before it goes: only a live link goes, and the
    // row is stored again when its attributes cannot be deleted after it (instead of a savepoint,
    // which would keep a copy of every page the deletion touches).
    struct Row {
        std::int64_t a = 0, b = 0, order = 0, created = 0, modified = 0;
        RawValue linkClass, roleA, roleB;
    };
    Row row;  // (outlives the change, whose undo reads it)
    OpScope op(*m, OpScope::Undo::ByHand);
    if (!op.ok()) return op.status();
    if (op.HasSavepoint()) {
        // Outside a transaction the savepoint takes a failure back: one guarded statement, and
        // when nothing went, the reading of the link says why.
        // The row that went tells its ends, for the journal (no row: nothing went). SQLite makes
        // the whole change in the first step, so one step is all it takes.
        Id a = kNoId, b = kNoId;
        bool deleted = false;
        {
            Query q(*m,
                    "DELETE FROM links WHERE id = ?1 AND recycled = 0"
                    " AND (SELECT recycled FROM objects WHERE id = links.a) = 0"
                    " AND (SELECT recycled FROM objects WHERE id = links.b) = 0 RETURNING a, b");
            q.Journaled().Bind(std::int64_t{link});
            deleted = q.Step();
            // No row can mean that nothing matched or that the statement failed. The failure is
            // ruled out first, so that the search for a reason below runs only when nothing
            // matched.
            if (auto s = q.status(); !s) return s;
            if (deleted) {
                a = q.IdAt(0);
                b = q.IdAt(1);
            }
        }
        if (!deleted) {
            if (auto live = LiveLink(link); !live) return live;
            return Status(Code::Database, "link " + Describe(link) + " was not deleted");
        }
        m->NoteLinkRemoved(link, a, b);
        if (auto s = m->DeleteOwnerProperties(link); !s) return s;
        return op.Commit();
    }
    {
        Query q(*m,
                "SELECT l.class, l.a, l.role_a, l.b, l.role_b, l.ord, l.created, l.modified,"
                " l.recycled + oa.recycled + ob.recycled FROM links l"
                " JOIN objects oa ON oa.id = l.a JOIN objects ob ON ob.id = l.b WHERE l.id = ?1");
        q.Bind(std::int64_t{link});
        // The columns of the link are 0 to 7 here, and column 8 is the sum of the recycled marks.
        // The row is copied only when that is zero, and the copy holds each value the undo has to
        // put back apart from the identity, which is at hand.
        const bool live = q.Step() && q.Int(8) == 0;
        if (live) {
            row.linkClass = q.RawAt(0);
            row.a = q.Int(1);
            row.roleA = q.RawAt(2);
            row.b = q.Int(3);
            row.roleB = q.RawAt(4);
            row.order = q.Int(5);
            row.created = q.Int(6);
            row.modified = q.Int(7);
        }
        if (auto s = q.status(); !s) return s;
        // The ends of a live link are live objects, and stay so when it goes.
        if (live) {
            m->RememberLiveObject(static_cast<Id>(row.a));
            m->RememberLiveObject(static_cast<Id>(row.b));
        }
        // When it is not live, the reading of the link says why.
        if (!live) {
            if (auto known = LiveLink(link); !known) return known;
            return Status(Code::Database, "link " + Describe(link) + " was not deleted");
        }
    }
    {
        Query q(*m, "DELETE FROM links WHERE id = ?1");
        q.Journaled().Bind(std::int64_t{link});
        if (auto s = q.Run(); !s) return s;
        // A delete that matches no row is not an error to SQLite, so the count of changed rows is
        // what shows that the link really went.
        if (sqlite3_changes(m->db) == 0) return Status(Code::Database, "link " + Describe(link) + " was not deleted");
        // The ends were read above: a view that shows neither of them passes the note over.
        m->NoteLinkRemoved(link, static_cast<Id>(row.a), static_cast<Id>(row.b));
    }
    // Set only after the row is gone, because before that there is nothing to put back. The
    // recycled mark can be a fixed 0, as only a live link gets this far.
    op.SetUndo([this, link, &row] {
        Query q(*m,
                "INSERT INTO links (id, class, a, role_a, b, role_b, ord, created, modified, recycled)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0)");
        q.Journaled()
            .Bind(std::int64_t{link})
            .BindRaw(row.linkClass)
            .Bind(row.a)
            .BindRaw(row.roleA)
            .Bind(row.b)
            .BindRaw(row.roleB)
            .Bind(row.order)
            .Bind(row.created)
            .Bind(row.modified);
        return q.Run();
    });
    // The attributes go last. If this fails, the function returns without a commit and the undo
    // set above is what brings the link's row back.
    if (auto s = m->DeleteOwnerProperties(link); !s) return s;
    return op.Commit();
}

// An empty class counts the live links of all classes. The zero set beforehand is returned only if
// the status is good, so a failed count does not pass for no links.
Result<std::int64_t> Database::CountLinks(std::wstring_view linkClass) const {
    Query q(*m, "SELECT count(*)" KR_LIVE_LINK_FROM " AND (?1 = '' OR l.class = ?1)");
    q.Bind(linkClass);
    std::int64_t n = 0;
    if (q.Step()) n = q.Int(0);
    if (!q.status()) return q.status();
    return n;
}

}  // namespace kr::store
