// The merge of a graph of new objects and links under a target node: the objects and links in
// memory are stored, depth first, inside one savepoint; the objects and links in memory then stand
// for what was stored. The trial makes the same changes and rolls them back.
#include <map>
#include <string>
#include <vector>

#include "host/plm/documents/DocumentStore.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/objects/OtlObjects.h"
#include "host/plm/objects/OtlValue.h"
#include "host/plm/services/ObjectGraph.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/views/UiArray.h"

namespace {

using kr::store::Code;
using kr::store::Id;
using kr::store::kNoId;

// The store's answers that mean the graph does not fit here, as opposed to a failure of the merge
// itself.
bool Declines(Code code) {
    return code == Code::Cycle || code == Code::NotFound || code == Code::InvalidArgument || code == Code::Exists;
}

// A declined change becomes S_FALSE, which FAILED lets through; callers therefore compare with
// S_OK, or test for S_FALSE separately, to stop the walk.
HRESULT Answer(const kr::store::Status& status) { return Declines(status.code()) ? S_FALSE : KrHresultOf(status); }

// COM gives one IUnknown pointer per object whichever interface is asked, so the result can key a
// map. It carries no reference and is good only while the object lives.
IUnknown* Identity(IUnknown* p) {
    if (p == nullptr) return nullptr;
    IUnknown* unknown = nullptr;
    if (FAILED(p->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)))) return nullptr;
    unknown->Release();  // the object stays alive through p
    return unknown;
}

// One merge in progress. The database changes as the walk goes, while the new ids are only
// collected here; the objects and links in memory learn them after the commit, so a rollback
// leaves them without ids.
struct Merge {
    KrStoredFiles& copied;
    kr::store::Database& db;
    const kr::store::Model* model;
    bool keep;
    // The keys hold no reference: the pointers in objects, and the hold KrMergeGraph has on the
    // target, keep the addresses from being reused during the walk.
    std::map<IUnknown*, Id> stored;  // the objects in memory and what they were stored as
    std::vector<std::pair<CComPtr<IKrOtlObject>, Id>> objects;
    std::vector<std::pair<CComPtr<IKrOtlLink>, Id>> links;

    // The information of an object or link: its stored properties (typed by the model where it
    // knows them), its file and its store.
    HRESULT Read(IUnknown* p, const std::wstring& cls, bool link, std::vector<kr::store::Property>& props,
                 std::wstring& file, std::wstring& store) {
        // Lacking this interface is no error: the caller goes on with no properties and no file.
        CComQIPtr<IKrOtlAttribute> attribute(p);
        if (!attribute) return S_OK;
        CComPtr<IKrPropertySet> info;
        HRESULT hr = attribute->get_info(&info);
        if (FAILED(hr) || !info) return hr;
        LONG count = 0;
        hr = info->get_number_of_properties(&count);
        if (FAILED(hr) || count == 0) return hr;
        CComVariant values, names;
        hr = info->get_all_properties(count, &values, &names);
        if (FAILED(hr)) return hr;
        for (LONG i = 0; i < count; ++i) {
            CComVariant value;
            CComBSTR name;
            if (FAILED(hr = SafeArrayGetElement(values.parray, &i, &value))) return hr;
            if (FAILED(hr = SafeArrayGetElement(names.parray, &i, &name))) return hr;
            std::wstring text(name ? static_cast<const wchar_t*>(name) : L"");
            // Transient names do not become stored properties; two of them fill file and store for
            // the file step of StoreObject.
            if (KrIsTransientName(text)) {
                if (text == L"*FileName" && value.vt == VT_BSTR && value.bstrVal) file = value.bstrVal;
                if (text == L"*Quarn" && value.vt == VT_DISPATCH) store = KrQuarnFolder(value.pdispVal);
                continue;
            }
            const kr::store::PropertyDef* def =
                model == nullptr ? nullptr : link ? model->FindAttribute(cls, text) : model->FindProperty(cls, text);
            kr::store::Property property;
            property.name = def ? def->name : text;
            // Stays empty for a name the model does not know; the value is then converted without
            // a given type and the name is kept as it came.
            std::optional<kr::store::ValueType> type;
            if (def) type = def->type;
            if (FAILED(hr = KrVariantToValue(value, type, property.value))) return hr;
            props.push_back(std::move(property));
        }
        return S_OK;
    }

