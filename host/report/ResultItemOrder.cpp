// The order of the level report's next items (CStaticSortCompareResultItem, CSortComparetResultItem)
// and the platform link of an object (COtlObjectRef::CreateQelLink).
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <ScriptHost.h>
#include <StringAid.h>
#include <VariantAid.h>

#include <FileSystemAid.h>

#include "host/plm/objects/Objects.h"
#include "host/plm/session/PlatformCodes.h"

// hasScript is true only while script holds a function that was initialised successfully; Compare
// relies on it to choose between script and built-in order.
struct CStaticSortCompareResultItem::Impl {
    ScriptEngineHelper script;
    bool hasScript = false;
};

// This forces the instance into being during static initialisation. Other initialisers that call
// Instance earlier still get the same object, because the function makes it on first use.
CStaticSortCompareResultItem* CStaticSortCompareResultItem::m_Instance =
    CStaticSortCompareResultItem::Instance();

CStaticSortCompareResultItem* CStaticSortCompareResultItem::Instance() {
    // Made on first use and kept for the process, as the platform keeps it.
    static CStaticSortCompareResultItem* instance = new CStaticSortCompareResultItem;
    return instance;
}

CStaticSortCompareResultItem::CStaticSortCompareResultItem() : m_pImpl(new Impl) {}

CStaticSortCompareResultItem::~CStaticSortCompareResultItem() { delete m_pImpl; }

// Has to run again whenever the engine or its template changes, or Compare keeps using the former
// script. No template, an unusable name and a missing file all give S_OK without a script, which
// selects the built-in order.
HRESULT CStaticSortCompareResultItem::InitScript() {
    if (m_pImpl->hasScript) m_pImpl->script.Clear();
    m_pImpl->hasScript = false;
    if (!m_pEngine) return E_POINTER;
    CComPtr<IKrMetaReportTemplate> pTemplate;
    HRESULT hr = m_pEngine->get_template(&pTemplate);
    if (FAILED(hr)) return hr;
    if (!pTemplate) return S_OK;
    CComBSTR bstrName;
    hr = pTemplate->get_name(&bstrName);
    if (FAILED(hr)) return hr;
    CString strConfig;
    hr = CSystemPathHelper::GetApplicationConfigPath(L"", strConfig);
    if (FAILED(hr)) return hr;
    // A name that would leave its folder has no script.
    if (!CFilePathHelper::IsFileNameValid(bstrName)) return S_OK;
    const CString strFile = strConfig + L"\\Script\\Report\\" + CString(bstrName) + L"\\SortResultItem.txt";
    if (!CFilePathHelper::FilePathExists(strFile)) return S_OK;
    hr = m_pImpl->script.InitFunc(strFile, L"SortResultItem");
    if (FAILED(hr)) return hr;
    // Set last, so that every earlier return leaves the built-in order in force.
    m_pImpl->hasScript = true;
    return S_OK;
}

namespace {

// bHasObject tells an item without an object from one whose IdentityNo cannot be read: both give
// empty text, but the second still counts as having an object.
CString IdentityOf(IKrCslReportResultItem* pItem, bool& bHasObject) {
    bHasObject = false;
    if (pItem == nullptr) return CString();
    CComPtr<IKrOtlObject> pObject;
    if (FAILED(pItem->get_contained_object(&pObject)) || !pObject) return CString();
    bHasObject = true;
    CComVariant value;
    if (FAILED(COtlObjectRef(pObject).GetPropertyValue(L"IdentityNo", value))) return CString();
    return CVariantHelper::VariantToString(value);
}

}  // namespace

int CStaticSortCompareResultItem::Compare(IKrCslReportResultItem* pFirst, IKrCslReportResultItem* pSecond) {
    if (m_pImpl->hasScript) {
        // The variants borrow the two pointers without AddRef, so they must not be cleared
        // afterwards: VariantClear would release references never taken.
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        // Last argument first, as IDispatch takes them: the script sees (first, second) reversed.
        args[0].vt = VT_DISPATCH;
        args[0].pdispVal = pFirst;
        args[1].vt = VT_DISPATCH;
        args[1].pdispVal = pSecond;
        DISPPARAMS params = {args, nullptr, 2, 0};
        CComVariant result;
        // A failing script makes the two items count as equal instead of stopping the sort.
        if (FAILED(m_pImpl->script.Invoke(L"SortResultItem", &params, &result))) return 0;
        // The sign is taken from the double, since a cast to int would turn a result of 0.5 into
        // 0, that is, into equal.
        const double d = CVariantHelper::VariantToDouble(result);
        return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    bool bFirst = false, bSecond = false;
    const CString a = IdentityOf(pFirst, bFirst), b = IdentityOf(pSecond, bSecond);
    // Items with an object come before items without one, whatever their texts are.
    if (bFirst != bSecond) return bFirst ? -1 : 1;
    return CStringHelper::PinyinCompare(a, b);
}

bool CSortComparetResultItem::operator()(const CAdapt<CComPtr<IKrCslReportResultItem>>& a,
                                         const CAdapt<CComPtr<IKrCslReportResultItem>>& b) const {
    // Strictly less, so equal items give false both ways, as the standard sorting algorithms and
    // ordered containers require.
    return CStaticSortCompareResultItem::Instance()->Compare(a.m_T, b.m_T) < 0;
}

HRESULT COtlObjectRef::CreateQelLink(LPCWSTR pszKind, CString& strLink, int nFlag) const {
    if (!m_pObject) return E_POINTER;
    // The only accepted combination is kind "1" with flag 1.
    if (pszKind == nullptr || CString(pszKind) != L"1" || nFlag != 1) return E_INVALIDARG;
    const kr::store::Id id = KrIdOf(m_pObject);
    if (id == kr::store::kNoId) return KR_E_OBJECT_GONE;
    CComBSTR bstrClass;
    HRESULT hr = GetClassName(bstrClass);
    if (FAILED(hr)) return hr;
    // Class names are plain names of the model; anything else is escaped for the address.
    CString strClass;
    for (const wchar_t* p = bstrClass ? bstrClass.m_str : L""; *p; ++p) {
        const wchar_t c = *p;
        if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
            c == L'-' || c == L'.') {
            strClass += c;
        } else {
            const std::string utf8 = CStringHelper::UnicodeToUTF8(CString(c));
            // Each UTF-8 byte is escaped by itself: a blank becomes %20 and é, the bytes C3 A9,
            // becomes %C3%A9. Reading the bytes as unsigned char keeps those above 0x7F from being
            // sign-extended into longer numbers.
            for (unsigned char u : utf8) {
                CString hex;
                hex.Format(L"%%%02X", static_cast<unsigned>(u));
                strClass += hex;
            }
        }
    }
    // strLink is written only here, so a failure above leaves the caller's text alone. GetString
    // is needed because Format takes variable arguments and expects a plain pointer.
    strLink.Format(L"krclient://object/%u?class=%s", static_cast<unsigned>(id), strClass.GetString());
    return S_OK;
}
