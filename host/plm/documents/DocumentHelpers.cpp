// The file types, the default properties of a new object's set, the reader of lot-input results
// and the linked-document record.
#include <LotInputUi.h>
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>

#include <array>
#include <chrono>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/documents/DocumentStore.h"
#include "host/plm/session/Platform.h"
#include "host/win/kernel/Utf.h"

namespace {

// One row of the table that SelectTypeByFile scans. The extension is held without its dot, the
// form KrDocumentFileType returns, and two rows may share a number, as "stp" and "step" do with 9.
struct FileType {
    const wchar_t* extension;
    int number;
};
// The platform's file types by extension; other extensions have none (0).
constexpr std::array<FileType, 14> kFileTypes{{{L"dwg", 1},
                                               {L"dxf", 2},
                                               {L"pdf", 3},
                                               {L"doc", 4},
                                               {L"docx", 5},
                                               {L"xls", 6},
                                               {L"xlsx", 7},
                                               {L"txt", 8},
                                               {L"stp", 9},
                                               {L"step", 9},
                                               {L"igs", 10},
                                               {L"prt", 11},
                                               {L"asm", 12},
                                               {L"cpp", 13}}};

// Compares one wchar_t at a time after lowering, so "DWG" equals "dwg". The length test comes
// first because the loop indexes y by the size of x.
bool SameText(std::wstring_view x, std::wstring_view y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (KrToLower(x[i]) != KrToLower(y[i])) return false;
    return true;
}

// A record of two objects, their roles and the link, filled and read one field at a time. It does
// not check that the fields agree with each other; a field not yet set reads as a null pointer or
// an empty string.
class KrLinkedObject final : public KrComObject<IKrOtlLinkedObject> {
public:
    HRESULT STDMETHODCALLTYPE get_document(IKrOtlObject** pp) override { return Out(m_document, pp); }
    HRESULT STDMETHODCALLTYPE put_document(IKrOtlObject* p) override { return In(m_document, p); }
    HRESULT STDMETHODCALLTYPE get_document_role(BSTR* p) override { return m_documentRole.CopyTo(p); }
    HRESULT STDMETHODCALLTYPE put_document_role(BSTR b) override { return Text(m_documentRole, b); }
    HRESULT STDMETHODCALLTYPE get_owner(IKrOtlObject** pp) override { return Out(m_owner, pp); }
    HRESULT STDMETHODCALLTYPE put_owner(IKrOtlObject* p) override { return In(m_owner, p); }
    HRESULT STDMETHODCALLTYPE get_owner_role(BSTR* p) override { return m_ownerRole.CopyTo(p); }
    HRESULT STDMETHODCALLTYPE put_owner_role(BSTR b) override { return Text(m_ownerRole, b); }
    HRESULT STDMETHODCALLTYPE get_link(IKrOtlLink** pp) override { return Out(m_link, pp); }
    HRESULT STDMETHODCALLTYPE put_link(IKrOtlLink* p) override { return In(m_link, p); }

private:
    // Hands out the held pointer with a reference added for the caller, who must release it. A
    // field that is not set gives null and S_OK, so callers have to test the pointer as well as
    // the result.
    template <class T>
    static HRESULT Out(const CComPtr<T>& held, T** pp) {
        if (pp == nullptr) return E_POINTER;
        *pp = held;
        if (*pp) (*pp)->AddRef();
        return S_OK;
    }
    // The CComPtr assignment takes a reference on the new object and releases the old one; null
    // clears the field.
    template <class T>
    static HRESULT In(CComPtr<T>& held, T* p) {
        held = p;
        return S_OK;
    }
    // The CComBSTR assignment makes its own copy, so the caller still owns and frees b.
    static HRESULT Text(CComBSTR& held, BSTR b) {
        held = b;
        return S_OK;
    }

    CComPtr<IKrOtlObject> m_document, m_owner;
    CComPtr<IKrOtlLink> m_link;
    CComBSTR m_documentRole, m_ownerRole;
};

const KrClassRegistration linkedObjectClass(CLSID_KrOtlLinkedObject, [](IUnknown** pp) {
    *pp = static_cast<IKrOtlLinkedObject*>(new KrLinkedObject);
    return S_OK;
});

}  // namespace

// Takes the text after the last dot of the file name and looks it up without regard to case:
// "C:\in\Bracket.DWG" gives "DWG" and so 1. A name with no extension or an unknown one is no
// error: it answers S_OK with nType 0.
HRESULT CFileTypeHelper::SelectTypeByFile(LPCWSTR pszFileName, int& nType) {
    if (pszFileName == nullptr) return E_POINTER;
    nType = 0;
    const std::wstring type = KrDocumentFileType(pszFileName);
    if (type.empty()) return S_OK;
    for (const FileType& known : kFileTypes)
        if (SameText(type, known.extension)) {
            nType = known.number;
            break;
        }
    return S_OK;
}

