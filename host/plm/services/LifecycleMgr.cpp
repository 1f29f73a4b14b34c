// The lifecycle manager's copy and reference: the paste of copied and referenced clipboard items.
// The behaviour parameter's current object set names the destination ("KrOtlObjectSet"), the link
// class ("MetaLink") and the items ("*ListObjSet", each with the role it takes, "*FirstObjRole").
// Each call changes the database all or nothing. Every copied part goes through the part-copy
// callback the client registered (PartCopyCallback.h), inside the same transaction.
#include <atlbase.h>

#include <string>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/services/PartCopyCallback.h"
#include "host/plm/session/PlatformCodes.h"
#include "host/plm/views/UiArray.h"

namespace {

using kr::store::Id;
using kr::store::kNoId;

struct PasteItem {
    Id object = kNoId;
    bool itemAtA = false;  // the item takes role A of the link class (the destination then role B)
};

struct PasteRequest {
    Id destination = kNoId;
    std::wstring linkClass, roleA, roleB;
    std::vector<PasteItem> items;
};

std::wstring Text(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

bool SameName(std::wstring_view x, std::wstring_view y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (towlower(x[i]) != towlower(y[i])) return false;
    return true;
}

HRESULT Property(IKrPropertySet* pSet, const wchar_t* pszName, CComVariant& value) {
    if (pSet == nullptr) return E_INVALIDARG;
    return pSet->get_property_value(CComBSTR(pszName), &value);
}

HRESULT RelatedData(IKrOtlObjectSet* pSet, CComPtr<IKrPropertySet>& pData) {
    if (pSet == nullptr) return E_INVALIDARG;
    HRESULT hr = pSet->get_related_data(&pData);
    if (FAILED(hr)) return hr;
    return pData ? S_OK : E_INVALIDARG;
}

HRESULT ObjectOf(IKrOtlObjectSet* pSet, Id& id) {
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = pSet->to_object(&pObject);
    if (FAILED(hr)) return hr;
    id = KrIdOf(pObject);
    return id == kNoId ? KR_E_OBJECT_GONE : S_OK;
}

HRESULT ReadRequest(VARIANT* pParameter, PasteRequest& request) {
    if (pParameter == nullptr || pParameter->vt != VT_DISPATCH || pParameter->pdispVal == nullptr)
        return E_INVALIDARG;
    CComQIPtr<IKrPlmBehaviorParameter> pParam(pParameter->pdispVal);
    if (!pParam) return E_INVALIDARG;
    CComPtr<IKrOtlObjectSet> pInput;
    HRESULT hr = pParam->get_current_object_set(&pInput);
    if (FAILED(hr)) return hr;
    CComPtr<IKrPropertySet> pData;
    if (FAILED(hr = RelatedData(pInput, pData))) return hr;

    CComVariant destination, metaLink, list;
    if (FAILED(hr = Property(pData, L"KrOtlObjectSet", destination))) return hr;
    if (FAILED(hr = Property(pData, L"MetaLink", metaLink))) return hr;
    if (destination.vt != VT_DISPATCH || metaLink.vt != VT_DISPATCH) return E_INVALIDARG;
    CComQIPtr<IKrOtlObjectSet> pDestination(destination.pdispVal);
    CComQIPtr<IKrMetaElement> pLinkName(metaLink.pdispVal);
    CComQIPtr<IKrMetaRelationship> pRelation(metaLink.pdispVal);
    if (!pDestination || !pLinkName || !pRelation) return E_INVALIDARG;
    if (FAILED(hr = ObjectOf(pDestination, request.destination))) return hr;
    CComBSTR name, roleA, roleB;
    if (FAILED(hr = pLinkName->get_internal_name(&name))) return hr;
    if (FAILED(hr = pRelation->get_roleA(&roleA))) return hr;
    if (FAILED(hr = pRelation->get_roleB(&roleB))) return hr;
    request.linkClass = Text(name);
    request.roleA = Text(roleA);
    request.roleB = Text(roleB);

    // No "*ListObjSet": nothing to paste.
    if (FAILED(Property(pData, L"*ListObjSet", list))) return S_OK;
    std::vector<CComPtr<IDispatch>> sets;
    if (FAILED(hr = KrArrayFromVariant(&list, sets))) return hr;
    for (const auto& element : sets) {
        CComQIPtr<IKrOtlObjectSet> pSet(element);
        if (!pSet) return E_INVALIDARG;
        PasteItem item;
        if (FAILED(hr = ObjectOf(pSet, item.object))) return hr;
        CComPtr<IKrPropertySet> pItemData;
        CComVariant role;
        if (SUCCEEDED(RelatedData(pSet, pItemData)) &&
            SUCCEEDED(Property(pItemData, L"*FirstObjRole", role)) && role.vt == VT_BSTR) {
            // The item takes the role it is given; an item given role B hangs below the destination.
            item.itemAtA =
                SameName(Text(role.bstrVal), request.roleA) && !SameName(request.roleA, request.roleB);
        }
        request.items.push_back(item);
    }
    return S_OK;
}

kr::store::NewLink LinkFor(const PasteRequest& request, const PasteItem& item, Id object) {
    kr::store::NewLink link;
    link.linkClass = request.linkClass;
    link.roleA = request.roleA;
    link.roleB = request.roleB;
    link.a = item.itemAtA ? object : request.destination;
    link.b = item.itemAtA ? request.destination : object;
    return link;
}

// The part-copy callback for every copied part: the pasted copy with the link that joins it to the
// destination, each copy below it with the new link it hangs by.
HRESULT CallPartCopies(const kr::store::Database& db, const kr::store::CopyResult& copied, Id pasteLink) {
    for (const auto& [original, copy] : copied.objects) {
        // Without a callback there is nobody to show the copy to (one may register while a
        // callback runs, so this is asked for each copy).
        if (!KrHasPartCopyCallback()) continue;
        Id link = copy == copied.root ? pasteLink : kNoId;
        for (size_t i = 0; link == kNoId && i < copied.links.size(); ++i) {
            auto record = db.GetLink(copied.links[i].second);
            if (record && record->b == copy) link = record->id;
        }
        CComPtr<IKrOtlObject> pObject;
        CComPtr<IKrOtlLink> pLink;
        HRESULT hr = KrNewObject(copy, &pObject);
        if (SUCCEEDED(hr) && link != kNoId) hr = KrNewLink(link, &pLink);
        if (SUCCEEDED(hr)) hr = KrCallPartCopy(pObject, pLink);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

class KrLifecycleMgr final : public KrComObject<IKrCslLifecycleMgr> {
public:
    // A copy takes along what the object owns: below it, links of reference relationships join the
    // copy to the same objects, every other link brings a copy of its child.
    HRESULT STDMETHODCALLTYPE copy(VARIANT* pParameter) override {
        return Paste(
            pParameter,
            [](kr::store::Database& db, const kr::store::Model* model, Id source, kr::store::NewLink place,
               kr::store::CopyResult& made) {
                kr::store::CopyOptions options;
                // The copy and its link to the destination are one change; when it fails the
                // paste returns at once and its transaction takes everything back.
                options.placeLink = std::move(place);
                options.levelUndoesFailure = true;
                options.structure = [model](const kr::store::LinkRecord& link) {
                    if (model && model->LinkHasBehavior(link.linkClass, L"ReferenceRelationship"))
                        return kr::store::CopyStep::LinkToSame;
                    return kr::store::CopyStep::CopyChild;
                };
                auto copied = db.CopyObject(source, options);
                if (!copied) return KrHresultOf(copied.status());
                made = std::move(copied).value();
                return S_OK;
            },
            CallPartCopies);
    }

    HRESULT STDMETHODCALLTYPE reference(VARIANT* pParameter) override {
        return Paste(
            pParameter,
            [](kr::store::Database&, const kr::store::Model*, Id source, kr::store::NewLink,
               kr::store::CopyResult& made) {
                made.root = source;
                return S_OK;
            },
            [](const kr::store::Database&, const kr::store::CopyResult&, Id) { return S_OK; });
    }

private:
    template <class MakeObject, class AfterLink>
    static HRESULT Paste(VARIANT* pParameter, MakeObject makeObject, AfterLink afterLink) {
        KrPlatform& platform = KrCurrentPlatform();
        kr::store::Database* db = platform.Database();
        if (db == nullptr) return E_UNEXPECTED;
        PasteRequest request;
        HRESULT hr = ReadRequest(pParameter, request);
        if (FAILED(hr)) return hr;
        kr::store::Transaction transaction(*db);
        if (!transaction.status()) return KrHresultOf(transaction.status());
        for (const PasteItem& item : request.items) {
            kr::store::CopyResult made;
            hr = makeObject(*db, platform.Model(), item.object, LinkFor(request, item, kNoId), made);
            if (FAILED(hr)) return hr;
            Id link = made.placeLink;
            if (link == kNoId) {
                auto stored = db->CreateLink(LinkFor(request, item, made.root));
                if (!stored) return KrHresultOf(stored.status());
                link = *stored;
            }
            if (FAILED(hr = afterLink(*db, made, link))) return hr;
        }
        return KrHresultOf(transaction.Commit());
    }
};

const KrClassRegistration lifecycleMgrClass(CLSID_KrCslLifecycleMgr, [](IUnknown** pp) {
    *pp = static_cast<IKrCslLifecycleMgr*>(new KrLifecycleMgr);
    return S_OK;
});

}  // namespace
