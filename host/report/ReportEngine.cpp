// The report engine (CLSID_KrCslReportEngine), its entry object, result set and result items, and
// the propagation nodes and context that the propagation rule sees.
//
// create_report walks the structure from the entry object, depth first, the children of an object in
// the order of its links (end A to end B, of the template's walk link classes). For every link it asks
// the registered propagation rule about the next node: the answer 2 leaves the next node out with
// everything below it; any other answer takes it. A node taken becomes a result item below the item
// it was reached from; it is listed in the result set when every filter keeps it or when the rule set
// its execution flag, and its children are walked either way, so a listed item's previous item is
// always its structural parent, listed or not.
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <VariantAid.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/DispatchHelper.h"
#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/WrapperPool.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/StoreText.h"
#include "host/report/ReportFilters.h"
#include "host/report/ReportRule.h"
#include "host/report/ReportTemplate.h"

namespace {

KrReportPropagationRule& Rule() {
    static KrReportPropagationRule rule;
    return rule;
}

template <class T>
HRESULT HandOut(T* p, T** pp) {
    if (pp == nullptr) return E_POINTER;
    *pp = p;
    if (p) p->AddRef();
    return S_OK;
}

// An object as the VT_DISPATCH value a script reads (null when there is none).
HRESULT DispatchOf(IUnknown* p, VARIANT* r) {
    r->vt = VT_DISPATCH;
    r->pdispVal = nullptr;
    return p ? p->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&r->pdispVal)) : S_OK;
}

// A property of an item's object or link as a script reads it: empty when the object has no such
// property or there is no link.
HRESULT ObjectProperty(IKrOtlObject* object, BSTR name, VARIANT* r) {
    HRESULT hr = COtlObjectRef(object).GetPropertyValue(name, *r);
    return hr == KR_E_NO_PROPERTY ? S_OK : hr;
}

HRESULT LinkProperty(IKrOtlLink* link, BSTR name, VARIANT* r) {
    if (!link) return S_OK;
    HRESULT hr = COtlLinkRef(link).GetPropertyValue(name, *r);
    return hr == KR_E_NO_PROPERTY ? S_OK : hr;
}

class KrReportEntryObject final : public KrComObject<IKrCslReportEntryObject> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    HRESULT STDMETHODCALLTYPE get_number(ULONG* p) override {
        if (p == nullptr) return E_POINTER;
        *p = m_number;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_number(ULONG n) override {
        m_number = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_contained_object(IKrOtlObject** pp) override { return HandOut(m_object.p, pp); }
    HRESULT STDMETHODCALLTYPE set_contained_object(IKrOtlObject* p) override {
        m_object = p;
        return S_OK;
    }

private:
    static const KrDispatchTable<KrReportEntryObject>& Table() {
        using Self = KrReportEntryObject;
        static const auto table =
            KrDispatchTable<Self>(L"ReportEntryObject")
                .Get(L"number",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_UI4;
                         r->ulVal = s.m_number;
                         return S_OK;
                     })
                .Get(L"contained_object", [](Self& s, KrDispArgs, VARIANT* r) {
                    r->vt = VT_DISPATCH;
                    r->pdispVal = s.m_object.p;
                    if (r->pdispVal) r->pdispVal->AddRef();
                    return S_OK;
                });
        return table;
    }

    ULONG m_number = 1;
    CComPtr<IKrOtlObject> m_object;
};

class KrReportResultItem;

// The items of one walk live and die together: a reference to any of them is a reference to the
// whole tree, so an item's previous and next items stay valid as long as anyone holds one item
// (or the engine holds the tree), and parent and children need no references of their own.
class KrResultTree {
public:
    ULONG AddRef() { return ++m_refs; }
    ULONG Release();
    KrReportResultItem* Add(IKrOtlObject* pObject, IKrOtlLink* pLink, KrReportResultItem* pPrev);
    // The object and link wrappers made for the walk's thousands of items are cut from large
    // chunks of storage and mostly go together with the tree; a wrapper someone still holds keeps
    // its chunk.
    KrWrapperPool* Pool() { return &m_pool; }

private:
    ~KrResultTree();
    // (A plain count, as every object of the host's one apartment has: ComObject.h.)
    ULONG m_refs = 1;
    KrWrapperPool m_pool;  // (the destructor's body destroys the items, and so gives their wrappers back, first)
    // The items are made in blocks of storage, side by side in the order the report reads them,
    // and go with their blocks; all blocks but the last are full.
    static constexpr size_t kBlockItems = 256;
    std::vector<void*> m_blocks;
    size_t m_usedInLast = kBlockItems;  // items made in the last block
};

