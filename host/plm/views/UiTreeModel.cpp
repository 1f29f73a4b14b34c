#include "host/plm/views/UiTreeModel.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/store/StoreText.h"
#include "host/plm/views/UiSiblingOrder.h"
#include "host/plm/views/UiTreeObjects.h"

using kr::store::Id;
using kr::store::kNoId;

KrTreeModel::KrTreeModel(std::shared_ptr<const kr::store::Model> model, const kr::store::UiDef& tree,
                         std::uint64_t session)
    : m_model(std::move(model)), m_tree(&tree), m_session(session) {
    m_nodes.Add(0);  // the top
    m_gone.inTree = false;
}

KrTreeModel::~KrTreeModel() {
    // The window may outlive the state (someone destroys it later): it must not find this one.
    if (HWND hwnd = Window()) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DeleteNodeObjects();
}

KrTreeModel::Node& KrTreeModel::Records::Add(KrNodeHandle handle) {
    const auto page = static_cast<std::size_t>(handle) >> kPageBits;
    if (page >= m_pages.size()) m_pages.resize(page + 1);
    if (!m_pages[page]) m_pages[page] = std::make_unique<Page>();
    std::unique_ptr<Node>& slot = m_pages[page]->slots[static_cast<std::size_t>(handle) & (kPageSize - 1)];
    slot = std::make_unique<Node>();
    ++m_pages[page]->used;
    ++m_size;
    return *slot;
}

void KrTreeModel::Records::Erase(KrNodeHandle handle) {
    const auto page = static_cast<std::size_t>(handle) >> kPageBits;
    if (Find(handle) == nullptr) return;
    m_pages[page]->slots[static_cast<std::size_t>(handle) & (kPageSize - 1)].reset();
    --m_size;
    if (--m_pages[page]->used == 0) m_pages[page].reset();
}

HWND KrTreeModel::Window() const { return m_hwnd != nullptr && IsWindow(m_hwnd) ? m_hwnd : nullptr; }

KrTreeModel::Node* KrTreeModel::Find(KrNodeHandle handle) {
    if (Node* node = Record(handle)) return node;
    return handle > 0 && handle < m_nextHandle ? &m_gone : nullptr;
}

KrTreeModel::Node* KrTreeModel::FindInTree(KrNodeHandle handle) {
    Node* node = handle == 0 ? nullptr : Record(handle);
    return node != nullptr && node->inTree ? node : nullptr;
}

kr::store::Database* KrTreeModel::Db(HRESULT& hr) const {
    KrPlatform& platform = KrCurrentPlatform();
    hr = S_OK;
    // A tree of a closed session shows nothing more: what it stood for is gone.
    if (platform.Session() != m_session || platform.Database() == nullptr) {
        hr = KR_E_OBJECT_GONE;
        return nullptr;
    }
    return platform.Database();
}

Id KrTreeModel::SourceOf(const Node& node) {
    for (const Node* n = &node; n != nullptr; n = n->up)
        if (n->entry.object != kNoId) return n->entry.object;
    return kNoId;
}

HRESULT KrTreeModel::ReadEntries(Node& node, std::vector<KrUiEntry>& entries) {
    HRESULT hr = S_OK;
    kr::store::Database* db = Db(hr);
    if (db == nullptr) return hr;
    const std::uint64_t at = db->ChangeCount();
    if (node.handle == 0) {
        hr = KrReadRoots(*m_model, *db, *m_tree, entries);
    } else {
        Id source = SourceOf(node);
        if (source != kNoId && !db->Exists(source)) return KR_E_OBJECT_GONE;
        hr = KrReadChildren(*m_model, *db, *node.entry.def, source, entries);
    }
    if (SUCCEEDED(hr)) node.readAt = at;
    return hr;
}

KrTreeModel::Node& KrTreeModel::Add(const KrUiEntry& entry, KrNodeHandle parent) {
    Node* up = Record(parent);
    const KrNodeHandle handle = m_nextHandle++;
    Node& node = m_nodes.Add(handle);
    node.entry = entry;
    node.handle = handle;
    node.parent = parent;
    node.up = up;
    return node;
}