CDalPropertySetRef::CDalPropertySetRef(IKrPropertySet* pSet) : m_pSet(pSet) {}

CDalPropertySetRef::~CDalPropertySetRef() = default;

// Fills in the creator and the creation date where the set does not define them yet; values
// already there stay as they are. The two are handled one after the other, so an error at the date
// leaves a creator just defined in place.
HRESULT CDalPropertySetRef::ModifyDefaultProp() {
    if (!m_pSet) return E_POINTER;
    VARIANT_BOOL defined = VARIANT_FALSE;
    HRESULT hr = m_pSet->is_property_defined(CComBSTR(L"creator"), &defined);
    if (FAILED(hr)) return hr;
    if (defined == VARIANT_FALSE) {
        CComVariant user(KrCurrentPlatform().CurrentUser().c_str());
        hr = m_pSet->define_property(CComBSTR(L"creator"), &user);
        if (FAILED(hr)) return hr;
    }
    // Reset so that the answer for "creator" cannot be taken for the answer for "creationdate".
    defined = VARIANT_FALSE;
    hr = m_pSet->is_property_defined(CComBSTR(L"creationdate"), &defined);
    if (FAILED(hr)) return hr;
    if (defined == VARIANT_FALSE) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        CComVariant date;
        // The type is set by hand because the time is written straight into the variant's date
        // member, which does not set vt.
        date.vt = VT_DATE;
        SystemTimeToVariantTime(&now, &date.date);
        hr = m_pSet->define_property(CComBSTR(L"creationdate"), &date);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

CLotinputResultHelper::CLotinputResultHelper(IKrToolLotinputResult* pResult) : m_pResult(pResult) {}

CLotinputResultHelper::~CLotinputResultHelper() = default;

HRESULT CLotinputResultHelper::GetChildParts(std::list<CComPtr<IKrToolLotinputResult>>& lstParts) const {
    return Related(L"part", lstParts);
}

HRESULT CLotinputResultHelper::GetRelatedDrawings(std::list<CComPtr<IKrToolLotinputResult>>& lstDrawings) const {
    return Related(L"drawing", lstDrawings);
}

// Appends to lst the related results whose class fits pszBase, without clearing what the list
// already holds. An error part of the way through leaves the matches found so far in the list.
HRESULT CLotinputResultHelper::Related(const wchar_t* pszBase, std::list<CComPtr<IKrToolLotinputResult>>& lst) const {
    if (!m_pResult) return E_POINTER;
    CComVariant related;
    HRESULT hr = m_pResult->get_related_result(&related);
    if (FAILED(hr)) return hr;
    // An empty variant means there are no related results, which is a success that adds nothing.
    if (related.vt == VT_EMPTY) return S_OK;
    CComPtr<IKrIDispatchArray> pArray;
    hr = pArray.CoCreateInstance(CLSID_KrIDispatchArray);
    if (FAILED(hr)) return hr;
    hr = pArray->create_from(&related);
    if (FAILED(hr)) return hr;
    ULONG count = 0;
    hr = pArray->size(&count);
    if (FAILED(hr)) return hr;
    // "part" stands for the application's part class.
    CComBSTR base(pszBase);
    // The class the model answers for "part" replaces the plain name here, so results are tested
    // against that class. Other bases, such as "drawing", are used as given.
    if (SameText(pszBase, L"part")) {
        const kr::store::Model* model = KrCurrentPlatform().Model();
        if (model == nullptr) return E_UNEXPECTED;
        base = model->OverrideClass(L"part", L"report").c_str();
    }
    for (ULONG i = 0; i < count; ++i) {
        // Declared inside the loop so that each round starts with a null pointer; writing through
        // & into a CComPtr that still holds an object would lose its reference.
        CComPtr<IDispatch> element;
        hr = pArray->get_element(static_cast<LONG>(i), &element);
        if (FAILED(hr)) return hr;
        CComQIPtr<IKrToolLotinputResult> result(element);
        // An element that is no lot-input result ends the whole call instead of being skipped.
        if (!result) return E_NOINTERFACE;
        CComBSTR cls;
        hr = result->get_class_name(&cls);
        if (FAILED(hr)) return hr;
        int is = 0;
        hr = CMetaClassRef::IsDescendentOrSelfClass(base, cls, is);
        if (FAILED(hr)) return hr;
        if (is != 0) lst.push_back(result);
    }
    return S_OK;
}