    // Gives the id an object has or gets in the database. One created earlier in this merge is
    // answered from the map, one that already has an id keeps it, and only the rest are created,
    // so an object reached by two nodes, or again as a link's end, is stored once.
    HRESULT StoreObject(IKrOtlObject* pObject, Id& id) {
        if (pObject == nullptr) return E_POINTER;
        IUnknown* key = Identity(pObject);
        if (auto known = stored.find(key); known != stored.end()) {
            id = known->second;
            return S_OK;
        }
        // This cannot replace the map lookup above: an object created in this merge is given its
        // id in memory only after the commit.
        id = KrIdOf(pObject);
        if (id != kNoId) return S_OK;
        CComBSTR cls;
        HRESULT hr = CComQIPtr<IKrOtlIdentifier>(pObject)->get_class_name(&cls);
        if (FAILED(hr)) return hr;
        const std::wstring className(cls ? static_cast<const wchar_t*>(cls) : L"");
        std::vector<kr::store::Property> props;
        std::wstring file, store;
        hr = Read(pObject, className, false, props, file, store);
        if (FAILED(hr)) return hr;
        if (!file.empty()) props.push_back({L"FileName", kr::store::Value(KrDocumentFileName(file))});
        auto created = db.CreateObject(className, props);
        if (!created) return Answer(created.status());
        id = *created;
        if (!file.empty()) {
            // The trial copies nothing; it only sees that the file is there.
            if (keep) {
                hr = KrStoreDocumentFile(store, id, file, copied);
            } else {
                // A missing file is answered before a missing store, and either one fails the
                // trial.
                hr = GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                     : store.empty()                                               ? E_INVALIDARG
                                                                                   : S_OK;
            }
            if (FAILED(hr)) return hr;
        }
        stored[key] = id;
        objects.emplace_back(pObject, id);
        return S_OK;
    }

    // Stores a link once both its ends have ids. No link, or one that already has an id, leaves
    // nothing to do and lets the walk go on.
    HRESULT StoreLink(IKrOtlLink* pLink) {
        if (pLink == nullptr || KrIdOf(pLink) != kNoId) return S_OK;
        KrOtlLink* link = KrLinkImpl(pLink);
        if (link == nullptr) return E_INVALIDARG;
        CComPtr<IKrOtlNode> nodeA, nodeB;
        HRESULT hr = pLink->get_nodeA(&nodeA);
        if (SUCCEEDED(hr)) hr = pLink->get_nodeB(&nodeB);
        if (FAILED(hr)) return hr;
        kr::store::NewLink n;
        n.linkClass = link->Identity().className;
        // Each end goes through StoreObject, which answers with the id of an end already stored or
        // creates one the walk has not reached yet.
        for (auto [node, end] : {std::pair{nodeA.p, &n.a}, std::pair{nodeB.p, &n.b}}) {
            CComQIPtr<IKrOtlObject> object(node);
            if (!object) return S_FALSE;  // a link without both ends goes nowhere
            if (FAILED(hr = StoreObject(object, *end))) return hr;
            // A declined end is not a failure code, so it needs its own test; without it the link
            // would be created with kNoId at that end.
            if (hr == S_FALSE) return hr;
        }
        hr = link->Roles(n.roleA, n.roleB);
        if (FAILED(hr)) return hr;
        std::wstring file, store;
        hr = Read(pLink, n.linkClass, true, n.attributes, file, store);
        if (FAILED(hr)) return hr;
        auto created = db.CreateLink(n);
        if (!created) return Answer(created.status());
        links.emplace_back(pLink, *created);
        return S_OK;
    }