class KrReportResultItem final : public KrComObject<IKrCslReportResultItem> {
public:
    KrReportResultItem(KrResultTree* pTree, IKrOtlObject* pObject, IKrOtlLink* pLink, KrReportResultItem* pPrev)
        : m_tree(pTree), m_object(pObject), m_link(pLink), m_prev(pPrev) {}
    KR_DISPATCH_BY_TABLE(Table())

    ULONG STDMETHODCALLTYPE AddRef() override { return m_tree->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_tree->Release(); }
    // Only the tree ends its items (in storage of its own).
    void Destroy() { this->~KrReportResultItem(); }

    HRESULT STDMETHODCALLTYPE get_contained_object(IKrOtlObject** pp) override { return HandOut(m_object.p, pp); }
    HRESULT STDMETHODCALLTYPE get_contained_link(IKrOtlLink** pp) override { return HandOut(m_link.p, pp); }
    HRESULT STDMETHODCALLTYPE get_prev_result_item(IKrCslReportResultItem** pp) override {
        return HandOut(static_cast<IKrCslReportResultItem*>(m_prev), pp);
    }
    HRESULT STDMETHODCALLTYPE get_next_result_item_count(LONG* p) override {
        if (p == nullptr) return E_POINTER;
        *p = static_cast<LONG>(m_next.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_next_result_item(LONG n, IKrCslReportResultItem** pp) override {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        if (n < 0 || static_cast<size_t>(n) >= m_next.size()) return E_INVALIDARG;
        return HandOut(static_cast<IKrCslReportResultItem*>(m_next[n]), pp);
    }

    void AddNext(KrReportResultItem* p) { m_next.push_back(p); }
    KrReportResultItem* Prev() const { return m_prev; }
    IKrOtlObject* Object() const { return m_object; }
    IKrOtlLink* Link() const { return m_link; }

private:
    // Scripts (SameResultMerge, value scripts, filters) read an item by these names; "property"
    // reads a property of the item's object, "link_property" one of its link (empty when missing).
    static const KrDispatchTable<KrReportResultItem>& Table() {
        using Self = KrReportResultItem;
        static const auto table =
            KrDispatchTable<Self>(L"ReportResultItem")
                .Get(L"contained_object",
                     [](Self& s, KrDispArgs, VARIANT* r) { return DispatchOf(s.m_object, r); })
                .Get(L"contained_link",
                     [](Self& s, KrDispArgs, VARIANT* r) { return DispatchOf(s.m_link, r); })
                .Get(L"prev_result_item",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         return DispatchOf(static_cast<IKrCslReportResultItem*>(s.m_prev), r);
                     })
                .Get(L"next_result_item_count",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_I4;
                         r->lVal = static_cast<LONG>(s.m_next.size());
                         return S_OK;
                     })
                .Method(L"next_result_item", {VT_I4},
                        [](Self& s, KrDispArgs a, VARIANT* r) {
                            if (a[0].lVal < 0 || static_cast<size_t>(a[0].lVal) >= s.m_next.size())
                                return E_INVALIDARG;
                            return DispatchOf(static_cast<IKrCslReportResultItem*>(s.m_next[a[0].lVal]), r);
                        })
                .Get(L"class_name",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         CComBSTR name;
                         HRESULT hr = COtlObjectRef(s.m_object).GetClassName(name);
                         if (SUCCEEDED(hr)) {
                             r->vt = VT_BSTR;
                             r->bstrVal = name.Detach();
                         }
                         return hr;
                     })
                .Get(L"id",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         ULONG id = 0;
                         HRESULT hr = COtlObjectRef(s.m_object).GetID(id);
                         r->vt = VT_I4;
                         r->lVal = static_cast<LONG>(id);
                         return hr;
                     })
                .Method(L"property", {VT_BSTR},
                        [](Self& s, KrDispArgs a, VARIANT* r) { return ObjectProperty(s.m_object, a[0].bstrVal, r); })
                .Method(L"link_property", {VT_BSTR},
                        [](Self& s, KrDispArgs a, VARIANT* r) { return LinkProperty(s.m_link, a[0].bstrVal, r); });
        return table;
    }

    KrResultTree* m_tree;
    CComPtr<IKrOtlObject> m_object;
    CComPtr<IKrOtlLink> m_link;
    KrReportResultItem* m_prev;
    std::vector<KrReportResultItem*> m_next;
};