HRESULT KrTreeModel::Load(Node& node) {
    if (node.loaded) return S_OK;
    std::vector<KrUiEntry> entries;
    HRESULT hr = ReadEntries(node, entries);
    if (FAILED(hr)) return hr;
    std::vector<KrNodeHandle> children;
    for (const KrUiEntry& entry : entries) children.push_back(Add(entry, node.handle).handle);
    node.children = children;
    node.display = std::move(children);
    node.loaded = true;
    // The client orders the children it shows with its own sibling compare, when it has one.
    if (const KrSiblingCompare& compare = KrCurrentSiblingCompare(); compare && node.display.size() > 1) {
        KrSiblingCompare keep = compare;  // the compare may replace itself while it runs
        return SortDisplay(node.handle, keep);
    }
    return S_OK;
}

HRESULT KrTreeModel::Children(KrNodeHandle parent, std::vector<KrNodeHandle>& children) {
    children.clear();
    Node* node = Record(parent);
    if (node == nullptr) return E_INVALIDARG;
    HRESULT hr = Load(*node);
    if (FAILED(hr)) return hr;
    children = node->children;
    return S_OK;
}

HRESULT KrTreeModel::DisplayChildren(KrNodeHandle parent, std::vector<KrNodeHandle>& children) {
    children.clear();
    Node* node = Record(parent);
    if (node == nullptr) return E_INVALIDARG;
    HRESULT hr = Load(*node);
    if (FAILED(hr)) return hr;
    children = node->display;
    return S_OK;
}

HRESULT KrTreeModel::Expand(KrNodeHandle handle, bool expand) {
    Node* node = FindInTree(handle);
    if (node == nullptr) return E_INVALIDARG;
    if (expand) {
        HRESULT hr = Load(*node);
        if (FAILED(hr)) return hr;
    }
    node->expanded = expand;
    return S_OK;
}

void KrTreeModel::MarkOut(Node& node) {
    node.inTree = false;
    node.selected = false;
    std::erase(m_selection, node.handle);
    for (KrNodeHandle child : node.children) MarkOut(*Record(child));
}

void KrTreeModel::TakeOut(Node& node) {
    MarkOut(node);
    node.outRoot = true;
    if (node.holds == 0) DropOrKeep(node);
}

void KrTreeModel::DropOrKeep(Node& node) {
    if (m_sorting > 0)
        m_toDrop.push_back(node.handle);
    else
        Drop(node);
}

void KrTreeModel::Drop(Node& node) {
    // Nothing here is held: an object below that was held would have kept this node, and one taken
    // out below by itself went when its last holder let go.
    for (KrNodeHandle child : node.children) Drop(*Record(child));
    // Children read below a node after it left count as in the tree, and may be selected.
    if (node.inTree) std::erase(m_selection, node.handle);
    delete static_cast<KrUiTreeNode*>(node.com);
    m_nodes.Erase(node.handle);
}

void KrTreeModel::Hold(KrNodeHandle handle) {
    for (Node* n = Record(handle); n != nullptr; n = n->up) ++n->holds;
}

void KrTreeModel::LetGo(KrNodeHandle handle) {
    // Nodes taken out by themselves on the way up that nobody holds any more go, the lowest first
    // (a higher one does not list a lower one among its children).
    std::vector<Node*> gone;
    for (Node* n = Record(handle); n != nullptr; n = n->up)
        if (--n->holds == 0 && n->outRoot) gone.push_back(n);
    for (Node* n : gone) DropOrKeep(*n);
}

