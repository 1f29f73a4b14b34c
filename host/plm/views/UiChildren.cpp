#include "host/plm/views/UiChildren.h"

#include <atlbase.h>

#include <map>
#include <unordered_map>
#include <optional>
#include <tuple>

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
// Links of one object already read, by link class, direction (true: its child links) and role.
using LinkCache = std::map<std::tuple<std::wstring, bool, std::wstring>, std::vector<kr::store::LinkedObject>>;

HRESULT LinksOf(const Model& model, const kr::store::Database& db, const UiDef& def, Id object,
                bool towardsShown, std::vector<kr::store::LinkedObject>& links, LinkCache* cache = nullptr,
                const std::vector<kr::store::LinkedObject>** shared = nullptr) {
    links.clear();
    if (shared) *shared = &links;
    std::optional<End> end = ShownEnd(model, def);
    if (!end) return S_OK;
    const End shownEnd = *end;
    // The shown object at end B hangs below the object at end A, and the other way round.
    const bool childLinks = (shownEnd == End::B) == towardsShown;
    auto read = [&](std::vector<kr::store::LinkedObject>& out) {
        auto found = db.LinkedObjects(object, childLinks ? End::A : End::B, def.linkClass, shownEnd, def.role);
        if (!found) return KrHresultOf(found.status());
        out = std::move(found).value();
        return S_OK;
    };
    if (cache == nullptr) return read(links);
    auto key = std::make_tuple(def.linkClass, childLinks, def.role);
    auto it = cache->find(key);
    if (it == cache->end()) {
        std::vector<kr::store::LinkedObject> found;
        if (HRESULT hr = read(found); FAILED(hr)) return hr;
        it = cache->emplace(std::move(key), std::move(found)).first;
    }
    // The cache's own reading where the caller takes it so, else a copy.
    if (shared)
        *shared = &it->second;
    else
        links = it->second;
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
        std::vector<kr::store::LinkedObject> links;
        HRESULT hr = LinksOf(model, db, *def, object, false, links);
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
    // With one definition of stored objects there is nothing to choose.
    size_t storedDefs = 0;
    for (const UiDef* def : defs) storedDefs += ShowsStoredObjects(*def) ? 1 : 0;
    std::unordered_map<Id, std::pair<size_t, int>> owner;
    // Definitions of the same link class below one window share one reading of its links.
    LinkCache linkCache;
    for (size_t i = 0; i < defs.size(); ++i) {
        const UiDef& def = *defs[i];
        if (!ShowsStoredObjects(def) || source == kNoId) continue;
        std::vector<kr::store::LinkedObject> own;
        const std::vector<kr::store::LinkedObject>* read = nullptr;
        HRESULT hr = LinksOf(model, db, def, source, true, own, &linkCache, &read);
        if (FAILED(hr)) return hr;
        const std::vector<kr::store::LinkedObject>& links = *read;
        if (storedDefs > 1) owner.reserve(owner.size() + links.size());
        perDef[i].reserve(links.size());
        // Siblings mostly share their class: its distance is looked up once for a run of them.
        const std::wstring* lastClass = nullptr;
        std::optional<int> lastDistance;
        for (const kr::store::LinkedObject& link : links) {
            if (lastClass == nullptr || *lastClass != link.className) {
                lastDistance = ClassDistance(model, def, link.className);
                lastClass = &link.className;
            }
            const std::optional<int> distance = lastDistance;
            if (!distance) continue;
            perDef[i].push_back({&def, link.object, link.link, link.order});
            if (storedDefs < 2) continue;
            auto it = owner.find(link.link);
            if (it == owner.end() || *distance < it->second.second) owner[link.link] = {i, *distance};
        }
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        if (!ShowsStoredObjects(*defs[i])) {
            entries.push_back({defs[i], kNoId, kNoId});
            continue;
        }
        for (const KrUiEntry& entry : perDef[i])
            if (storedDefs < 2 || owner[entry.link].first == i) entries.push_back(entry);
    }
    return S_OK;
}

void KrChildEntryOf(const Model& model, const std::vector<const UiDef*>& defs, Id source,
                    const kr::store::LinkChange& link, std::wstring_view shownClass, KrUiEntry& entry,
                    size_t& defIndex, bool& found) {
    found = false;
    // A reading of the links shows no object that is gone or hidden.
    if (source == kNoId || !link.added || shownClass.empty()) return;
    int best = 0;
    for (size_t i = 0; i < defs.size(); ++i) {
        const UiDef& def = *defs[i];
        if (!ShowsStoredObjects(def) || !SameName(def.linkClass, link.linkClass)) continue;
        std::optional<End> end = ShownEnd(model, def);
        if (!end) continue;
        // As LinksOf reads them: the shown object at end B hangs below source at end A, and the
        // other way round.
        const bool atB = *end == End::B;
        if ((atB ? link.a : link.b) != source || !SameName(atB ? link.roleB : link.roleA, def.role)) continue;
        const std::optional<int> distance = ClassDistance(model, def, shownClass);
        // The nearest class wins, then the first definition.
        if (!distance || (found && *distance >= best)) continue;
        found = true;
        best = *distance;
        defIndex = i;
        entry = {&def, atB ? link.b : link.a, link.link, link.order};
    }
}

bool KrChildrenByLinkOrder(const Model& model, const UiDef& def) {
    std::optional<End> end = ShownEnd(model, def);
    return end && *end == End::B;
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