ULONG KrResultTree::Release() {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

KrResultTree::~KrResultTree() {
    m_pool.Closing();
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        auto* items = static_cast<KrReportResultItem*>(m_blocks[b]);
        const size_t used = b + 1 == m_blocks.size() ? m_usedInLast : kBlockItems;
        for (size_t i = 0; i < used; ++i) items[i].Destroy();
        ::operator delete (m_blocks[b], std::align_val_t{alignof(KrReportResultItem)});
    }
}

KrReportResultItem* KrResultTree::Add(IKrOtlObject* pObject, IKrOtlLink* pLink, KrReportResultItem* pPrev) {
    // (Room first, so that nothing is left half made when there is no memory.)
    if (m_usedInLast == kBlockItems) {
        if (m_blocks.size() == m_blocks.capacity())
            m_blocks.reserve(std::max<size_t>(8, 2 * m_blocks.size()));
        m_blocks.push_back(::operator new (kBlockItems * sizeof(KrReportResultItem),
                                           std::align_val_t{alignof(KrReportResultItem)}));
        m_usedInLast = 0;
    }
    void* at = static_cast<std::byte*>(m_blocks.back()) + m_usedInLast * sizeof(KrReportResultItem);
    auto* item = new (at) KrReportResultItem(this, pObject, pLink, pPrev);
    ++m_usedInLast;
    return item;
}

class KrReportResultSet final : public KrComObject<IKrCslReportResultSet> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    HRESULT STDMETHODCALLTYPE get_result_item_count(LONG* p) override {
        if (p == nullptr) return E_POINTER;
        *p = static_cast<LONG>(m_items.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_result_item(LONG n, IKrCslReportResultItem** pp) override {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        if (n < 0 || static_cast<size_t>(n) >= m_items.size()) return E_INVALIDARG;
        return HandOut(m_items[n].p, pp);
    }
    std::vector<CComPtr<IKrCslReportResultItem>> m_items;

private:
    static const KrDispatchTable<KrReportResultSet>& Table() {
        using Self = KrReportResultSet;
        static const auto table =
            KrDispatchTable<Self>(L"ReportResultSet")
                .Get(L"result_item_count",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_I4;
                         r->lVal = static_cast<LONG>(s.m_items.size());
                         return S_OK;
                     })
                .Method(L"result_item", {VT_I4}, [](Self& s, KrDispArgs a, VARIANT* r) {
                    CComPtr<IKrCslReportResultItem> item;
                    HRESULT hr = s.get_result_item(a[0].lVal, &item);
                    if (FAILED(hr)) return hr;
                    r->vt = VT_DISPATCH;
                    return item->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&r->pdispVal));
                });
        return table;
    }
};

class KrPropagationContext final : public KrComObject<IKrOtlBehaviorPropagationContext> {
public:
    explicit KrPropagationContext(IKrPropertySet* pParameters) : m_parameters(pParameters) {}
    HRESULT STDMETHODCALLTYPE get_initial_parameters(VARIANT* p) override {
        if (p == nullptr) return E_POINTER;
        VariantClear(p);
        p->vt = VT_DISPATCH;
        return m_parameters->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&p->pdispVal));
    }

private:
    CComPtr<IKrPropertySet> m_parameters;
};

class KrPropagationNode final : public KrComObject<IKrOtlBehaviorPropagationNode> {
public:
    KrPropagationNode(IKrOtlObject* pObject, IKrOtlLink* pLink, IKrOtlBehaviorPropagationContext* pContext)
        : m_object(pObject), m_link(pLink), m_context(pContext) {}
    KR_DISPATCH_BY_TABLE(Table())