HRESULT KrTreeModel::RefreshBelow(Id object) {
    std::vector<KrNodeHandle> below;
    m_nodes.ForEach([&](const Node& node) {  // by handle: as the nodes were made
        if (node.handle != 0 && node.inTree && node.loaded && SourceOf(node) == object) below.push_back(node.handle);
    });
    for (KrNodeHandle handle : below) {
        // An earlier refresh of this round may have taken the node out.
        if (FindInTree(handle) == nullptr) continue;
        HRESULT hr = Refresh(handle);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT KrTreeModel::RefreshByJournal(Node& node, bool& done) {
    done = false;
    // The roots depend on more than links.
    if (node.handle == 0 || !m_useJournal) return S_OK;
    HRESULT hr = S_OK;
    kr::store::Database* db = Db(hr);
    if (db == nullptr) return hr;
    const std::optional<std::span<const kr::store::LinkChange>> changes = db->LinkChangesSince(node.readAt);
    if (!changes) return S_OK;
    const std::uint64_t now = db->ChangeCount();
    const Id source = SourceOf(node);
    // As a full reading: a node whose object is gone shows nothing more.
    if (source != kNoId && !db->Exists(source)) return KR_E_OBJECT_GONE;
    // The last change of each link that touched the source at some time, and every removal whose
    // ends were not noted: only these links can have come, gone or moved below the node.
    std::unordered_map<Id, const kr::store::LinkChange*> last;
    if (source != kNoId)
        for (const kr::store::LinkChange& change : *changes) {
            if (change.a == source || change.b == source || (!change.added && change.a == kNoId))
                last[change.link] = &change;
            else if (auto it = last.find(change.link); it != last.end())
                it->second = &change;
        }
    if (last.empty()) {
        node.readAt = now;
        done = true;
        return S_OK;
    }

    // What a full reading would give for each of those links now.
    struct Wanted {
        bool found = false;
        bool matched = false;  // an old node shows it
        size_t defIndex = 0;
        KrUiEntry entry;
    };
    std::unordered_map<Id, Wanted> wanted;
    wanted.reserve(last.size());
    // The classes of the objects that the links now there lead to, in one reading.
    std::vector<const kr::store::LinkChange*> present;
    std::vector<Id> shown;
    for (const auto& [link, change] : last) {
        wanted[link];
        if (change->added && (change->a == source || change->b == source)) {
            present.push_back(change);
            shown.push_back(change->a == source ? change->b : change->a);
        }
    }
    const std::vector<const kr::store::UiDef*> defs = m_model->ChildDefsBelow(*node.entry.def);
    if (!present.empty()) {
        auto classes = db->LiveObjectClasses(shown);
        if (!classes) return KrHresultOf(classes.status());
        for (size_t i = 0; i < present.size(); ++i) {
            Wanted& w = wanted[present[i]->link];
            KrChildEntryOf(*m_model, defs, source, *present[i], (*classes)[i], w.entry, w.defIndex, w.found);
        }
    }

    // Children sort by their definition's place, then (as the links are read) by link order and
    // identity, or by identity alone.
    std::vector<bool> byOrder(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) byOrder[i] = KrChildrenByLinkOrder(*m_model, *defs[i]);
    struct Key {
        size_t def;
        std::int64_t order;
        Id link;
        auto operator<=>(const Key&) const = default;
    };
    auto keyOf = [&](size_t defIndex, const KrUiEntry& entry) {
        return Key{defIndex, byOrder[defIndex] ? entry.order : 0, entry.link};
    };
    const kr::store::UiDef* lastDef = nullptr;
    size_t lastIndex = 0;
    auto defIndexOf = [&](const kr::store::UiDef* def) {
        if (def != lastDef) {
            lastDef = def;
            lastIndex = static_cast<size_t>(std::find(defs.begin(), defs.end(), def) - defs.begin());
        }
        return lastIndex;
    };

    // The old children that stay where they are, those that go, and those that come or move.
    constexpr KrNodeHandle kNew = -1;
    struct Placed {
        Key key;
        KrNodeHandle handle;  // kNew: a node to make for `entry`
        const KrUiEntry* entry;
    };
    std::vector<KrNodeHandle> stay, gone;
    std::vector<Placed> placed;
    stay.reserve(node.children.size());
    for (KrNodeHandle h : node.children) {
        Node& child = *Record(h);
        auto it = child.entry.link == kNoId ? wanted.end() : wanted.find(child.entry.link);
        if (it == wanted.end()) {
            stay.push_back(h);
            continue;
        }
        Wanted& w = it->second;
        if (w.found && !w.matched && w.entry == child.entry) {
            w.matched = true;
            if (w.entry.order == child.entry.order) {
                stay.push_back(h);
            } else {
                child.entry.order = w.entry.order;
                placed.push_back({keyOf(w.defIndex, child.entry), h, nullptr});
            }
        } else {
            gone.push_back(h);
        }
    }
    for (const auto& [link, w] : wanted)
        if (w.found && !w.matched) placed.push_back({keyOf(w.defIndex, w.entry), kNew, &w.entry});
    std::sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) { return x.key < y.key; });

    // One merge; new nodes are made in the order they take among the children, as a full reading
    // makes them.
    std::vector<KrNodeHandle> children, added;
    children.reserve(stay.size() + placed.size());
    size_t p = 0;
    auto put = [&](const Placed& item) {
        if (item.handle != kNew) {
            children.push_back(item.handle);
            return;
        }
        const KrNodeHandle h = Add(*item.entry, node.handle).handle;
        children.push_back(h);
        added.push_back(h);
    };
    const KrNodeHandle self = node.handle;  // Add may move the node records' table, not the records
    for (KrNodeHandle h : stay) {
        const Node& child = *Record(h);
        const Key key = keyOf(defIndexOf(child.entry.def), child.entry);
        while (p < placed.size() && placed[p].key < key) put(placed[p++]);
        children.push_back(h);
    }
    while (p < placed.size()) put(placed[p++]);
    Node& parent = *Record(self);
    for (KrNodeHandle h : gone) TakeOut(*Record(h));
    const std::unordered_set<KrNodeHandle> goneSet(gone.begin(), gone.end());
    std::vector<KrNodeHandle> display;
    display.reserve(children.size());
    for (KrNodeHandle h : parent.display)
        if (goneSet.empty() || !goneSet.contains(h)) display.push_back(h);
    display.insert(display.end(), added.begin(), added.end());
    parent.children = std::move(children);
    parent.display = std::move(display);
    parent.readAt = now;
    done = true;
    return S_OK;
}

