#include "host/plm/views/UiChildren.h"

#include <atlbase.h>

#include <map>
#include <unordered_map>
#include <optional>

#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/StoreText.h"

using kr::store::End;
using kr::store::Id;
using kr::store::kNoId;
using kr::store::LinkRecord;
using kr::store::Model;
using kr::store::SameName;
using kr::store::UiDef;

namespace {

// How far cls is from the class the definition shows: 0 for that class, the steps up for a derived
// class of a definition that shows subclasses; none when the definition does not show cls.
std::optional<int> ClassDistance(const Model& model, const UiDef& def, std::wstring_view cls) {
    if (SameName(def.className, cls)) return 0;
    if (def.subclasses) return model.Distance(def.className, cls);
    return std::nullopt;
}

bool ShowsStoredObjects(const UiDef& def) { return !def.placeholder && !def.className.empty(); }

// The end of its link class at which the definition's objects stand; none for a definition
// without a (known) link class and role.
std::optional<End> ShownEnd(const Model& model, const UiDef& def) {
    if (def.linkClass.empty()) return std::nullopt;
    const kr::store::LinkClassDef* linkClass = model.FindLinkClass(def.linkClass);
    if (linkClass == nullptr) return std::nullopt;
    return Model::EndOfRole(*linkClass, def.role);
}

// The definition's links at `object`: with towardsShown, those that lead from object to objects in
// the definition's role; otherwise those in which object itself takes the role.
// Links of one object already read, by link class and direction (true: its child links).
using LinkCache = std::map<std::pair<std::wstring, bool>, std::vector<LinkRecord>>;

HRESULT LinksOf(const Model& model, const kr::store::Database& db, const UiDef& def, Id object,
                bool towardsShown, std::vector<LinkRecord>& links, End& shownEnd,
                LinkCache* cache = nullptr) {
    links.clear();
    std::optional<End> end = ShownEnd(model, def);
    if (!end) return S_OK;
    shownEnd = *end;
    // The shown object at end B hangs below the object at end A, and the other way round.
    bool childLinks = (shownEnd == End::B) == towardsShown;
    const std::vector<LinkRecord>* all = nullptr;
    std::vector<LinkRecord> read;
    const std::pair<std::wstring, bool> key{def.linkClass, childLinks};
    if (auto it = cache ? cache->find(key) : LinkCache::iterator{}; cache && it != cache->end()) {
        all = &it->second;
    } else {
        auto found =
            childLinks ? db.ChildLinks(object, def.linkClass) : db.ParentLinks(object, def.linkClass);
        if (!found) return KrHresultOf(found.status());
        read = std::move(found).value();
        all = cache ? &cache->emplace(key, std::move(read)).first->second : &read;
    }
    for (const LinkRecord& link : *all)
        if (SameName(shownEnd == End::B ? link.roleB : link.roleA, def.role)) links.push_back(link);
    return S_OK;
}

void CollectDefs(const UiDef& def, std::vector<const UiDef*>& defs) {
    for (const auto& child : def.children) {
        defs.push_back(child.get());
        CollectDefs(*child, defs);
    }
}

// Whether the object hangs below another node of the tree: a definition of the tree would show it
// through a link it really has.
HRESULT HangsInTree(const Model& model, const kr::store::Database& db,
                    const std::vector<const UiDef*>& treeDefs, Id object, std::wstring_view cls,
                    bool& hangs) {
    hangs = false;
    for (const UiDef* def : treeDefs) {
        if (def->linkClass.empty() || !ShowsStoredObjects(*def) || !ClassDistance(model, *def, cls)) continue;
        std::vector<LinkRecord> links;
        End end = End::B;
        HRESULT hr = LinksOf(model, db, *def, object, false, links, end);
        if (FAILED(hr)) return hr;
        if (!links.empty()) {
            hangs = true;
            return S_OK;
        }
    }
    return S_OK;
}

}  // namespace