    // Stores the object, then the link it hangs by, then the nodes below. For a new entry P with a
    // new child C, P is created first, then C, and the link between them finds both ids in the
    // map. A result other than S_OK, S_FALSE included, ends the whole walk and reaches
    // KrMergeGraph.
    HRESULT Node(IKrOtlObjectGraphNode* pNode) {
        CComPtr<IKrOtlObject> object;
        HRESULT hr = pNode->get_contained_object(&object);
        if (FAILED(hr)) return hr;
        Id id = kNoId;
        hr = StoreObject(object, id);
        if (hr != S_OK) return hr;
        CComPtr<IKrOtlLink> link;
        hr = pNode->get_contained_link(&link);
        if (FAILED(hr)) return hr;
        hr = StoreLink(link);
        if (hr != S_OK) return hr;
        CComVariant next;
        hr = pNode->get_next_nodes(&next);
        if (FAILED(hr)) return hr;
        // An empty variant marks a leaf and is not passed to the array conversion.
        if (next.vt == VT_EMPTY) return S_OK;
        std::vector<CComPtr<IDispatch>> elements;
        hr = KrArrayFromVariant(&next, elements);
        if (FAILED(hr)) return hr;
        for (const auto& element : elements) {
            CComQIPtr<IKrOtlObjectGraphNode> child(element);
            if (!child) return E_INVALIDARG;
            hr = Node(child);
            if (hr != S_OK) return hr;
        }
        return S_OK;
    }
};

// Looks depth first for an object without an id and stops at the first one. A node whose content
// cannot be read counts as holding nothing new, since a bool leaves no room for an error.
bool HoldsNewObjects(IKrOtlObjectGraphNode* pNode) {
    CComPtr<IKrOtlObject> object;
    if (SUCCEEDED(pNode->get_contained_object(&object)) && object && KrIdOf(object) == kNoId) return true;
    CComVariant next;
    if (FAILED(pNode->get_next_nodes(&next)) || next.vt == VT_EMPTY) return false;
    std::vector<CComPtr<IDispatch>> elements;
    if (FAILED(KrArrayFromVariant(&next, elements))) return false;
    for (const auto& element : elements) {
        CComQIPtr<IKrOtlObjectGraphNode> child(element);
        if (child && HoldsNewObjects(child)) return true;
    }
    return false;
}

}  // namespace

bool KrGraphHoldsNewObjects(IKrOtlObjectGraph* pGraph) {
    KrObjectGraph* graph = KrObjectGraphImpl(pGraph);
    if (graph == nullptr) return false;
    for (const auto& entry : graph->Entries())
        if (HoldsNewObjects(entry)) return true;
    return false;
}

// S_OK means the graph was merged or, in the trial, that its changes went through; S_FALSE means
// the target or the store declined; failure codes report the rest.
HRESULT KrMergeGraph(IKrOtlObjectGraphNode* pTargetNode, IKrOtlObjectGraph* pGraph, bool keep) {
    if (pTargetNode == nullptr || pGraph == nullptr) return E_POINTER;
    KrObjectGraph* attached = KrObjectGraphImpl(pGraph);
    if (attached == nullptr) return E_INVALIDARG;
    kr::store::Database* db = KrCurrentPlatform().Database();
    if (db == nullptr) return E_UNEXPECTED;
    CComPtr<IKrOtlObject> target;
    HRESULT hr = pTargetNode->get_contained_object(&target);
    if (FAILED(hr)) return hr;
    const Id targetId = KrIdOf(target);
    if (targetId == kNoId) return S_FALSE;
    if (auto live = db->LiveObject(targetId); !live) return Answer(live);

    KrStoredFiles copied;
    Merge merge{copied, *db, KrCurrentPlatform().Model(), keep, {}, {}, {}};
    merge.stored[Identity(target)] = targetId;
    // Declared after copied, so on an early return the transaction is destroyed first and the
    // record of copied files after it.
    kr::store::Transaction transaction(*db);
    if (!transaction.status()) return KrHresultOf(transaction.status());
    for (const auto& entry : attached->Entries()) {
        hr = merge.Node(entry);
        if (hr != S_OK) return hr;  // rolled back
    }
    if (!keep) return S_OK;  // the trial's changes are rolled back
    // The order matters: the files are kept only once the records are committed, and ids are set
    // last, so a failed commit leaves the objects in memory still new.
    if (auto committed = transaction.Commit(); !committed) return KrHresultOf(committed);
    copied.Keep();
    for (auto& [object, id] : merge.objects) CComQIPtr<IKrOtlIdentifier>(object)->set_id(id);
    for (auto& [link, id] : merge.links) KrLinkImpl(link)->Stored(id);
    return S_OK;
}
