// Copying an object, and on request the structure below it.
#include "host/plm/store/DatabaseImpl.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <vector>
#include <unordered_map>

namespace kr::store {
namespace {

// The properties of `from` given to `to` (which has none), in their order and as stored: read
// first and then written, as for the object's row.
Status CopyProperties(Database::Impl& impl, Id from, Id to) {
    struct Row {
        std::int64_t rowid;
        RawValue name, type, value;
    };
    std::vector<Row> rows;
    {
        Query q(impl, "SELECT rowid, name, type, value FROM props WHERE owner = ?1");
        q.Bind(std::int64_t{from});
        while (q.Step()) rows.push_back({q.Int(0), q.RawAt(1), q.RawAt(2), q.RawAt(3)});
        if (!q.status()) return q.status();
    }
    const auto byRowid = [](const Row& x, const Row& y) { return x.rowid < y.rowid; };
    if (!std::is_sorted(rows.begin(), rows.end(), byRowid)) std::sort(rows.begin(), rows.end(), byRowid);
    for (const Row& row : rows) {
        Query q(impl, "INSERT INTO props (owner, name, type, value) VALUES (?1, ?2, ?3, ?4)");
        q.Bind(std::int64_t{to}).BindRaw(row.name).BindRaw(row.type).BindRaw(row.value);
        if (auto s = q.Run(); !s) return s;
    }
    return {};
}

// The row of an object to copy, as stored.
struct SourceRow {
    bool found = false;
    bool recycled = false;
    bool linksBelow = true;  // some link (hidden ones too) leaves it
    RawValue cls, state;
};

Status ReadSource(Database::Impl& impl, Id source, SourceRow& row) {
    Query q(impl,
            "SELECT class, state, recycled, EXISTS (SELECT 1 FROM links WHERE a = ?1) FROM objects WHERE id = ?1");
    q.Bind(std::int64_t{source});
    if (q.Step()) {
        row.found = true;
        row.cls = q.RawAt(0);
        row.state = q.RawAt(1);
        row.recycled = q.Int(2) != 0;
        row.linksBelow = q.Int(3) != 0;
    }
    return q.status();
}

// A copy of one object: same class, properties and state; a new revision chain. The source's
// row when it was read already; linksBelow tells whether any link leaves the source.
Result<Id> CopyOne(Database::Impl& impl, Id source, SourceRow* read, bool& linksBelow) {
    auto id = impl.NewId(kNoId);
    if (!id) return id.status();
    const std::int64_t now = ToMillis(Now());
    // The source's row is read and then written: an insert that selects from its own table goes
    // through a temporary copy of what it selects.
    SourceRow own;
    if (!read) {
        if (auto s = ReadSource(impl, source, own); !s) return s;
        read = &own;
    }
    const bool found = read->found;
    linksBelow = read->linksBelow;
    RawValue& cls = read->cls;
    RawValue& state = read->state;
    if (found) {
        Query q(impl,
                "INSERT INTO objects (id, class, state, revision, isolated, created, modified)"
                " VALUES (?1, ?2, ?3, 1, 0, ?4, ?4)");
        q.Bind(std::int64_t{*id}).BindRaw(cls).BindRaw(state).Bind(now);
        if (auto s = q.Run(); !s) return s;
    }
    if (auto s = CopyProperties(impl, source, *id); !s) return s;
    // The source was live: so is its copy (made live), as a link to it will ask.
    impl.RememberLiveObject(*id);
    return *id;
}

Result<Id> CopyLink(Database::Impl& impl, const LinkRecord& link, Id a, Id b) {
    auto id = impl.NewId(kNoId);
    if (!id) return id.status();
    const std::int64_t now = ToMillis(Now());
    {
        Query q(impl,
                "INSERT INTO links (id, class, a, role_a, b, role_b, ord, created, modified)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)");
        q.Journaled()
            .Bind(std::int64_t{*id})
            .Bind(std::wstring_view(link.linkClass))
            .Bind(std::int64_t{a})
            .Bind(std::wstring_view(link.roleA))
            .Bind(std::int64_t{b})
            .Bind(std::wstring_view(link.roleB))
            .Bind(link.order)
            .Bind(now);
        if (auto s = q.Run(); !s) return s;
    }
    impl.NoteLinkAdded(*id, link, a, b, link.order);
    if (auto s = CopyProperties(impl, link.id, *id); !s) return s;
    return *id;
}

}  // namespace

Result<CopyResult> Database::CopyObject(Id source, const CopyOptions& options) {
    OpScope op(*m, options.levelUndoesFailure ? OpScope::Undo::ByLevel : OpScope::Undo::Savepoint);
    if (!op.ok()) return op.status();
    // The reading of the source's row tells whether it is live, and is what its copy is made of.
    SourceRow first;
    if (auto s = ReadSource(*m, source, first); !s) return s;
    if (!first.found) return Status(Code::NotFound, "object " + Describe(source) + " does not exist");
    if (first.recycled) return Status(Code::NotFound, "object " + Describe(source) + " is in the recycle bin");
    m->RememberLiveObject(source);
    SourceRow* read = &first;
    CopyResult result;
    // Each original is copied once, however often the structure uses it, so a part used in two
    // assemblies of the copy stays one part used twice.
    std::unordered_map<Id, Id> copies;
    bool rootLinksBelow = true;
    auto root = CopyOne(*m, source, read, rootLinksBelow);
    if (!root) return root.status();
    result.root = *root;
    copies.emplace(source, *root);
    result.objects.emplace_back(source, *root);
    if (options.structure) {
        // (An original that no link leaves has no children to read.)
        std::deque<std::pair<Id, bool>> pending{{source, rootLinksBelow}};
        while (!pending.empty()) {
            const auto [original, linksBelow] = pending.front();
            pending.pop_front();
            if (!linksBelow) continue;
            auto links = ChildLinks(original);
            if (!links) return links.status();
            for (const LinkRecord& link : *links) {
                const CopyStep step = options.structure(link);
                if (step == CopyStep::Skip) continue;
                Id child = link.b;
                if (step == CopyStep::CopyChild) {
                    auto known = copies.find(link.b);
                    if (known != copies.end()) {
                        child = known->second;
                    } else {
                        bool childLinksBelow = true;
                        auto copy = CopyOne(*m, link.b, nullptr, childLinksBelow);
                        if (!copy) return copy.status();
                        child = *copy;
                        copies.emplace(link.b, child);
                        result.objects.emplace_back(link.b, child);
                        pending.emplace_back(link.b, childLinksBelow);
                    }
                }
                auto newLink = CopyLink(*m, link, copies.at(original), child);
                if (!newLink) return newLink.status();
                result.links.emplace_back(link.id, *newLink);
            }
        }
    }
    if (options.placeLink) {
        NewLink link = *options.placeLink;
        if (link.a == kNoId) link.a = result.root;
        if (link.b == kNoId) link.b = result.root;
        // A copy that got no links of its own has nothing below it and nothing above it yet: the
        // place link cannot close a cycle through it.
        const bool cycleFree = result.links.empty() && (link.a == result.root || link.b == result.root);
        auto id = m->AddLink(link, cycleFree);
        if (!id) return id.status();
        result.placeLink = *id;
    }
    if (auto s = op.Commit(); !s) return s;
    return result;
}

}  // namespace kr::store