HRESULT KrTreeModel::Refresh(KrNodeHandle handle) {
    Node* node = handle == 0 ? Record(0) : FindInTree(handle);
    if (node == nullptr) return E_INVALIDARG;
    if (!node->loaded) return S_OK;
    bool done = false;
    HRESULT hr = RefreshByJournal(*node, done);
    if (FAILED(hr) || done) return hr;
    std::vector<KrUiEntry> entries;
    hr = ReadEntries(*node, entries);
    if (FAILED(hr)) return hr;

    // Each entry keeps the first old node that shows the same thing; the others are new. Matched
    // by a hash of what a node shows, so that many siblings cost no more than a few per sibling:
    // the old nodes that show one thing are chained in their order, the first still unmatched at
    // the head.
    struct EntryHash {
        size_t operator()(const KrUiEntry& e) const noexcept {
            size_t h = std::hash<const void*>{}(e.def);
            h = h * 1000003u ^ std::hash<Id>{}(e.object);
            return h * 1000003u ^ std::hash<Id>{}(e.link);
        }
    };
    constexpr size_t kNone = static_cast<size_t>(-1);
    const std::vector<KrNodeHandle>& old = node->children;
    std::unordered_map<KrUiEntry, size_t, EntryHash> unmatched;
    unmatched.reserve(old.size());
    std::vector<size_t> nextSame(old.size(), kNone);
    for (size_t i = old.size(); i-- > 0;) {
        auto [it, inserted] = unmatched.try_emplace(Record(old[i])->entry, i);
        if (!inserted) {
            nextSame[i] = it->second;
            it->second = i;
        }
    }
    // The old children that stay (a refresh's own children, not every node the tree ever made).
    std::unordered_set<KrNodeHandle> kept;
    kept.reserve(old.size());
    std::vector<KrNodeHandle> children, added;
    children.reserve(entries.size());
    for (const KrUiEntry& entry : entries) {
        auto same = unmatched.find(entry);
        if (same != unmatched.end() && same->second != kNone) {
            const KrNodeHandle h = old[same->second];
            children.push_back(h);
            kept.insert(h);
            Record(h)->entry.order = entry.order;  // where the link stands now
            same->second = nextSame[same->second];
        } else {
            const KrNodeHandle h = Add(entry, handle).handle;
            children.push_back(h);
            added.push_back(h);
        }
    }
    auto stays = [&](KrNodeHandle h) { return kept.contains(h); };
    for (KrNodeHandle gone : old)
        if (!stays(gone)) TakeOut(*Record(gone));

    std::vector<KrNodeHandle> display;
    display.reserve(children.size());
    for (KrNodeHandle h : node->display)
        if (stays(h)) display.push_back(h);
    display.insert(display.end(), added.begin(), added.end());
    node->children = std::move(children);
    node->display = std::move(display);
    return S_OK;
}