HRESULT KrReadRoots(const Model& model, const kr::store::Database& db, const UiDef& tree,
                    std::vector<KrUiEntry>& entries) {
    entries.clear();
    std::vector<const UiDef*> treeDefs;
    CollectDefs(tree, treeDefs);
    for (const auto& root : tree.children) {
        if (!ShowsStoredObjects(*root)) {
            entries.push_back({root.get(), kNoId, kNoId});
            continue;
        }
        std::vector<std::wstring> classes{root->className};
        if (root->subclasses)
            for (const kr::store::ClassDef* cls : model.Descendants(root->className))
                classes.push_back(cls->name);
        auto ids = db.ObjectsOfClasses(classes);
        if (!ids) return KrHresultOf(ids.status());
        for (Id id : *ids) {
            auto record = db.GetObject(id);
            if (!record) continue;
            bool hangs = false;
            HRESULT hr = HangsInTree(model, db, treeDefs, id, record->className, hangs);
            if (FAILED(hr)) return hr;
            if (!hangs) entries.push_back({root.get(), id, kNoId});
        }
    }
    return S_OK;
}

HRESULT KrReadChildren(const Model& model, const kr::store::Database& db, const UiDef& parentDef, Id source,
                       std::vector<KrUiEntry>& entries) {
    entries.clear();
    const std::vector<const UiDef*> defs = model.ChildDefsBelow(parentDef);

    std::vector<std::vector<KrUiEntry>> perDef(defs.size());
    // Which definition shows the object behind each link: the nearest class wins, then the first.
    std::map<Id, std::pair<size_t, int>> owner;
    // The class of each shown object, read once however many definitions look at it (none: gone).
    std::unordered_map<Id, std::optional<std::wstring>> classes;
    // Definitions of the same link class below one window share one reading of its links.
    LinkCache linkCache;
    for (size_t i = 0; i < defs.size(); ++i) {
        const UiDef& def = *defs[i];
        if (!ShowsStoredObjects(def) || source == kNoId) continue;
        std::vector<LinkRecord> links;
        End end = End::B;
        HRESULT hr = LinksOf(model, db, def, source, true, links, end, &linkCache);
        if (FAILED(hr)) return hr;
        for (const LinkRecord& link : links) {
            Id shown = end == End::B ? link.b : link.a;
            auto known = classes.find(shown);
            if (known == classes.end()) {
                auto record = db.GetObject(shown);
                std::optional<std::wstring> cls;
                if (record) cls = std::move(record->className);
                known = classes.emplace(shown, std::move(cls)).first;
            }
            if (!known->second) continue;
            std::optional<int> distance = ClassDistance(model, def, *known->second);
            if (!distance) continue;
            perDef[i].push_back({&def, shown, link.id});
            auto it = owner.find(link.id);
            if (it == owner.end() || *distance < it->second.second) owner[link.id] = {i, *distance};
        }
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        if (!ShowsStoredObjects(*defs[i])) {
            entries.push_back({defs[i], kNoId, kNoId});
            continue;
        }
        for (const KrUiEntry& entry : perDef[i])
            if (owner[entry.link].first == i) entries.push_back(entry);
    }
    return S_OK;
}

HRESULT KrReadLabel(const kr::store::Database* db, const KrUiEntry& entry, std::wstring& label) {
    label.clear();
    const UiDef& def = *entry.def;
    if (entry.object == kNoId || def.labelProperty.empty()) {
        label = def.displayName.empty() ? def.name : def.displayName;
        return S_OK;
    }
    if (db == nullptr) return E_POINTER;
    auto value = db->GetProperty(entry.object, def.labelProperty);
    if (value) {
        label = kr::store::FormatValue(*value);
        return S_OK;
    }
    // An object without that property shows an empty label.
    if (value.code() == kr::store::Code::NoProperty) return S_OK;
    return KrHresultOf(value.status());
}

HRESULT KrClassNameOf(IKrOtlObject* pObject, std::wstring& className) {
    className.clear();
    if (pObject == nullptr) return E_POINTER;
    CComPtr<IKrOtlIdentifier> pIdentifier;
    HRESULT hr = pObject->QueryInterface(__uuidof(IKrOtlIdentifier), reinterpret_cast<void**>(&pIdentifier));
    if (FAILED(hr)) return hr;
    CComBSTR bstrClass;
    hr = pIdentifier->get_class_name(&bstrClass);
    if (FAILED(hr)) return hr;
    if (bstrClass.m_str != nullptr) className = bstrClass.m_str;
    return S_OK;
}