    HRESULT STDMETHODCALLTYPE get_executing_class(BSTR* p) override {
        if (p == nullptr) return E_POINTER;
        CComBSTR name;
        HRESULT hr = COtlObjectRef(m_object).GetClassName(name);
        if (SUCCEEDED(hr)) *p = name.Detach();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE get_executing_object(IKrOtlObject** pp) override { return HandOut(m_object.p, pp); }
    HRESULT STDMETHODCALLTYPE get_propagating_path(IKrOtlLink** pp) override { return HandOut(m_link.p, pp); }
    HRESULT STDMETHODCALLTYPE put_execution_flag(VARIANT_BOOL b) override {
        m_flag = b != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_context(IKrOtlBehaviorPropagationContext** pp) override {
        return HandOut(m_context.p, pp);
    }
    bool Flag() const { return m_flag; }
    // The node, held by nobody else, stands for another object and link of the same walk.
    void Reset(IKrOtlObject* pObject, IKrOtlLink* pLink) {
        m_object = pObject;
        m_link = pLink;
        m_flag = false;
    }

private:
    // Procedures of the propagation control read the nodes by these names.
    static const KrDispatchTable<KrPropagationNode>& Table() {
        using Self = KrPropagationNode;
        static const auto table =
            KrDispatchTable<Self>(L"PropagationNode")
                .Get(L"executing_class",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_BSTR;
                         return s.get_executing_class(&r->bstrVal);
                     })
                .Get(L"executing_object",
                     [](Self& s, KrDispArgs, VARIANT* r) { return DispatchOf(s.m_object, r); })
                .Get(L"propagating_path",
                     [](Self& s, KrDispArgs, VARIANT* r) { return DispatchOf(s.m_link, r); })
                .Method(L"property", {VT_BSTR},
                        [](Self& s, KrDispArgs a, VARIANT* r) { return ObjectProperty(s.m_object, a[0].bstrVal, r); })
                .Method(L"link_property", {VT_BSTR},
                        [](Self& s, KrDispArgs a, VARIANT* r) { return LinkProperty(s.m_link, a[0].bstrVal, r); });
        return table;
    }

    CComPtr<IKrOtlObject> m_object;
    CComPtr<IKrOtlLink> m_link;
    CComPtr<IKrOtlBehaviorPropagationContext> m_context;
    bool m_flag = false;
};

bool Follows(const std::vector<std::wstring>& links, const std::wstring& linkClass) {
    if (links.empty()) return true;
    return std::any_of(links.begin(), links.end(),
                       [&](const std::wstring& l) { return kr::store::SameName(l, linkClass); });
}

class KrReportEngine final : public KrComObject<IKrCslReportEngine> {
public:
    KR_DISPATCH_BY_TABLE(Table())