HRESULT KrTreeModel::Label(KrNodeHandle handle, std::wstring& label) {
    label.clear();
    Node* node = handle == 0 ? nullptr : Record(handle);
    if (node == nullptr) return E_INVALIDARG;
    HRESULT hr = S_OK;
    kr::store::Database* db = node->entry.object == kNoId ? nullptr : Db(hr);
    if (FAILED(hr)) return hr;
    return KrReadLabel(db, node->entry, label);
}

HRESULT KrTreeModel::ObjectSet(KrNodeHandle handle, IKrOtlObjectSet** ppSet) {
    if (ppSet == nullptr) return E_POINTER;
    *ppSet = nullptr;
    Node* node = handle == 0 ? nullptr : Record(handle);
    if (node == nullptr) return E_INVALIDARG;
    if (!node->objSetMade) {
        const kr::store::UiDef& def = *node->entry.def;
        HRESULT hr = S_OK;
        CComPtr<IKrOtlObjectSet> pSet;
        if (kr::store::LinkEndsRecord ends; node->entry.object != kNoId && TakeSelectionEnds(*node, ends)) {
            hr = KrNewObjectSetOfEnds(node->entry.object, std::move(ends), &pSet);
        } else if (node->entry.object != kNoId) {
            hr = KrNewObjectSet(node->entry.object, node->entry.link, &pSet);
        } else if (def.placeholder && !def.className.empty()) {
            // A placeholder stands for no stored object: it shows a transient one of its class.
            CComPtr<IKrOtlObject> pObject;
            hr = KrNewTransientObject(def.className, &pObject);
            if (SUCCEEDED(hr)) hr = KrNewObjectSetOf(pObject, nullptr, &pSet);
        }
        if (FAILED(hr)) return hr;
        node->objSet = pSet;
        node->objSetMade = true;
        node->objSetReadAt = ChangeCountNow();
    } else if (node->objSet) {
        // A set made before the database last changed: its objects would read one by one what
        // the selection's links read together give them.
        if (const std::uint64_t now = ChangeCountNow(); node->NeedsEnds(now)) {
            if (kr::store::LinkEndsRecord ends; TakeSelectionEnds(*node, ends))
                KrRenewObjectSetOfEnds(node->objSet, node->entry.object, std::move(ends));
            node->objSetReadAt = now;
        }
    }
    return node->objSet.CopyTo(ppSet);
}

std::uint64_t KrTreeModel::ChangeCountNow() const {
    const kr::store::Database* db = KrCurrentPlatform().Database();
    return db == nullptr ? 0 : db->ChangeCount();
}

