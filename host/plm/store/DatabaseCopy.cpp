// Copying an object, and on request the structure below it.
#include "host/plm/store/DatabaseImpl.h"

#include <deque>
#include <unordered_map>

namespace kr::store {
namespace {

// A copy of one object: same class, properties and state; a new revision chain.
Result<Id> CopyOne(Database::Impl& impl, Id source) {
    auto id = impl.NewId(kNoId);
    if (!id) return id.status();
    const std::int64_t now = ToMillis(Now());
    {
        Query q(impl,
                "INSERT INTO objects (id, class, state, revision, isolated, created, modified)"
                " SELECT ?1, class, state, 1, 0, ?3, ?3 FROM objects WHERE id = ?2");
        q.Bind(std::int64_t{*id}).Bind(std::int64_t{source}).Bind(now);
        if (auto s = q.Run(); !s) return s;
    }
    Query q(impl,
            "INSERT INTO props (owner, name, type, value) SELECT ?1, name, type, value FROM props"
            " WHERE owner = ?2 ORDER BY rowid");
    q.Bind(std::int64_t{*id}).Bind(std::int64_t{source});
    if (auto s = q.Run(); !s) return s;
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
    impl.NoteLinkAdded(*id, link.linkClass, a, link.roleA, b, link.roleB, link.order);
    Query q(impl,
            "INSERT INTO props (owner, name, type, value) SELECT ?1, name, type, value FROM props"
            " WHERE owner = ?2 ORDER BY rowid");
    q.Bind(std::int64_t{*id}).Bind(std::int64_t{link.id});
    if (auto s = q.Run(); !s) return s;
    return *id;
}

}  // namespace

Result<CopyResult> Database::CopyObject(Id source, const CopyOptions& options) {
    OpScope op(*m);
    if (!op.ok()) return op.status();
    if (auto s = m->RequireObject(source, Visibility::Live, "object"); !s) return s;
    CopyResult result;
    // Each original is copied once, however often the structure uses it, so a part used in two
    // assemblies of the copy stays one part used twice.
    std::unordered_map<Id, Id> copies;
    auto root = CopyOne(*m, source);
    if (!root) return root.status();
    result.root = *root;
    copies.emplace(source, *root);
    result.objects.emplace_back(source, *root);
    if (options.structure) {
        std::deque<Id> pending{source};
        while (!pending.empty()) {
            const Id original = pending.front();
            pending.pop_front();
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
                        auto copy = CopyOne(*m, link.b);
                        if (!copy) return copy.status();
                        child = *copy;
                        copies.emplace(link.b, child);
                        result.objects.emplace_back(link.b, child);
                        pending.push_back(link.b);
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
        auto id = m->AddLink(link, false);
        if (!id) return id.status();
        result.placeLink = *id;
    }
    if (auto s = op.Commit(); !s) return s;
    return result;
}

}  // namespace kr::store