    HRESULT STDMETHODCALLTYPE set_entry_object(IKrCslReportEntryObject* p) override {
        m_entry = p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE set_template(IKrMetaReportTemplate* p) override {
        m_template = p;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_filter_item(IKrCslReportFilterItem* p) override {
        if (p == nullptr) return E_POINTER;
        // A filter handed over again (the expression item comes once per clause) is kept once.
        for (auto& f : m_filters)
            if (f.p == p) return S_OK;
        m_filters.emplace_back(p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE create_report(VARIANT* pParameter) override {
        try {
            return Create(pParameter);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT STDMETHODCALLTYPE get_result_set(IKrCslReportResultSet** pp) override {
        if (!m_resultSet) m_resultSet.Attach(new KrReportResultSet);
        return HandOut(static_cast<IKrCslReportResultSet*>(m_resultSet.p), pp);
    }
    HRESULT STDMETHODCALLTYPE get_entry_object(IKrCslReportEntryObject** pp) override {
        return HandOut(m_entry.p, pp);
    }
    HRESULT STDMETHODCALLTYPE get_template(IKrMetaReportTemplate** pp) override { return HandOut(m_template.p, pp); }

private:
    ~KrReportEngine() override {
        m_resultSet.Release();
        if (m_tree) m_tree->Release();
        EndMemo();
    }

    // The report reads the same objects, links and properties over and over (the walk, every
    // column, the totals over equal parts): the database remembers its reads from the walk until
    // the engine goes, and forgets them at the first change.
    void BeginMemo(kr::store::Database* db) {
        if (m_memoDb == db && m_memoSession == KrCurrentPlatform().Session()) return;
        EndMemo();
        db->BeginReadMemo();
        m_memoDb = db;
        m_memoSession = KrCurrentPlatform().Session();
    }
    void EndMemo() {
        if (m_memoDb == nullptr) return;
        // A database closed meanwhile took its memo with it.
        KrPlatform& platform = KrCurrentPlatform();
        if (platform.Database() == m_memoDb && platform.Session() == m_memoSession) m_memoDb->EndReadMemo();
        m_memoDb = nullptr;
    }

    HRESULT Create(VARIANT* pParameter) {
        if (!m_entry || !m_template) return E_UNEXPECTED;
        CComPtr<IKrOtlObject> root;
        HRESULT hr = m_entry->get_contained_object(&root);
        if (FAILED(hr)) return hr;
        if (!root) return E_UNEXPECTED;
        kr::store::Database* db = KrCurrentPlatform().Database();
        if (db == nullptr) return E_UNEXPECTED;
        BeginMemo(db);

        // The context every node of this walk shares: the engine under "*ReportEngine" and the
        // behaviour parameter under "*BehaviorParameter".
        CComPtr<IKrPropertySet> parameters;
        hr = KrNewPropertySet(&parameters);
        if (FAILED(hr)) return hr;
        CComVariant engine(static_cast<IDispatch*>(static_cast<IKrCslReportEngine*>(this)));
        hr = parameters->define_property(CComBSTR(L"*ReportEngine"), &engine);
        if (SUCCEEDED(hr) && pParameter != nullptr && pParameter->vt == VT_DISPATCH) {
            CComVariant behavior(*pParameter);
            hr = parameters->define_property(CComBSTR(L"*BehaviorParameter"), &behavior);
        }
        if (FAILED(hr)) return hr;
        CComPtr<IKrOtlBehaviorPropagationContext> context;
        context.Attach(new KrPropagationContext(parameters));

        const std::vector<std::wstring> walkLinks = KrReportWalkLinks(m_template);
        CComPtr<KrReportResultSet> set;
        set.Attach(new KrReportResultSet);
        KrResultTree* tree = new KrResultTree;  // one reference, handed to the engine at the end
        struct TreeHold {
            KrResultTree* tree;
            ~TreeHold() {
                if (tree) tree->Release();
            }
        } hold{tree};

        // The child links of an item's object are read with those of its siblings, in one reading
        // for the whole level, when the item is made; read again when the database changed before
        // the item's turn (a rule or filter may change it).
        struct Step {
            KrReportResultItem* item;
            CComPtr<KrPropagationNode> node;
            bool listed;
            kr::store::Id id = kr::store::kNoId;
            kr::store::LinkEndsList below;  // null: not read yet
            std::uint64_t readAt = 0;
        };
        auto readBelow = [db](std::span<Step> steps) -> HRESULT {
            std::vector<kr::store::Id> ids;
            ids.reserve(steps.size());
            for (const Step& step : steps)
                if (step.id != kr::store::kNoId) ids.push_back(step.id);
            if (ids.empty()) return S_OK;
            auto read = db->ChildLinkEnds(ids);
            if (!read) return KrHresultOf(read.status());
            const std::uint64_t changes = db->ChangeCount();
            size_t n = 0;
            for (Step& step : steps) {
                if (step.id == kr::store::kNoId) continue;
                step.below = std::move((*read)[n++]);
                step.readAt = changes;
            }
            return S_OK;
        };
        // A node that nobody holds any more once its turn is over stands for one of the next (a walk
        // asks about every link).
        std::vector<CComPtr<KrPropagationNode>> spare;
        auto newNode = [&](IKrOtlObject* pObject, IKrOtlLink* pLink) {
            CComPtr<KrPropagationNode> node;
            if (spare.empty()) {
                node.Attach(new KrPropagationNode(pObject, pLink, context));
            } else {
                node = std::move(spare.back());
                spare.pop_back();
                node->Reset(pObject, pLink);
            }
            return node;
        };
        auto endNode = [&](CComPtr<KrPropagationNode>& node) {
            // (Never more spares than nodes alive at once. Without memory for one more, the node
            // just goes: push_back leaves it as it was.)
            if (node && node->RefCount() == 1) {
                node->Reset(nullptr, nullptr);
                try {
                    spare.push_back(std::move(node));
                } catch (const std::bad_alloc&) {
                }
            }
            node.Release();
        };
        KrReportResultItem* rootItem = tree->Add(root, nullptr, nullptr);
        bool keep = true;
        hr = KrReportFiltersKeep(m_filters, rootItem, keep);
        if (FAILED(hr)) return hr;
        std::vector<Step> stack;
        stack.push_back({rootItem, newNode(root, nullptr), keep, KrIdOf(root)});
        // Depth first, each item listed when it is taken from the stack: the children of a node are
        // pushed last first, so that they come out in link order, each with everything below it
        // before the next.
        std::vector<Step> children;
        while (!stack.empty()) {
            Step step = std::move(stack.back());
            stack.pop_back();
            if (step.listed) set->m_items.emplace_back(static_cast<IKrCslReportResultItem*>(step.item));
            if (step.id == kr::store::kNoId) continue;
            if (!step.below || step.readAt != db->ChangeCount()) {
                hr = readBelow(std::span<Step>(&step, 1));
                if (FAILED(hr)) return hr;
            }
            children.clear();
            for (const kr::store::LinkEndsRecord& record : *step.below) {
                if (!Follows(walkLinks, record.link.linkClass)) continue;
                CComPtr<IKrOtlObject> object;
                CComPtr<IKrOtlLink> link;
                const kr::store::Id childId = record.link.b;
                if (db->ChangeCount() == step.readAt) {
                    hr = KrNewStoredObject(childId, record.classB, &object, tree->Pool());
                    if (SUCCEEDED(hr))
                        hr = KrNewStoredLink(record.link.id, record.link.linkClass, &link, tree->Pool());
                } else {
                    hr = KrNewObject(childId, &object);
                    if (SUCCEEDED(hr)) hr = KrNewLink(record.link.id, &link);
                }
                if (FAILED(hr)) return hr;
                CComPtr<KrPropagationNode> next = newNode(object, link);
                CComVariant answer(static_cast<SHORT>(0));
                if (const KrReportPropagationRule& rule = Rule()) {
                    hr = rule(step.node, next, &answer);
                    if (FAILED(hr)) return hr;
                }
                if (answer.vt == VT_I2 && answer.iVal == 2) {
                    endNode(next);
                    continue;
                }
                KrReportResultItem* item = tree->Add(object, link, step.item);
                step.item->AddNext(item);
                keep = true;
                if (!next->Flag()) {
                    hr = KrReportFiltersKeep(m_filters, item, keep);
                    if (FAILED(hr)) return hr;
                }
                children.push_back({item, std::move(next), keep, childId});
            }
            hr = readBelow(children);
            if (FAILED(hr)) return hr;
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
            endNode(step.node);
        }
        m_resultSet = set;
        if (m_tree) m_tree->Release();
        m_tree = tree;
        hold.tree = nullptr;
        return S_OK;
    }

    static const KrDispatchTable<KrReportEngine>& Table() {
        using Self = KrReportEngine;
        static const auto table =
            KrDispatchTable<Self>(L"ReportEngine")
                .Get(L"result_set",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         CComPtr<IKrCslReportResultSet> set;
                         HRESULT hr = s.get_result_set(&set);
                         if (FAILED(hr)) return hr;
                         r->vt = VT_DISPATCH;
                         return set->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&r->pdispVal));
                     })
                .Get(L"entry_object",
                     [](Self& s, KrDispArgs, VARIANT* r) {
                         r->vt = VT_DISPATCH;
                         r->pdispVal = nullptr;
                         return s.m_entry ? s.m_entry->QueryInterface(__uuidof(IDispatch),
                                                                     reinterpret_cast<void**>(&r->pdispVal))
                                          : S_OK;
                     })
                .Get(L"template", [](Self& s, KrDispArgs, VARIANT* r) {
                    r->vt = VT_DISPATCH;
                    r->pdispVal = nullptr;
                    return s.m_template ? s.m_template->QueryInterface(__uuidof(IDispatch),
                                                                       reinterpret_cast<void**>(&r->pdispVal))
                                        : S_OK;
                });
        return table;
    }

    CComPtr<IKrCslReportEntryObject> m_entry;
    CComPtr<IKrMetaReportTemplate> m_template;
    std::vector<CComPtr<IKrCslReportFilterItem>> m_filters;
    CComPtr<KrReportResultSet> m_resultSet;
    KrResultTree* m_tree = nullptr;
    kr::store::Database* m_memoDb = nullptr;
    std::uint64_t m_memoSession = 0;
};

const KrClassRegistration engineClass(CLSID_KrCslReportEngine, [](IUnknown** pp) {
    *pp = static_cast<IKrCslReportEngine*>(new KrReportEngine);
    return S_OK;
});
const KrClassRegistration entryClass(CLSID_KrCslReportEntryObject, [](IUnknown** pp) {
    *pp = static_cast<IKrCslReportEntryObject*>(new KrReportEntryObject);
    return S_OK;
});

}  // namespace

KrReportPropagationRule KrSetReportPropagationRule(KrReportPropagationRule rule) {
    KrReportPropagationRule before = std::move(Rule());
    Rule() = std::move(rule);
    return before;
}

const KrReportPropagationRule& KrCurrentReportPropagationRule() { return Rule(); }