bool KrTreeModel::TakeSelectionEnds(const Node& node, kr::store::LinkEndsRecord& ends) {
    constexpr size_t kAtOnce = 256;
    const kr::store::Id link = node.entry.link;
    if (link == kNoId || m_selection.size() < 2) return false;
    KrPlatform& platform = KrCurrentPlatform();
    kr::store::Database* db = platform.Database();
    if (db == nullptr) return false;
    SelectionEnds& known = m_selectionEnds;
    if (known.db != db || known.session != platform.Session() || known.changes != db->ChangeCount()) {
        known.byLink.clear();
        known.db = db;
        known.session = platform.Session();
        known.changes = db->ChangeCount();
    }
    auto it = known.byLink.find(link);
    if (it == known.byLink.end()) {
        // (Read for the selected nodes only.)
        if (!node.selected) return false;
        auto at = std::find(m_selection.begin(), m_selection.end(), node.handle);
        if (at == m_selection.end()) return false;
        std::vector<kr::store::Id> links;
        for (; at != m_selection.end() && links.size() < kAtOnce; ++at) {
            const Node* other = Record(*at);
            if (other != nullptr && other->inTree && other->NeedsEnds(known.changes))
                links.push_back(other->entry.link);
        }
        if (links.size() < 2) return false;
        auto read = db->LiveLinkEnds(links);
        // Whatever the reading could not give is read one by one, as without it.
        if (!read) return false;
        known.byLink.clear();
        for (auto& one : *read)
            if (one) known.byLink.emplace(one->link.id, std::move(*one));
        it = known.byLink.find(link);
        if (it == known.byLink.end()) return false;
    }
    ends = std::move(it->second);
    known.byLink.erase(it);
    return true;
}

void KrTreeModel::PutObjectSet(KrNodeHandle handle, IKrOtlObjectSet* pSet) {
    if (Node* node = Record(handle); node != nullptr && handle != 0) {
        node->objSet = pSet;
        node->objSetMade = true;
        node->objSetReadAt = 0;
    }
}

HRESULT KrTreeModel::TrialNode(KrNodeHandle parent, std::wstring_view cls, IKrOtlObject* pObject,
                               KrNodeHandle& handle) {
    handle = 0;
    Node* node = parent == 0 ? Record(0) : FindInTree(parent);
    if (node == nullptr) return E_INVALIDARG;
    const kr::store::UiDef& parentDef = parent == 0 ? *m_tree : *node->entry.def;
    const kr::store::UiDef* def = m_model->AcceptChild(parentDef, cls);
    if (def == nullptr) return S_OK;
    CComPtr<IKrOtlObjectSet> pSet;
    HRESULT hr = KrNewObjectSetOf(pObject, nullptr, &pSet);
    if (FAILED(hr)) return hr;
    Node& trial = Add({def, KrIdOf(pObject), kNoId}, parent);
    trial.inTree = false;
    trial.outRoot = true;  // it goes when its object's last holder lets go
    trial.objSet = pSet;
    trial.objSetMade = true;
    handle = trial.handle;
    return S_OK;
}

HRESULT KrTreeModel::FindByDefName(KrNodeHandle below, std::wstring_view name, KrNodeHandle& found) {
    found = 0;
    std::vector<KrNodeHandle> children;
    HRESULT hr = Children(below, children);
    if (FAILED(hr)) return hr;
    for (KrNodeHandle child : children) {
        if (kr::store::SameName(Record(child)->entry.def->name, name)) {
            found = child;
            return S_OK;
        }
        hr = FindByDefName(child, name, found);
        if (FAILED(hr) || found != 0) return hr;
    }
    return S_OK;
}

HRESULT KrTreeModel::Select(KrNodeHandle handle, bool select) {
    Node* node = FindInTree(handle);
    if (node == nullptr) return E_INVALIDARG;
    auto at = std::find(m_selection.begin(), m_selection.end(), handle);
    if (select && at == m_selection.end()) m_selection.push_back(handle);
    if (!select && at != m_selection.end()) m_selection.erase(at);
    node->selected = select;
    return S_OK;
}

void KrTreeModel::ClearSelection() {
    for (KrNodeHandle h : m_selection)
        if (Node* node = Record(h)) node->selected = false;
    m_selection.clear();
}

HRESULT KrTreeModel::MoveInDisplay(KrNodeHandle handle, KrNodeHandle after) {
    Node* node = FindInTree(handle);
    if (node == nullptr || handle == after) return node == nullptr ? E_INVALIDARG : S_OK;
    std::vector<KrNodeHandle>& display = Record(node->parent)->display;
    std::erase(display, handle);
    auto at = display.begin();
    if (after == -1) {
        at = display.end();
    } else if (after != 0) {
        at = std::find(display.begin(), display.end(), after);
        if (at == display.end()) {
            display.insert(display.end(), handle);  // put back where nothing is lost
            return E_INVALIDARG;
        }
        ++at;
    }
    display.insert(at, handle);
    return S_OK;
}

namespace {

struct SortEntry {
    IKrUITreeViewNode* node;
    KrNodeHandle handle;
};

// A stable merge sort that takes every element exactly once into each run, so that a compare whose
// answers contradict each other still yields the same nodes, each once, in some order. Short runs
// are first sorted by insertion, each step bounded by the run's start. It works depth first, each
// half finished before the other is begun, so that the nodes of a part that fits in the cache are
// compared there through all its levels.
constexpr size_t kRun = 8;

// Sorts the n entries that both from and to hold into to; from serves as scratch.
template <class Compare>
void MergeSortInto(SortEntry* from, SortEntry* to, size_t n, Compare& after) {
    if (n <= kRun) {
        for (size_t i = 1; i < n; ++i) {
            SortEntry item = to[i];
            size_t j = i;
            for (; j > 0 && after(to[j - 1], item); --j) to[j] = to[j - 1];
            to[j] = item;
        }
        return;
    }
    const size_t mid = n / 2;
    MergeSortInto(to, from, mid, after);
    MergeSortInto(to + mid, from + mid, n - mid, after);
    size_t a = 0, b = mid, out = 0;
    while (a < mid && b < n) to[out++] = after(from[a], from[b]) ? from[b++] : from[a++];
    while (a < mid) to[out++] = from[a++];
    while (b < n) to[out++] = from[b++];
}

template <class Compare>
void MergeSort(std::vector<SortEntry>& items, Compare after) {
    std::vector<SortEntry> work(items);
    MergeSortInto(work.data(), items.data(), items.size(), after);
}

}  // namespace

HRESULT KrTreeModel::SortDisplay(KrNodeHandle parent,
                                 const std::function<int(IKrUITreeViewNode*, IKrUITreeViewNode*)>& compare) {
    Node* node = Record(parent);
    if (node == nullptr) return E_INVALIDARG;
    HRESULT hr = Load(*node);
    if (FAILED(hr)) return hr;
    // The state is held for the sort, and with it every node object; nodes that leave meanwhile
    // (should the compare refresh) go after it.
    std::shared_ptr<KrTreeModel> keep = shared_from_this();
    ++m_sorting;
    struct Sorted {
        KrTreeModel& model;
        ~Sorted() {
            if (--model.m_sorting > 0) return;
            std::vector<KrNodeHandle> toDrop;
            toDrop.swap(model.m_toDrop);
            for (KrNodeHandle h : toDrop)
                if (Node* n = model.Record(h); n != nullptr && n->holds == 0) model.Drop(*n);
        }
    } sorted{*this};
    std::vector<SortEntry> items(node->display.size());
    for (size_t i = 0; i < items.size(); ++i) {
        Node* child = Record(node->display[i]);
        if (child == nullptr) return E_INVALIDARG;
        if (child->com == nullptr) {
            CComPtr<IKrUITreeViewNode> made;
            hr = NodeObject(child->handle, &made);
            if (FAILED(hr)) return hr;
        }
        items[i] = {child->com, child->handle};
    }
    MergeSort(items, [&](const SortEntry& a, const SortEntry& b) { return compare(a.node, b.node) > 0; });
    std::vector<KrNodeHandle> display(items.size());
    for (size_t i = 0; i < items.size(); ++i) display[i] = items[i].handle;
    Record(parent)->display = std::move(display);
    return S_OK;
}
