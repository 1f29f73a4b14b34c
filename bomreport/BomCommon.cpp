/*
 * Works out the values of a report's cells: properties of objects and links, quantities multiplied
 * down the structure, totals over equal items, and joined texts of related objects. Init must run
 * first, because it stores the engine and decides whether a script or class and identity make the
 * key of equal items. GetResultValue then chooses the source for a list column, and GetCellValue
 * for a single cell. Items, columns, property descriptions and precisions are remembered between
 * calls. Kept quantities and class names count for the current turn alone, and ForgetQuantities is
 * called before a script runs.
 */
#include "BomCommon.h"

#include <FileSystemAid.h>
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>

#include <cwchar>
#include <cctype>
#include <cwctype>
#include <memory>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"
#include "frame/ResourceHandleSwitch.h"
#include "frame/VARIANTArrayAutoClean.h"
#include "resource.h"

namespace {


// The two macros differ in the first argument to Print and in the wording. They only log, so the
// code after them still has to return hr.
#define BOM_FAIL(op, step, hr) g_log.Print(1, L"---- CBomCommon::%s failed at %s<0x%x>\n", op, step, hr)
#define BOM_DIAG(op, step, hr) g_log.Print(2, L"---- CBomCommon::%s at %s<hr=0x%x>.\n", op, step, hr)

bool IsEmptyText(BSTR text) { return text == nullptr || text[0] == L'\0'; }

// Whether SetDoubleValByProperty can change a value of this type: other values stay as they are,
// so the property is not asked for them.
bool TakesPropertyForm(VARTYPE vt) { return vt == VT_R4 || vt == VT_R8 || vt == VT_DATE; }

// Writes a date the way COleDateTime::Format does for the usual codes (%Y %m %d %H %M %S %y %I %p
// %j %%); other codes stay as they are.
bool FormatDate(DATE date, const CString& format, CString& text) {
    SYSTEMTIME st = {};
    // A date that cannot be converted leaves text alone; SetDoubleValByProperty then keeps the
    // value as it was.
    if (!VariantTimeToSystemTime(date, &st)) return false;
    std::wstring out;
    const wchar_t* f = format.GetString();
    wchar_t buffer[16];
    for (size_t i = 0; f[i] != 0; ++i) {
        // A percent sign at the very end has no code after it and is copied like an ordinary
        // character.
        if (f[i] != L'%' || f[i + 1] == 0) {
            out += f[i];
            continue;
        }
        wchar_t c = f[++i];
        // The # modifier is skipped, so %#d gives the same text as %d.
        if (c == L'#' && f[i + 1] != 0) c = f[++i];
        switch (c) {
            case L'Y': swprintf(buffer, 16, L"%04d", st.wYear); break;
            case L'y': swprintf(buffer, 16, L"%02d", st.wYear % 100); break;
            case L'm': swprintf(buffer, 16, L"%02d", st.wMonth); break;
            case L'd': swprintf(buffer, 16, L"%02d", st.wDay); break;
            case L'H': swprintf(buffer, 16, L"%02d", st.wHour); break;
            // Hours 0 and 12 both give 12, and hour 13 gives 01.
            case L'I': swprintf(buffer, 16, L"%02d", st.wHour % 12 == 0 ? 12 : st.wHour % 12); break;
            case L'M': swprintf(buffer, 16, L"%02d", st.wMinute); break;
            case L'S': swprintf(buffer, 16, L"%02d", st.wSecond); break;
            case L'p': swprintf(buffer, 16, L"%ls", st.wHour < 12 ? L"AM" : L"PM"); break;
            case L'%': swprintf(buffer, 16, L"%%"); break;
            // An unknown code goes back with its percent sign, so %Q stays %Q.
            default: swprintf(buffer, 16, L"%%%lc", c); break;
        }
        out += buffer;
    }
    text = out.c_str();
    return true;
}

// VT_BOOL counts as a number here; VT_DATE and VT_BSTR do not, and ToQuantity handles text on its
// own.
bool IsNumber(const VARIANT& v) {
    switch (v.vt) {
        case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8:
        case VT_INT: case VT_UINT: case VT_R4: case VT_R8: case VT_CY: case VT_DECIMAL: case VT_BOOL:
            return true;
        default:
            return false;
    }
}

// A quantity read from a link: numbers stand; a text that reads as a number becomes that number;
// anything else (a text such as "two", a date, an object) is no quantity.
bool ToQuantity(CComVariant& factor) {
    if (factor.vt == VT_EMPTY) return false;
    if (IsNumber(factor)) return true;
    if (factor.vt != VT_BSTR) return false;
    CComVariant number;
    // The text "12" turns into the VT_R8 value 12 and replaces the text. If the conversion fails,
    // factor still holds what was read, which ReadQuantity prints in its log line.
    if (FAILED(VariantChangeType(&number, &factor, 0, VT_R8))) return false;
    factor = number;
    return true;
}

}  // namespace

// Looks a key up by linear probing: from the start slot it moves on by one and wraps with a mask,
// which requires a power of two as the table size. The search ends at the first empty slot, so at
// least one slot must stay empty, and emptying a single slot would cut off the keys placed behind
// it.
SameResultMap::value_type* SameResultMap::Find(std::wstring_view text, size_t nHash) {
    // Before the first Add there are no slots, and the mask below would be meaningless.
    if (m_slots.empty()) return nullptr;
    const uint32_t nLow = static_cast<uint32_t>(nHash);
    for (size_t i = Start(nHash);; i = (i + 1) & (m_slots.size() - 1)) {
        const Slot& slot = m_slots[i];
        if (slot.pEntry == nullptr) return nullptr;
        // The low 32 bits of the hash are compared first, so the text is read just for a likely
        // match. Key pointer and length sit in the slot, which spares a visit to the entry.
        if (slot.nHash == nLow && std::wstring_view(slot.pszKey, static_cast<size_t>(slot.nLength)) == text)
            return slot.pEntry;
    }
}

// Expects a key that is not in the table yet and a table with a free slot. Add makes sure of the
// first with Find and calls Grow for the second.
void SameResultMap::Place(value_type* pEntry, size_t nHash) {
    size_t i = Start(nHash);
    while (m_slots[i].pEntry != nullptr) i = (i + 1) & (m_slots.size() - 1);
    Slot& slot = m_slots[i];
    slot.nHash = static_cast<uint32_t>(nHash);
    slot.nLength = pEntry->first.GetLength();
    // Points into the entry's own CString, so entries must not move and their keys must not change
    // while the slots refer to them.
    slot.pszKey = pEntry->first.GetString();
    slot.pEntry = pEntry;
}

// Makes room for n entries. A slot's position depends on the table size, so after a resize the
// entries are placed again from the start; the entries themselves stay where they are.
void SameResultMap::Grow(size_t n) {
    if (CFlatTableShape::Fits(n, m_slots.size())) return;
    std::vector<Slot> slots(m_shape.Resize(n));
    m_slots.swap(slots);
    for (value_type& entry : m_entries) Place(&entry, MergeKeyHash()(entry.first));
}

template <class Key>
ResultItemList& SameResultMap::Add(Key&& key) {
    const size_t nHash = MergeKeyHash()(key);
    // A known key returns its list straight away, and the key passed in is not moved from.
    if (value_type* pKnown = Find(View(key), nHash)) return pKnown->second;
    // Grow comes before the new entry is appended, because it places whatever m_entries holds.
    // Appended earlier, the entry would be placed by Grow and again by the Place call below.
    Grow(m_entries.size() + 1);
    // Builds the pair in place with an empty list, so a CString passed as an rvalue is moved and
    // not copied.
    m_entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<Key>(key)),
                           std::forward_as_tuple());
    Place(&m_entries.back(), nHash);
    return m_entries.back().second;
}

// As with a standard map, asking for an unknown key adds it with an empty list. To look without
// adding, use find.
ResultItemList& SameResultMap::operator[](const CString& key) { return Add(key); }

ResultItemList& SameResultMap::operator[](CString&& key) { return Add(std::move(key)); }

// Compares as strictly less, as a sorted container needs. Two names for which PinyinCompare gives
// 0 count as the same key there.
bool PinyinLess::operator()(const CString& a, const CString& b) const {
    return CStringHelper::PinyinCompare(a.GetString(), b.GetString()) < 0;
}

CBomCommon::CBomCommon()
    : m_bSameResultScript(FALSE),
      m_bstrSimpleTotal(L"*SimpleTotalNumber"),
      m_bstrAssemblyQuantity(L"AssemblyQuantity") {
    // Lives to the end of the constructor and so spans the three LoadString calls; it has to stay
    // ahead of them.
    CResourceHandleSwitch resourceSwitch;
    // A text that cannot be loaded stays empty. GetCellValue and GetColumnInfo test for that
    // before comparing, so a missing text matches no column.
    m_strProduceNumber.LoadString(IDS_BOM_PRODUCE_NUMBER);
    m_strTotalNotAdded.LoadString(IDS_BOM_TOTAL_NOT_ADDED);
    m_strSingleSetTotal.LoadString(IDS_BOM_SINGLE_SET_TOTAL);
}

CBomCommon::~CBomCommon() {
    m_pReportEngine.Release();
    // The script engine was set up only if Init found a script, and the flag records that.
    if (m_bSameResultScript) m_SehResultSame.Clear();
}

// Stores the engine and looks for SameResultMerge.txt in a folder named after the template's
// title, below script\Report in the configuration folder. If the file exists, its script makes the
// keys of equal items from then on. A missing file is normal and gives S_OK.
HRESULT CBomCommon::Init(IKrCslReportEngine* pEngine) {
    m_pReportEngine = pEngine;
    CString strFile;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strFile);
    if (FAILED(hr)) {
        BOM_DIAG(L"Init", L"CSystemPathHelper::GetApplicationConfigPath", hr);
        return hr;
    }
    strFile += L"\\script\\Report\\";
    CComPtr<IKrMetaReportTemplate> pMetaReport;
    hr = m_pReportEngine->get_template(&pMetaReport);
    if (FAILED(hr) || !pMetaReport) {
        // A success code without a template becomes E_POINTER, so the caller does not take it for
        // success.
        if (SUCCEEDED(hr)) hr = E_POINTER;
        BOM_DIAG(L"Init", L"m_pReportEngine->get_template", hr);
        return hr;
    }
    CComBSTR bstrName;
    hr = pMetaReport->get_name(&bstrName);
    if (FAILED(hr)) {
        BOM_DIAG(L"Init", L"pMetaReport->get_name", hr);
        return hr;
    }
    CString strTitle, strExt;
    // A null name is passed on as empty text, since SplitFileName is given a plain character
    // pointer.
    CFilePathHelper::SplitFileName(bstrName.m_str ? bstrName.m_str : L"", strTitle, strExt);
    strFile += strTitle;
    strFile += L"\\SameResultMerge.txt";
    if (CFilePathHelper::FilePathExists(strFile)) {
        hr = m_SehResultSame.InitFunc(strFile, L"SameResultMerge");
        if (FAILED(hr)) {
            BOM_DIAG(L"Init", L"m_SehResultSame.InitFunc", hr);
            return hr;
        }
        // Set after InitFunc has succeeded, because the destructor clears the script engine
        // whenever this flag is on.
        m_bSameResultScript = TRUE;
    }
    return S_OK;
}

// Makes the text by which items count as equal: the script's result if there is a script,
// otherwise class and identity as put together by KeyText.
HRESULT CBomCommon::CreateResultItemKeyVal(IKrCslReportResultItem* pItem, CString& strKey) {
    if (m_bSameResultScript) {
        CComPtr<IDispatch> pDisp;
        HRESULT hr = pItem->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
        if (FAILED(hr)) {
            BOM_DIAG(L"CreateResultItemKeyVal", L"_pItem->QueryInterface", hr);
            return hr;
        }
        VARIANT* pArgs = new VARIANT[1];
        // Initialised before the guard takes the array, so that a return further down does not
        // hand over an undefined VARIANT.
        VariantInit(&pArgs[0]);
        CVARIANTArrayAutoClean argsGuard(&pArgs, 1);
        pArgs[0].vt = VT_DISPATCH;
        // Detach moves the reference into the argument. Without it, both pDisp and the argument
        // would release the same one.
        pArgs[0].pdispVal = pDisp.Detach();
        DISPPARAMS params = {pArgs, nullptr, 1, 0};
        CComVariant result;
        ForgetQuantities();  // the script may change what they were worked out from
        hr = m_SehResultSame.Invoke(L"SameResultMerge", &params, &result);
        if (FAILED(hr)) {
            BOM_DIAG(L"CreateResultItemKeyVal", L"m_SehResultSame.Invoke", hr);
            return hr;
        }
        strKey = CVariantHelper::VariantToString(result);
        return S_OK;
    }
    CKnownKey* pKnown = nullptr;
    HRESULT hr = FindItemKey(pItem, pKnown);
    if (SUCCEEDED(hr)) {
        // The key may point into this buffer, so the buffer has to live until SetString has copied
        // the characters.
        CKeyText text;
        const std::wstring_view key = KeyText(*pKnown, text);
        strKey.SetString(key.data(), static_cast<int>(key.size()));
    }
    return hr;
}

// Finds the kept entry of an item or adds one. It tries the two latest entries, then the next one
// in order if the caller walks in order, then the index by address. Entries are allocated in
// blocks that adding more does not move, so callers may hold a reference to one while others are
// added.
CBomCommon::CKnownItem& CBomCommon::ItemEntry(IKrCslReportResultItem* pItem, bool bInOrder) {
    // With two recent entries, switching back and forth between two items still needs no index
    // lookup. A hit here returns early and leaves m_nInOrderNext as it was.
    for (CKnownItem* pRecent : m_pRecentItem)
        if (pRecent != nullptr && pRecent->pItem.p == pItem) return *pRecent;
    CKnownItem* pOne = nullptr;
    const uint64_t nKey = reinterpret_cast<uintptr_t>(pItem);
    // After entry 4 was asked for in order, entry 5 is tried first; a wrong guess falls through to
    // the index.
    if (bInOrder && m_nInOrderNext < m_nItems && EntryAt(m_nInOrderNext).pItem.p == pItem) {
        pOne = &EntryAt(m_nInOrderNext);
    } else if (CKnownItem** ppKnown = m_itemIndex.Find(nKey)) {
        pOne = *ppKnown;
    } else {
        // A count that is a multiple of kItemBlock means that there is no block yet or the last
        // one is full.
        if (m_nItems % kItemBlock == 0) m_vecItemBlock.emplace_back(new CKnownItem[kItemBlock]);
        pOne = &EntryAt(m_nItems);
        pOne->nIndex = static_cast<uint32_t>(m_nItems);
        ++m_nItems;
        // The entry holds a reference to the item. This keeps the address, which is the index key,
        // from being used again by another item.
        pOne->pItem = pItem;
        m_itemIndex.Add(nKey, pOne);
    }
    // The next guess is the entry behind this one. size_t{1} makes the sum in size_t and not in 32
    // bits.
    if (bInOrder) m_nInOrderNext = pOne->nIndex + size_t{1};
    CKnownItem& one = *pOne;
    m_pRecentItem[1] = m_pRecentItem[0];
    m_pRecentItem[0] = &one;
    return one;
}

// Works out an item's key once and returns the kept one on later calls. pKnown is set on success
// only, and after a failure bKey is still false, so the next call tries again.
HRESULT CBomCommon::FindItemKey(IKrCslReportResultItem* pItem, CKnownKey*& pKnown) {
    CKnownItem& one = ItemEntry(pItem, true);
    if (one.bKey) {
        pKnown = &one;
        return S_OK;
    }
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = pItem->get_contained_object(&pObject);
    if (FAILED(hr)) {
        BOM_DIAG(L"CreateResultItemKeyVal", L"_pItem1->get_contained_object", hr);
        return hr;
    }
    COtlObjectRef ObjRef(pObject);
    CComBSTR bstrClass;
    hr = ObjRef.GetClassName(bstrClass);
    if (FAILED(hr)) {
        BOM_DIAG(L"CreateResultItemKeyVal", L"ObjRef.GetClassName", hr);
        return hr;
    }
    ULONG nId = 0;
    hr = ObjRef.GetID(nId);
    if (FAILED(hr)) {
        BOM_DIAG(L"CreateResultItemKeyVal", L"ObjRef.GetID", hr);
        return hr;
    }
    // The key's class as it stands in the key text: up to a first 0 of the name.
    const wchar_t* pszClass = bstrClass.m_str ? bstrClass.m_str : L"";
    const std::wstring_view text(pszClass, wcslen(pszClass));
    // Codes count from 1 in the order in which the classes were first met, so the third distinct
    // class gets 3. Names must not be removed from m_lstKeyClass, or the codes would shift.
    uint64_t nClassCode = 1;
    auto known = m_lstKeyClass.begin();
    for (; known != m_lstKeyClass.end() && *known != text; ++known) ++nClassCode;
    // known stands at the end here, so the new name goes in last and its place agrees with
    // nClassCode. pKeyClass points at the list element, which therefore has to stay where it is.
    if (known == m_lstKeyClass.end()) known = m_lstKeyClass.emplace(known, text);
    one.pKeyClass = &*known;
    // The class code fills the upper 32 bits and the identity the lower 32: class 2 with identity
    // 5 gives 8589934597. Two items have the same code exactly when both parts agree, so groups
    // can be found without comparing texts.
    one.nKeyCode = nClassCode << 32 | nId;
    KeepObjectClass(&one, pObject, bstrClass);  // the row's values ask for it again
    // Set after the class and code are in place, since FindItemKey trusts them once this is true.
    one.bKey = true;
    pKnown = &one;
    return S_OK;
}

// The returned view points into text, either its fixed buffer or strLong. It is valid only while
// text lives and is not used for another key.
std::wstring_view CBomCommon::KeyText(const CKnownItem& one, CKeyText& text) {
    // "Part_123": the class and the identity as a signed number, put together in one piece (on
    // the stack for the usual class names): a large list asks it for every item.
    wchar_t szId[16];
    // The digits are written from the end backwards. The longest case, a minus sign and ten
    // digits, takes 11 of the 16 places.
    wchar_t* pszId = szId + 15;
    // Takes the identity back out of the lower 32 bits and reads it as signed, so 4294967295
    // becomes -1 and the key ends in "_-1".
    const int nSigned = static_cast<int>(static_cast<ULONG>(one.nKeyCode));
    // Subtracting from 0u gives the right size even for the lowest int, for which a signed
    // negation would overflow.
    unsigned nDigits = nSigned < 0 ? 0u - static_cast<unsigned>(nSigned) : static_cast<unsigned>(nSigned);
    do {
        *--pszId = static_cast<wchar_t>(L'0' + nDigits % 10);
        nDigits /= 10;
    } while (nDigits != 0);
    if (nSigned < 0) *--pszId = L'-';
    const std::wstring_view id(pszId, static_cast<size_t>(szId + 15 - pszId));
    const std::wstring& strClass = *one.pKeyClass;
    // The 1 is for the underscore. No terminating 0 is written, so the text must be used through
    // the view and its length.
    if (strClass.size() + 1 + id.size() <= std::size(text.sz)) {
        wmemcpy(text.sz, strClass.data(), strClass.size());
        text.sz[strClass.size()] = L'_';
        wmemcpy(text.sz + strClass.size() + 1, id.data(), id.size());
        return std::wstring_view(text.sz, strClass.size() + 1 + id.size());
    }
    text.strLong = strClass;
    text.strLong += L'_';
    text.strLong += id;
    return text.strLong;
}

// Walks the engine's result set in its order. onCount runs once before the items, and not at all
// for an empty set. A failure from onItem ends the walk and is returned; other codes from it,
// S_FALSE too, let the walk go on.
template <class OnCount, class OnItem>
HRESULT CBomCommon::ForEachResultItem(const wchar_t* op, OnCount&& onCount, OnItem&& onItem) {
    CComPtr<IKrCslReportResultSet> pResultSet;
    HRESULT hr = m_pReportEngine->get_result_set(&pResultSet);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"m_pReportEngine->get_result_set", hr);
        return hr;
    }
    LONG nCount = 0;
    hr = pResultSet->get_result_item_count(&nCount);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"pResultSet->get_result_item_count", hr);
        return hr;
    }
    if (nCount > 0) onCount(static_cast<size_t>(nCount));
    for (LONG i = 0; i < nCount; ++i) {
        // This reference is released at the end of the round, so a callback that keeps the item
        // has to take its own.
        CComPtr<IKrCslReportResultItem> pOne;
        hr = pResultSet->get_result_item(i, &pOne);
        if (FAILED(hr)) {
            BOM_DIAG(op, L"pResultSet->get_result_item", hr);
            return hr;
        }
        hr = onItem(pOne);
        if (FAILED(hr)) {
            BOM_DIAG(op, L"CreateResultItemKeyVal", hr);
            return hr;
        }
    }
    return S_OK;
}

HRESULT CBomCommon::FindSameResult(const wchar_t* op, IKrCslReportResultItem* pItem,
                                   const ResultItemList*& pList) {
    // The keys the script makes: a map of their texts, built once over the result set.
    pList = nullptr;
    HRESULT hr = S_OK;
    // An empty map is taken as not built yet, so with an empty result set the short walk is
    // repeated on each call.
    if (m_mapSameResult.empty()) {
        hr = ForEachResultItem(
            op, [](size_t) {},
            [this](IKrCslReportResultItem* pOne) {
                CString strKey;
                HRESULT hrKey = CreateResultItemKeyVal(pOne, strKey);
                if (SUCCEEDED(hrKey))
                    m_mapSameResult[strKey].push_back(CAdapt<CComPtr<IKrCslReportResultItem>>(pOne));
                return hrKey;
            });
        if (FAILED(hr)) return hr;
    }
    // The script runs once more for the item asked about. Its text has to come out the same as
    // during the walk for the item to find its group.
    CString strKey;
    hr = CreateResultItemKeyVal(pItem, strKey);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"CreateResultItemKeyVal", hr);
        return hr;
    }
    // An item whose key is not in the map (one from elsewhere) gets no list.
    auto found = m_mapSameResult.find(strKey);
    // The list stays in the map; pList merely points at it and must not be used after the map has
    // changed.
    if (found != m_mapSameResult.end()) pList = &found->second;
    return S_OK;
}

// Groups the items with equal keys in three steps: count the members of each group, turn the
// counts into start positions, then file the items. Each group thus becomes one unbroken run in
// m_vecSameItem, in the order of the result set.
HRESULT CBomCommon::BuildSameGroups(const wchar_t* op) {
    std::vector<CKnownItem*> vecEntered;  // in the order of the result set
    HRESULT hr = ForEachResultItem(
        op,
        [&](size_t nCount) {
            m_itemIndex.Reserve(m_nItems + nCount);  // an entry per item
            vecEntered.reserve(nCount);
        },
        [&](IKrCslReportResultItem* pOne) {
            CKnownKey* pKnown = nullptr;
            HRESULT hrKey = FindItemKey(pOne, pKnown);
            if (FAILED(hrKey)) return hrKey;
            // Groups are numbered in the order in which their keys first appear.
            uint32_t nSame = 0;
            if (const uint32_t* pSame = m_sameIndex.Find(pKnown->nKeyCode)) {
                nSame = *pSame;
            } else {
                nSame = static_cast<uint32_t>(m_vecSame.size());
                m_sameIndex.Add(pKnown->nKeyCode, nSame);
                m_vecSame.emplace_back();
            }
            ++m_vecSame[nSame].nCount;
            // With the group number in the entry, FindSameGroup needs no lookup for items of the
            // result set.
            pKnown->nSame = nSame;
            vecEntered.push_back(pKnown);
            return S_OK;
        });
    // The items entered before a failure stay the groups of the run, as they are.
    uint32_t nFirst = 0;
    // Turns the counts into start positions and sets them back to 0 for filling. The keys A, B, A
    // give counts 2 and 1, so A starts at 0 and B at 2.
    for (CSameGroup& group : m_vecSame) {
        group.nFirst = nFirst;
        nFirst += group.nCount;
        group.nCount = 0;
    }
    m_vecSameItem.resize(vecEntered.size());
    for (CKnownItem* pKnown : vecEntered) {
        CSameGroup& group = m_vecSame[pKnown->nSame];
        // nCount serves as the next free place and ends at the full count again. In the example
        // the three items go to places 0, 2 and 1.
        m_vecSameItem[group.nFirst + group.nCount++] = pKnown;
    }
    // Built once a walk is whole, an empty result set too; after a failure, again next time
    // unless items were entered.
    m_bSameBuilt = SUCCEEDED(hr) || !vecEntered.empty();
    return hr;
}

// The entry must already have its key from FindItemKey. If no item of the result set shares that
// key, pGroup stays null and the result is S_OK, so callers have to test the pointer.
HRESULT CBomCommon::FindSameGroup(const wchar_t* op, CKnownItem& known, const CSameGroup*& pGroup) {
    pGroup = nullptr;
    if (!m_bSameBuilt) {
        HRESULT hr = BuildSameGroups(op);
        if (FAILED(hr)) return hr;
    }
    // An item from elsewhere finds the group of its key, if an item of the result set has it.
    if (known.nSame == kNoSame) {
        // A group found here is noted in the entry; a miss is not, so the lookup is repeated the
        // next time.
        const uint32_t* pSame = m_sameIndex.Find(known.nKeyCode);
        if (pSame == nullptr) return S_OK;
        known.nSame = *pSame;
    }
    pGroup = &m_vecSame[known.nSame];
    return S_OK;
}

// Appends to lst without emptying it first. If the item belongs to the result set, it is itself
// among the results.
HRESULT CBomCommon::GetSameResult(IKrCslReportResultItem* pItem, ResultItemList& lst) {
    const wchar_t* op = L"GetSameResult";
    if (m_bSameResultScript) {
        const ResultItemList* pList = nullptr;
        HRESULT hr = FindSameResult(op, pItem, pList);
        if (FAILED(hr)) return hr;
        if (pList != nullptr)
            for (auto& one : *pList) lst.push_back(one);
        return S_OK;
    }
    // Building first enters the items in result set order, which the in-order guess of ItemEntry
    // follows. Asking for this item's key first could put its entry ahead of the others.
    if (!m_bSameBuilt) {
        HRESULT hr = BuildSameGroups(op);
        if (FAILED(hr)) return hr;
    }
    CKnownKey* pKnown = nullptr;
    HRESULT hr = FindItemKey(pItem, pKnown);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"CreateResultItemKeyVal", hr);
        return hr;
    }
    const CSameGroup* pGroup = nullptr;
    hr = FindSameGroup(op, *pKnown, pGroup);
    if (FAILED(hr)) return hr;
    if (pGroup != nullptr)
        for (uint32_t i = 0; i < pGroup->nCount; ++i)
            lst.push_back(CAdapt<CComPtr<IKrCslReportResultItem>>(m_vecSameItem[pGroup->nFirst + i]->pItem));
    return S_OK;
}

// The flag is 0 whenever it could not be read, whether the template has no options or a call
// failed.
HRESULT CBomCommon::GetSameResultMergeFlag(IKrMetaReportTemplate* pTemplate, VARIANT_BOOL* pMerge) {
    *pMerge = 0;
    CComPtr<IKrMetaReportOption> pReportOption;
    HRESULT hr = pTemplate->get_option(&pReportOption);
    if (FAILED(hr)) {
        BOM_DIAG(L"GetSameResultMergeFlag", L"pReportTemp->get_option", hr);
        return hr;
    }
    if (!pReportOption) return S_OK;  // a template without options merges nothing
    hr = pReportOption->get_merge_flag(pMerge);
    if (FAILED(hr)) {
        *pMerge = 0;
        BOM_DIAG(L"GetSameResultMergeFlag", L"pReportOption->get_merge_flag", hr);
        return hr;
    }
    return S_OK;
}

// --- Single values -----------------------------------------------------------------------------

HRESULT CBomCommon::SetDoubleValByProperty(CComVariant& value, IKrMetaProperty* pProperty) {
    // S_FALSE tells that there was no property to go by; the value is unchanged.
    if (pProperty == nullptr) return S_FALSE;
    if (value.vt == VT_R4 || value.vt == VT_R8) {
        LONG nType = 0;
        HRESULT hr = pProperty->get_type(&nType);
        if (FAILED(hr)) {
            BOM_FAIL(L"SetDoubleValByProperty", L"pMetaProperty->get_type", hr);
            return hr;
        }
        // Reals are rounded for property types 4 and 5 and keep their decimals for other types.
        if (nType != 4 && nType != 5) return S_OK;
        CComPtr<IKrMetaNumberDescriptor> pNumber;
        hr = pProperty->get_number_descriptor(&pNumber);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CBomCommon::SetDoubleValByProperty failed at pMetaProperty->get_number_descripto<0x%x>\n",
                        hr);
            return hr;
        }
        if (!pNumber) return S_OK;
        SHORT nPrecision = 0;
        hr = pNumber->get_precision(&nPrecision);
        if (FAILED(hr)) {
            BOM_FAIL(L"SetDoubleValByProperty", L"pNumberDescriptor->get_precision", hr);
            return hr;
        }
        if (nPrecision < 0) return S_OK;  // no fixed-point form for a negative count of decimals
        const double d = value.vt == VT_R4 ? static_cast<double>(value.fltVal) : value.dblVal;
        CString strFormat, strText;
        // A precision of 2 builds the format "%8.2f". The value 1.23456 becomes "    1.23", and
        // wcstod skips the blanks and reads 1.23.
        strFormat.Format(L"%%8.%df", static_cast<int>(nPrecision));
        strText.Format(strFormat.GetString(), d);
        // The result is a double, so a VT_R4 value comes out as VT_R8.
        value = wcstod(strText.GetString(), nullptr);
        return S_OK;
    }
    if (value.vt == VT_DATE) {
        LONG nType = 0;
        HRESULT hr = pProperty->get_type(&nType);
        if (FAILED(hr)) {
            BOM_FAIL(L"SetDoubleValByProperty", L"pMetaProperty->get_type", hr);
            return hr;
        }
        // Dates take a format for property types 7 and 8 and stay as they are for other types.
        if (nType != 7 && nType != 8) return S_OK;
        CComPtr<IKrMetaDateDescriptor> pDate;
        hr = pProperty->get_date_descriptor(&pDate);
        if (FAILED(hr)) {
            BOM_FAIL(L"SetDoubleValByProperty", L"pMetaProperty->get_date_descriptor", hr);
            return hr;
        }
        if (!pDate) return S_OK;
        CComBSTR bstrFormat;
        hr = pDate->get_date_format(&bstrFormat);
        if (FAILED(hr)) {
            BOM_FAIL(L"SetDoubleValByProperty", L"pDateDescriptor->get_date_format", hr);
            return hr;
        }
        // Without a format there is nothing to cut the date down to.
        if (bstrFormat.Length() == 0) return S_OK;
        CString strText;
        if (!FormatDate(value.date, CString(bstrFormat.m_str), strText)) return S_OK;
        // The date takes its formatted form only when that form reads back as a date; otherwise it
        // keeps its value.
        CComVariant formatted;
        // The value changes to what the format shows. With %Y-%m-%d, a date of 13:30 in the
        // afternoon loses its time of day if the text reads back as a date.
        if (SUCCEEDED(CVariantHelper::StringToVariant(strText, VT_DATE, formatted)) && formatted.vt == VT_DATE)
            value = formatted;
        return S_OK;
    }
    return S_OK;
}

// Finds the description of a property by link flag, class and property name: first the caller's
// hint, then the list of known ones, then the metamodel. The result and the hints are pointers
// into m_lstPropertyMeta, so its entries must neither move nor be removed while columns hold
// hints.
HRESULT CBomCommon::FindPropertyMeta(const wchar_t* pszOp, bool bLink, BSTR bstrClass, BSTR bstrProperty,
                                     const CPropertyMeta*& pMeta, const CPropertyMeta** ppHint) {
    const wchar_t* pszClass = bstrClass ? bstrClass : L"";
    const wchar_t* pszProperty = bstrProperty ? bstrProperty : L"";
    // Null names were turned into empty texts above, so wcscmp gets valid pointers. The comparison
    // is exact, including upper and lower case.
    auto same = [&](const CPropertyMeta& one) {
        return one.bLink == bLink && wcscmp(one.strClass.GetString(), pszClass) == 0 &&
               wcscmp(one.strProperty.GetString(), pszProperty) == 0;
    };
    if (ppHint != nullptr && *ppHint != nullptr && same(**ppHint)) {
        pMeta = *ppHint;
        return S_OK;
    }
    for (const CPropertyMeta& one : m_lstPropertyMeta) {
        if (same(one)) {
            pMeta = &one;
            // The hint now points at this entry, so the next row of the same column and class is
            // settled by the first test.
            if (ppHint != nullptr) *ppHint = pMeta;
            return S_OK;
        }
    }
    CMetaLinkRef MetaLinkRef;
    CMetaClassRef MetaClassRef;
    HRESULT hr = bLink ? MetaLinkRef.Create(bstrClass) : MetaClassRef.Create(bstrClass);
    if (FAILED(hr)) {
        BOM_FAIL(pszOp, bLink ? L"MetaLinkRef.Create" : L"MetaClassRef.Create", hr);
        return hr;
    }
    // Binds to one of the two objects above without copying it, so the lines below serve classes
    // and link classes alike.
    CMetaClassRef& meta = bLink ? MetaLinkRef : MetaClassRef;
    CPropertyMeta one;
    one.bLink = bLink;
    one.strClass = pszClass;
    one.strProperty = pszProperty;
    hr = meta.GetProperty(bstrProperty, one.prop);
    if (FAILED(hr)) {
        BOM_FAIL(pszOp, L"MetaClassRef.GetProperty", hr);
        return hr;
    }
    // A property that comes back null is entered in the list as well. ResolveValue leaves its
    // value as read, and the metamodel is not asked again.
    if (!one.prop.IsNull()) {
        hr = one.prop.IsRefProperty(one.bRef);
        if (FAILED(hr)) {
            BOM_FAIL(pszOp, L"MetaPropRef.IsRefProperty", hr);
            return hr;
        }
    }
    // Reached after success only; a failed lookup returned earlier and will be tried again.
    m_lstPropertyMeta.push_back(one);
    pMeta = &m_lstPropertyMeta.back();
    if (ppHint != nullptr) *ppHint = pMeta;
    return S_OK;
}

namespace {

// Refers to the property and does not copy it, so it must not outlive the list entry it was made
// from.
struct CPropertyMetaView {
    const CMetaPropertyRef& prop;
    BOOL bRef;
};

// The steps of GetObjValue and GetLinkValue after the property was read.
HRESULT ResolveValue(const wchar_t* pszOp, const CPropertyMetaView& meta, CComVariant& value) {
    if (meta.prop.IsNull()) return S_OK;
    HRESULT hr = S_OK;
    // A reference property may deliver a lookup object in place of a plain value. The lookup is
    // replaced by the value it stands for; an object of another kind goes on unchanged.
    if (meta.bRef && value.vt != VT_EMPTY) {
        CComPtr<IKrOtlLookup> pLookup;
        if ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal != nullptr)
            value.punkVal->QueryInterface(__uuidof(IKrOtlLookup), reinterpret_cast<void**>(&pLookup));
        if (pLookup) {
            // pLookup holds its own reference, so clearing the value does not destroy the lookup
            // that is used next.
            value.Clear();
            COtlLookupRef ref(pLookup);
            hr = ref.ToVariant(value);
            if (FAILED(hr)) {
                BOM_FAIL(pszOp, L"ref.ToVariant", hr);
                return hr;
            }
        }
    }
    // Tested after the lookup step, because only then is it known whether the final value is a
    // real or a date.
    if (!TakesPropertyForm(value.vt)) return S_OK;
    hr = CBomCommon::SetDoubleValByProperty(value, meta.prop.GetMetaProperty());
    if (FAILED(hr)) {
        BOM_FAIL(pszOp, L"SetDoubleValByProperty", hr);
        return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT CBomCommon::GetObjValue(IKrOtlObject* pObject, BSTR bstrProperty, CComVariant& value) {
    return GetObjValueHinted(pObject, bstrProperty, value, nullptr);
}

// Reads the property, then finds its description by the object's class to resolve and round the
// value. The class comes from pEntry if it is known for this turn; without an entry the object is
// asked.
HRESULT CBomCommon::GetObjValueHinted(IKrOtlObject* pObject, BSTR bstrProperty, CComVariant& value,
                                      const CPropertyMeta** ppHint, CKnownItem* pEntry) {
    if (IsEmptyText(bstrProperty)) return S_FALSE;
    COtlObjectRef ObjRef(pObject);
    HRESULT hr = ObjRef.GetPropertyValue(bstrProperty, value);
    // An object without the property, or one that no longer exists, is no error: the cell simply
    // gets no value.
    if (hr == E_PLM_NO_PROPERTY || hr == E_PLM_OBJECT_GONE) return S_OK;
    if (FAILED(hr)) {
        BOM_FAIL(L"GetObjValue", L"ObjRef.GetPropertyValue", hr);
        return hr;
    }
    // Borrowed text: it belongs to the shared class names or to bstrClass below and must not be
    // freed here.
    BSTR bstrKnown = KnownObjectClass(pEntry, pObject);
    CComBSTR bstrClass;
    if (bstrKnown == nullptr) {
        hr = ObjRef.GetClassName(bstrClass);
        if (FAILED(hr)) {
            BOM_FAIL(L"GetObjValue", L"ObjRef.GetClassName", hr);
            return hr;
        }
        KeepObjectClass(pEntry, pObject, bstrClass);
        bstrKnown = bstrClass;
    }
    const CPropertyMeta* pMeta = nullptr;
    hr = FindPropertyMeta(L"GetObjValue", false, bstrKnown, bstrProperty, pMeta, ppHint);
    if (FAILED(hr)) return hr;
    return ResolveValue(L"GetObjValue", {pMeta->prop, pMeta->bRef}, value);
}

HRESULT CBomCommon::GetLinkValue(IKrOtlLink* pLink, CComBSTR& bstrProperty, CComVariant& value) {
    return GetLinkValueHinted(pLink, bstrProperty, value, nullptr);
}

// The counterpart of GetObjValueHinted for links. It also keeps the AssemblyQuantity it has
// resolved, so a quantity column and the totals need not both read it from the link.
HRESULT CBomCommon::GetLinkValueHinted(IKrOtlLink* pLink, CComBSTR& bstrProperty, CComVariant& value,
                                       const CPropertyMeta** ppHint, CKnownItem* pEntry) {
    if (IsEmptyText(bstrProperty)) return S_FALSE;
    // A kept quantity was resolved and rounded before it was stored, so it is returned without
    // those steps.
    if (const VARIANT* pKnown = KnownLinkQuantity(pEntry, pLink, bstrProperty)) return value.Copy(pKnown);
    COtlLinkRef LinkRef(pLink);
    // Read into a local variable first, so value keeps its earlier content when the link lacks the
    // property or the read fails.
    CComVariant read;
    HRESULT hr = LinkRef.GetPropertyValue(bstrProperty, read);
    if (hr == E_PLM_NO_PROPERTY) return S_OK;
    if (FAILED(hr)) {
        BOM_FAIL(L"GetLinkValue", L"LinkRef.GetPropertyValue", hr);
        return hr;
    }
    read.Detach(&value);  // the value read, without a copy
    BSTR bstrKnown = KnownLinkClass(pEntry, pLink);
    CComBSTR bstrClass;
    if (bstrKnown == nullptr) {
        hr = LinkRef.GetClassName(bstrClass);
        if (FAILED(hr)) {
            BOM_FAIL(L"GetLinkValue", L"LinkRef.GetClassName", hr);
            return hr;
        }
        KeepLinkClass(pEntry, pLink, bstrClass);
        bstrKnown = bstrClass;
    }
    const CPropertyMeta* pMeta = nullptr;
    hr = FindPropertyMeta(L"GetLinkValue", true, bstrKnown, bstrProperty, pMeta, ppHint);
    if (FAILED(hr)) return hr;
    hr = ResolveValue(L"GetLinkValue", {pMeta->prop, pMeta->bRef}, value);
    if (hr == S_OK) KeepLinkQuantity(pEntry, pLink, bstrProperty, value);
    return hr;
}

// The kept class counts only while keeping is on, in the turn in which it was learnt, and for the
// same object. Null tells the caller to ask the object itself.
BSTR CBomCommon::KnownObjectClass(const CKnownItem* pEntry, IKrOtlObject* pObject) const {
    if (pEntry == nullptr || !m_bKeepQuantities || pEntry->nObjectTurn != m_nQuantityTurn) return nullptr;
    return pEntry->pClassObject.p == pObject ? pEntry->bstrObjectClass : nullptr;
}

// Links have their own turn and pointer, because an item's object class and link class are learnt
// at different times.
BSTR CBomCommon::KnownLinkClass(const CKnownItem* pEntry, IKrOtlLink* pLink) const {
    if (pEntry == nullptr || !m_bKeepQuantities || pEntry->nLinkTurn != m_nQuantityTurn) return nullptr;
    return pEntry->pClassLink.p == pLink ? pEntry->bstrLinkClass : nullptr;
}

// Returns one shared copy for each distinct name, so entries can store a bare BSTR without owning
// it. The list elements must stay in place as long as entries refer to them.
BSTR CBomCommon::SharedClassName(const CComBSTR& bstrClass) {
    const UINT nLength = bstrClass.Length();
    for (CComBSTR& one : m_lstClassName)
        if (one.Length() == nLength && wmemcmp(one.m_str, bstrClass.m_str, nLength) == 0) return one;
    m_lstClassName.push_back(bstrClass);
    return m_lstClassName.back();
}

void CBomCommon::KeepObjectClass(CKnownItem* pEntry, IKrOtlObject* pObject, const CComBSTR& bstrClass) {
    // An empty name reads as null: such a one is not kept, it is read again.
    if (pEntry == nullptr || !m_bKeepQuantities || bstrClass.m_str == nullptr) return;
    // The entry takes a reference, so the pointer test in KnownObjectClass cannot match a
    // different object that was later created at the same address.
    pEntry->pClassObject = pObject;
    pEntry->bstrObjectClass = SharedClassName(bstrClass);
    pEntry->nObjectTurn = m_nQuantityTurn;
}

// An empty name arrives as a null pointer and is not kept, because null already means "not known"
// to KnownLinkClass.
void CBomCommon::KeepLinkClass(CKnownItem* pEntry, IKrOtlLink* pLink, const CComBSTR& bstrClass) {
    if (pEntry == nullptr || !m_bKeepQuantities || bstrClass.m_str == nullptr) return;
    pEntry->pClassLink = pLink;
    pEntry->bstrLinkClass = SharedClassName(bstrClass);
    pEntry->nLinkTurn = m_nQuantityTurn;
}

// Like GetLinkValueHinted, for a caller that knows the link's class. If the caller also passes the
// link's property set, the value is read from it directly; with a null pInfo the link's wrapper
// does the reading.
HRESULT CBomCommon::GetLinkValueOfClass(IKrOtlLink* pLink, BSTR bstrClass, CComBSTR& bstrProperty,
                                        CComVariant& value, const CPropertyMeta** ppHint, IKrPropertySet* pInfo,
                                        CKnownItem* pEntry) {
    if (IsEmptyText(bstrProperty)) return S_FALSE;
    if (const VARIANT* pKnown = KnownLinkQuantity(pEntry, pLink, bstrProperty)) return value.Copy(pKnown);
    // ReadQuantity passes a factor of 1 and counts on it being left alone when the link has no
    // such property; reading into a local variable ensures that.
    CComVariant read;
    HRESULT hr = S_OK;
    if (pInfo != nullptr) {
        // The set the link's wrapper would ask.
        hr = pInfo->get_property_value(bstrProperty, &read);
        // Drops whatever the failed call may have put into the variant.
        if (FAILED(hr)) read.Clear();
    } else {
        hr = COtlLinkRef(pLink).GetPropertyValue(bstrProperty, read);
    }
    if (hr == E_PLM_NO_PROPERTY) return S_OK;
    if (FAILED(hr)) {
        BOM_FAIL(L"GetLinkValue", L"LinkRef.GetPropertyValue", hr);
        return hr;
    }
    read.Detach(&value);  // the value read, without a copy
    const CPropertyMeta* pMeta = nullptr;
    hr = FindPropertyMeta(L"GetLinkValue", true, bstrClass, bstrProperty, pMeta, ppHint);
    if (FAILED(hr)) return hr;
    hr = ResolveValue(L"GetLinkValue", {pMeta->prop, pMeta->bRef}, value);
    if (hr == S_OK) KeepLinkQuantity(pEntry, pLink, bstrProperty, value);
    return hr;
}

bool CBomCommon::IsAssemblyQuantity(const CComBSTR& bstrProperty) const {
    const UINT nLength = bstrProperty.Length();
    // ReadQuantity passes m_bstrAssemblyQuantity itself, so the pointer test settles that case.
    // Other callers are compared by length and characters, upper and lower case apart.
    return bstrProperty.m_str == m_bstrAssemblyQuantity.m_str ||
           (nLength == m_bstrAssemblyQuantity.Length() &&
            wmemcmp(bstrProperty.m_str, m_bstrAssemblyQuantity.m_str, nLength) == 0);
}

// Returns a pointer into the entry, so the caller should copy the value before something else
// stores a new one. Null means that the value has to be read.
const VARIANT* CBomCommon::KnownLinkQuantity(const CKnownItem* pEntry, IKrOtlLink* pLink,
                                             const CComBSTR& bstrProperty) const {
    if (pEntry == nullptr || !m_bKeepQuantities || pEntry->nLinkQuantityTurn != m_nQuantityTurn ||
        pEntry->pQuantityLink.p != pLink)
        return nullptr;
    if (!IsAssemblyQuantity(bstrProperty)) return nullptr;
    return &pEntry->linkQuantity;
}

void CBomCommon::KeepLinkQuantity(CKnownItem* pEntry, IKrOtlLink* pLink, const CComBSTR& bstrProperty,
                                  const CComVariant& value) {
    // Only a plain value: an object read again may be another.
    if (pEntry == nullptr || !m_bKeepQuantities || pLink == nullptr || value.vt == VT_DISPATCH ||
        value.vt == VT_UNKNOWN || (value.vt & (VT_ARRAY | VT_BYREF)) != 0)
        return;
    if (!IsAssemblyQuantity(bstrProperty)) return;
    // The copy comes before the link and turn are noted, so a value that could not be copied is
    // not marked as current.
    if (FAILED(pEntry->linkQuantity.Copy(&value))) return;
    pEntry->pQuantityLink = pLink;
    pEntry->nLinkQuantityTurn = m_nQuantityTurn;
}

// Calls the function PropName of a script file with pArgument as its one argument. The path is
// tried as given and then below the configuration folder. If the file is in neither place, the
// result is S_OK and pValue is not touched.
HRESULT CBomCommon::RunValueScript(const wchar_t* pszOperation, const wchar_t* pszQueryStep, BSTR bstrScript,
                                   IUnknown* pArgument, VARIANT* pValue) {
    // A script may change what the quantities were worked out from.
    ForgetQuantities();
    CString strFile(bstrScript);
    if (!CFilePathHelper::FilePathExists(strFile)) {
        CString strConfig;
        HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strConfig);
        if (FAILED(hr)) {
            g_log.Print(2, L"---- CBomCommon::%s at %s<hr=0x%x>.\n", pszOperation,
                        L"CSystemPathHelper::GetApplicationConfigPath", hr);
            return hr;
        }
        // The two parts are joined as they are, so the script's path has to begin with a
        // backslash, as the path in Init does.
        strFile = strConfig + CString(bstrScript);
        if (!CFilePathHelper::FilePathExists(strFile)) return S_OK;
    }
    // A new engine is set up for each call, so one cell's script leaves no variables behind for
    // the next.
    ScriptEngineHelper ScriptEngine;
    HRESULT hr = ScriptEngine.InitFunc(strFile, L"PropName");
    if (FAILED(hr)) {
        g_log.Print(2, L"---- CBomCommon::%s at %s<hr=0x%x>.\n", pszOperation, L"ScriptEngine->InitFunc", hr);
        return hr;
    }
    CComPtr<IDispatch> pDisp;
    hr = pArgument->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CBomCommon::%s failed at  %s<0x%x>\n", pszOperation, pszQueryStep, hr);
        return hr;
    }
    VARIANT* pArgs = new VARIANT[1];
    VariantInit(&pArgs[0]);
    CVARIANTArrayAutoClean argsGuard(&pArgs, 1);
    pArgs[0].vt = VT_DISPATCH;
    pArgs[0].pdispVal = pDisp.Detach();
    DISPPARAMS params = {pArgs, nullptr, 1, 0};
    hr = ScriptEngine.Invoke(L"PropName", &params, pValue);
    if (FAILED(hr)) {
        g_log.Print(2, L"---- CBomCommon::%s at %s<hr=0x%x>.\n", pszOperation, L"ScriptEngine.Invoke", hr);
        return hr;
    }
    // Runs after the value has been delivered, yet a failure here makes the whole call fail.
    hr = ScriptEngine.Clear();
    if (FAILED(hr)) {
        g_log.Print(2, L"---- CBomCommon::%s at %s<hr=0x%x>.\n", pszOperation, L"ScriptEngine->Clear", hr);
        return hr;
    }
    return S_OK;
}

HRESULT CBomCommon::GetCellValueByScript(BSTR bstrScript, IKrOtlObject* pObject, VARIANT* pValue) {
    return RunValueScript(L"GetCellValueByScript", L"_pKrOtlObject->QueryInterface", bstrScript, pObject, pValue);
}

// The script gets the whole result item, from which it can also reach the link and the
// neighbouring items. GetCellValueByScript passes the object alone.
HRESULT CBomCommon::GetResultValueByScript(BSTR bstrScript, IKrCslReportResultItem* pItem, VARIANT* pValue) {
    return RunValueScript(L"GetResultValueByScript", L"_pKrCslReportResultItem->QueryInterface", bstrScript, pItem,
                          pValue);
}

// Works out a single cell for one object. The object must be of the cell's class or one derived
// from it; then a script comes first, a role ends the search, the production number is taken from
// the engine, and otherwise the property is read.
HRESULT CBomCommon::GetCellValue(IKrOtlObject* pObject, CComPtr<IKrMetaReportCell>& pCell, CComVariant& value) {
    const wchar_t* op = L"GetCellValue";
    CComBSTR bstrCellClass, bstrObjClass;
    HRESULT hr = pCell->get_class_name(&bstrCellClass);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrMetaReportCellPtr->get_class_name", hr);
        return hr;
    }
    hr = COtlObjectRef(pObject).GetClassName(bstrObjClass);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"ObjRef.GetClassName", hr);
        return hr;
    }
    int bIs = 0;
    hr = CMetaClassRef::IsDescendentOrSelfClass(bstrCellClass, bstrObjClass, bIs);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"CMetaClassRef::IsDescendentOrSelfClass", hr);
        return hr;
    }
    // S_FALSE separates "this cell is not for such an object" from a value that is merely empty.
    if (!bIs) return S_FALSE;
    CComBSTR bstrScript;
    hr = pCell->get_script(&bstrScript);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrMetaReportCellPtr->get_script", hr);
        return hr;
    }
    if (bstrScript.Length() > 0) {
        hr = GetCellValueByScript(bstrScript, pObject, &value);
        if (FAILED(hr)) BOM_FAIL(op, L"GetCellValueByScript", hr);
        return hr;
    }
    CComBSTR bstrRole, bstrProperty;
    hr = pCell->get_role_name(&bstrRole);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrMetaReportCellPtr->get_role_name", hr);
        return hr;
    }
    hr = pCell->get_property_name(&bstrProperty);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrMetaReportCellPtr->get_property_name", hr);
        return hr;
    }
    // A cell that names a role gets no value here, and the call still succeeds.
    if (bstrRole.Length() > 0) return S_OK;
    // This name stands for the production number and is not asked of the object. The test for an
    // empty text keeps a cell without a property from matching a text that was not loaded.
    if (!m_strProduceNumber.IsEmpty() &&
        CStringHelper::BSTRCompare(bstrProperty, m_strProduceNumber.GetString(), 1) == 0) {
        CComPtr<IKrCslReportEntryObject> pEntryObj;
        hr = m_pReportEngine->get_entry_object(&pEntryObj);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"m_pReportEngine->get_entry_object", hr);
            return hr;
        }
        ULONG nNumber = 0;
        hr = pEntryObj->get_number(&nNumber);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"pEntryObj->get_number", hr);
            return hr;
        }
        // Clearing first releases a text or object the variant may hold; writing vt directly would
        // lose it.
        value.Clear();
        value.vt = VT_UI4;
        value.ulVal = nNumber;
        return S_OK;
    }
    hr = GetObjValue(pObject, bstrProperty, value);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"CBomCommon::GetObjValue", hr);
        return hr;
    }
    return S_OK;
}

// Reads a column's settings once and finds them again by the column's pointer. If the columns are
// asked for in the same order on each row, the first test hits and the map is not searched.
HRESULT CBomCommon::GetColumnInfo(IKrMetaReportListItem* pColumn, CColumnInfo*& pInfo) {
    if (m_nColumnNext < m_vecColumnOrder.size() && m_vecColumnOrder[m_nColumnNext]->pColumn.p == pColumn) {
        pInfo = m_vecColumnOrder[m_nColumnNext];
        // After the last column the guess goes back to the first: with five columns, 4 is followed
        // by 0.
        m_nColumnNext = m_nColumnNext + 1 < m_vecColumnOrder.size() ? m_nColumnNext + 1 : 0;
        return S_OK;
    }
    auto known = m_mapColumn.find(pColumn);
    if (known != m_mapColumn.end()) {
        pInfo = &known->second;
        m_nColumnNext = pInfo->nOrder + 1 < m_vecColumnOrder.size() ? pInfo->nOrder + 1 : 0;
        return S_OK;
    }
    const wchar_t* op = L"GetResultValue";
    CColumnInfo info;
    using TextGetter = HRESULT (STDMETHODCALLTYPE IKrMetaReportListItem::*)(BSTR*);
    // Pairs each getter with the field it fills and the text for the log, so one loop reads the
    // six texts.
    static const struct {
        TextGetter get;
        CComBSTR CColumnInfo::*text;
        const wchar_t* step;
    } kTexts[] = {
        {&IKrMetaReportListItem::get_name, &CColumnInfo::bstrName, L"_pKrMetaReportListItem->get_name"},
        {&IKrMetaReportListItem::get_script, &CColumnInfo::bstrScript, L"_pKrMetaReportListItem->get_script"},
        {&IKrMetaReportListItem::get_output_class_name, &CColumnInfo::bstrOutputClass,
         L"_pKrMetaReportListItem->get_output_class_name"},
        {&IKrMetaReportListItem::get_class_name, &CColumnInfo::bstrClassName,
         L"_pKrMetaReportListItem->get_class_name"},
        {&IKrMetaReportListItem::get_role_name, &CColumnInfo::bstrRole, L"_pKrMetaReportListItem->get_role_name"},
        {&IKrMetaReportListItem::get_property_name, &CColumnInfo::bstrProperty,
         L"_pKrMetaReportListItem->get_property_name"},
    };
    for (const auto& text : kTexts) {
        // A failure returns before the column is stored, so the next call reads its settings
        // afresh.
        const HRESULT hr = (pColumn->*text.get)(&(info.*text.text));
        if (FAILED(hr)) {
            BOM_FAIL(op, text.step, hr);
            return hr;
        }
    }
    const BSTR bstrName = info.bstrName;
    // The name comes from the glossary. It is tested for being empty, since an empty term would
    // match a column without a name.
    const CString strSequence = CGlossaryTable::GetTerm(60, L"");
    info.bSequence =
        !strSequence.IsEmpty() && CStringHelper::BSTRCompare(bstrName, strSequence.GetString(), 0) == 0;
    const CString strTotal = CGlossaryTable::GetTerm(62, L"");
    info.bTotal = !strTotal.IsEmpty() && CStringHelper::BSTRCompare(bstrName, strTotal.GetString(), 0) == 0;
    info.bSingleSetTotal = !m_strSingleSetTotal.IsEmpty() &&
                           CStringHelper::BSTRCompare(bstrName, m_strSingleSetTotal.GetString(), 0) == 0;
    CString strName(bstrName ? bstrName : L"");
    // Full-width parentheses become plain ones, so both spellings of the name match
    // m_strTotalNotAdded.
    strName.Replace(L"\xFF08", L"(");
    strName.Replace(L"\xFF09", L")");
    info.bTotalNotAdded =
        !m_strTotalNotAdded.IsEmpty() &&
        CStringHelper::BSTRCompare(strName.GetString(), m_strTotalNotAdded.GetString(), 1) == 0;
    info.bReference = CStringHelper::BSTRCompare(info.bstrProperty, L"Reference", 1) == 0;
    // A column named in Latin letters says YES/NO, one named in Chinese characters 是/否: the
    // second byte of the name in the system's code page tells them apart.
    const std::string strAnsi = CStringHelper::UnicodeToUTF8(bstrName ? bstrName : L"");
    // In UTF-8 the second byte of a Chinese character is 0x80 or above, so such a name is not
    // Latin. "Reference" has an "e" there and is. A name of a single byte counts as not Latin.
    info.bLatin = strAnsi.size() > 1 && std::isalpha(static_cast<unsigned char>(strAnsi[1])) &&
                  static_cast<unsigned char>(strAnsi[1]) < 0x80;
    // The reference keeps the column alive, so its address stays a valid key for the map.
    info.pColumn = pColumn;
    pInfo = &m_mapColumn.emplace(pColumn, info).first->second;
    pInfo->nOrder = m_vecColumnOrder.size();
    // Holds a pointer to the value inside the map, so the map's elements must stay where they are.
    m_vecColumnOrder.push_back(pInfo);
    m_nColumnNext = 0;  // the columns asked later are found by the map until this one comes again
    return S_OK;
}

// Chooses the source of a list cell in a fixed order: row number, test of the output class,
// script, drawings, the item's object, related objects, the link. Where no source applies, the
// result is S_OK and pValue is left as it came, so the caller should pass an initialised variant.
HRESULT CBomCommon::GetResultValue(int nRow, IKrCslReportResultItem* pItem, IKrMetaReportListItem* pColumn,
                                   VARIANT* pValue, SameResultMap* pWritten) {
    const wchar_t* op = L"GetResultValue";
    CColumnInfo* pInfo = nullptr;
    HRESULT hr = GetColumnInfo(pColumn, pInfo);
    if (FAILED(hr)) return hr;
    CColumnInfo& column = *pInfo;
    if (column.bSequence) {
        // A script in the row number column takes the place of the number.
        if (column.bstrScript.Length() > 0) {
            hr = GetResultValueByScript(column.bstrScript, pItem, pValue);
            if (FAILED(hr)) BOM_FAIL(op, L"GetResultValueByScript", hr);
            return hr;
        }
        // Row numbers are 32-bit: a list may hold more than 32,767 rows.
        VariantClear(pValue);
        pValue->vt = VT_I4;
        pValue->lVal = nRow;
        return S_OK;
    }
    bool bDocument = false;
    // The item's object as the output class check read it; a document column goes on with it.
    CComPtr<IKrOtlObject> pItemObject;
    if (column.bstrOutputClass.Length() > 0) {
        // Another name for pItemObject, so the object read here is still at hand for the drawing
        // columns below.
        CComPtr<IKrOtlObject>& pObject = pItemObject;
        hr = pItem->get_contained_object(&pObject);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"_pKrCslReportResultItem->get_contained_object", hr);
            return hr;
        }
        CComBSTR bstrClass;
        hr = COtlObjectRef(pObject).GetClassName(bstrClass);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"ObjRef.GetClassName", hr);
            return hr;
        }
        int bIs = 0;
        hr = CMetaClassRef::IsDescendentOrSelfClass(column.bstrOutputClass, bstrClass, bIs);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"CMetaClassRef::IsDescendentOrSelfClass", hr);
            return hr;
        }
        // The item is not of the column's output class. If that class is a kind of Document, the
        // value comes from the item's drawings; otherwise the cell stays empty.
        if (!bIs) {
            int bDoc = 0;
            CMetaClassRef::IsDescendentOrSelfClass(L"Document", column.bstrOutputClass, bDoc);
            if (!bDoc) return S_OK;
            bDocument = true;
        }
    }
    // Placed after the class test, so the script does not run for items the column leaves empty.
    if (column.bstrScript.Length() > 0) {
        hr = GetResultValueByScript(column.bstrScript, pItem, pValue);
        if (FAILED(hr)) BOM_FAIL(op, L"GetResultValueByScript", hr);
        return hr;
    }
    CComBSTR& bstrProperty = column.bstrProperty;
    if (bDocument) {
        // Without class and role the property is read from the drawings themselves. With one of
        // them it is read from objects related to the drawings.
        if (column.bstrClassName.Length() == 0 && column.bstrRole.Length() == 0) {
            if (!pItemObject || bstrProperty.Length() == 0) return S_OK;
            hr = GetDocObjValue(pItemObject, column.bstrOutputClass, bstrProperty, pValue);
            if (FAILED(hr)) BOM_FAIL(op, L"CBomCommon::GetDocObjValue", hr);
            return hr;
        }
        hr = GetDocRelatedObjVal(pItemObject, column.bstrOutputClass, column.bstrRole, column.bstrClassName,
                                 bstrProperty, pValue);
        if (FAILED(hr)) BOM_FAIL(op, L"GetDocRelatedObjVal", hr);
        return hr;
    }
    const bool bClass = column.bstrClassName.Length() > 0, bRole = column.bstrRole.Length() > 0;
    if (!bClass && !bRole) {
        CComPtr<IKrOtlObject> pObject;
        hr = pItem->get_contained_object(&pObject);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"_pKrCslReportResultItem->get_contained_object", hr);
            return hr;
        }
        if (!pObject || bstrProperty.Length() == 0) return S_OK;
        CComVariant value;
        // Two shortcuts travel along: the description this column used last, and the item's entry
        // with the class name that FindItemKey may have kept.
        hr = GetObjValueHinted(pObject, bstrProperty, value, &column.pObjMeta, &ItemEntry(pItem));
        if (FAILED(hr)) {
            BOM_FAIL(op, L"CBomCommon::GetObjValue", hr);
            return hr;
        }
        // The old content is released first, then Detach hands the value over without a copy.
        VariantClear(pValue);
        return value.Detach(pValue);
    }
    if (bClass && bRole) {
        hr = GetRelatedObjVal(pItem, column.bstrRole, column.bstrClassName, bstrProperty, pValue);
        if (FAILED(hr)) BOM_FAIL(op, L"GetRelatedObjVal", hr);
        return hr;
    }
    // A class without a role names no way to reach an object of that class, so the cell stays
    // empty.
    if (bClass) return S_OK;
    CComPtr<IKrOtlLink> pLink;
    hr = pItem->get_contained_link(&pLink);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrCslReportResultItem->get_contained_link", hr);
        return hr;
    }
    // From here on the column has a role and no class, and its value comes from the link. An item
    // without a link has none to give.
    if (!pLink) return S_OK;
    // The total columns are known by their names, but only at this point, so such a column needs a
    // role and must not name a class.
    if (column.bTotal) {
        hr = GetResultTotalNum(pItem, pValue, pWritten);
        if (FAILED(hr)) BOM_FAIL(op, L"GetResultTotalNum", hr);
        return hr;
    }
    if (column.bSingleSetTotal) {
        hr = GetSingleSetTotalNum(pItem, pValue, pWritten);
        if (FAILED(hr)) BOM_FAIL(op, L"GetSingleSetTotalNum", hr);
        return hr;
    }
    // This column shows the quantity of the one item, without adding up the items that share its
    // key.
    if (column.bTotalNotAdded) {
        hr = GetResultSimpleNum(pItem, pValue);
        if (FAILED(hr)) BOM_FAIL(op, L"GetResultSimpleNum", hr);
        return hr;
    }
    CComVariant value;
    hr = GetLinkValueHinted(pLink, bstrProperty, value, &column.pLinkMeta, &ItemEntry(pItem));
    if (FAILED(hr)) {
        BOM_FAIL(op, L"CBomCommon::GetLinkValue", hr);
        return hr;
    }
    // Replaces the flag by a word, in the language that bLatin found for the column's name.
    if (column.bReference) {
        const BOOL bTrue = CVariantHelper::VariantToBool(value);
        const bool bLatin = column.bLatin;
        CVariantHelper::StringToVariant(bLatin ? (bTrue ? L"YES" : L"NO") : (bTrue ? L"\x662F" : L"\x5426"),
                                        VT_BSTR, value);
    }
    VariantClear(pValue);
    return value.Detach(pValue);
}

// --- Quantities and totals ------------------------------------------------------------------------

namespace {

// Fetches the AssemblyQuantity property of a link class, whose precision rounds the quantities.
// Where the class is missing and there is no link, prop stays null and Round then changes nothing.
HRESULT PrecisionProperty(IKrOtlLink* pLink, const CComBSTR& bstrClass, CMetaPropertyRef& prop, const wchar_t* op) {
    CMetaLinkRef MetaLinkRef;
    HRESULT hr = MetaLinkRef.Create(bstrClass);
    if (FAILED(hr)) {
        // A model without the root's default link class rounds nothing.
        if (pLink == nullptr) return S_OK;
        BOM_DIAG(op, L"MetaLinkRef.Create", hr);
        return hr;
    }
    hr = MetaLinkRef.GetProperty(L"AssemblyQuantity", prop);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"MetaLinkRef.GetProperty", hr);
        return hr;
    }
    return S_OK;
}

// Whole numbers and texts pass through unchanged, since only reals and dates have a form that the
// property can set.
HRESULT Round(CComVariant& value, const CMetaPropertyRef& prop, const wchar_t* op) {
    if (prop.IsNull() || !TakesPropertyForm(value.vt)) return S_OK;
    HRESULT hr = CBomCommon::SetDoubleValByProperty(value, prop.GetMetaProperty());
    if (FAILED(hr)) BOM_DIAG(op, L"SetDoubleValByProperty", hr);
    return hr;
}

}  // namespace

// Finds the rounding property for a link's class and keeps it, so the metamodel is asked once per
// class. The result points into m_lstPrecision, whose entries must stay in place.
HRESULT CBomCommon::FindPrecision(IKrOtlLink* pLink, const wchar_t* op, const CPrecision*& pPrecision,
                                  CKnownItem* pEntry) {
    // The root's default link class, or the link's own.
    CComBSTR bstrClass;
    BSTR bstrKnown = nullptr;
    if (pLink == nullptr) {
        bstrClass = L"PartPartLink";
        bstrKnown = bstrClass;
    } else if ((bstrKnown = KnownLinkClass(pEntry, pLink)) == nullptr) {
        HRESULT hr = COtlLinkRef(pLink).GetClassName(bstrClass);
        if (FAILED(hr)) {
            BOM_DIAG(op, L"LinkRef.GetClassName", hr);
            return hr;
        }
        // Noted in the entry, so that GetLinkValueHinted need not ask the same link for its class
        // again.
        KeepLinkClass(pEntry, pLink, bstrClass);
        bstrKnown = bstrClass;
    }
    // The root's default (no link) apart from a link of that class: only it may miss quietly.
    const bool bRoot = pLink == nullptr;
    const wchar_t* pszClass = bstrKnown ? bstrKnown : L"";
    for (const CPrecision& one : m_lstPrecision) {
        if (one.bRoot == bRoot && wcscmp(one.bstrClass.m_str ? one.bstrClass.m_str : L"", pszClass) == 0) {
            pPrecision = &one;
            return S_OK;
        }
    }
    CMetaPropertyRef prop;
    CComBSTR bstrOwn;  // the entry's own copy (the kept text may be the report's shared one)
    // SysAllocStringLen(nullptr, 0) would give an empty string and not null, hence the test; a
    // null name stays null.
    if (bstrKnown != nullptr) bstrOwn.Attach(SysAllocStringLen(bstrKnown, SysStringLen(bstrKnown)));
    HRESULT hr = PrecisionProperty(pLink, bstrOwn, prop, op);
    // A failure is not remembered, so the next item with this class asks again.
    if (FAILED(hr)) return hr;
    CPrecision one;
    one.bRoot = bRoot;
    one.bstrClass.Attach(bstrOwn.Detach());
    one.prop = prop;
    m_lstPrecision.push_back(one);
    pPrecision = &m_lstPrecision.back();
    return S_OK;
}

// The entry object's number is the starting factor for quantities of the whole order, and it is
// delivered as VT_UI4.
HRESULT CBomCommon::GetProductionNumber(const wchar_t* pszOperation, VARIANT* pValue) {
    CComPtr<IKrCslReportEntryObject> pEntryObj;
    HRESULT hr = m_pReportEngine->get_entry_object(&pEntryObj);
    if (FAILED(hr)) {
        BOM_FAIL(pszOperation, L"m_pReportEngine->get_entry_object", hr);
        return hr;
    }
    ULONG nNumber = 0;
    hr = pEntryObj->get_number(&nNumber);
    if (FAILED(hr)) {
        BOM_FAIL(pszOperation, L"pEntryObj->get_number", hr);
        return hr;
    }
    VariantClear(pValue);
    pValue->vt = VT_UI4;
    pValue->ulVal = nNumber;
    return S_OK;
}

// While keeping is off, quantities and class names are neither stored in the entries nor taken
// from them. Switching it off also forgets what was kept so far.
void CBomCommon::KeepQuantities(bool bKeep) {
    m_bKeepQuantities = bKeep;
    if (!bKeep) ForgetQuantities();
}

// With bWhole the quantity is counted for the whole production number, without it for a single
// set.
HRESULT CBomCommon::GetQuantity(IKrCslReportResultItem* pItem, bool bWhole, VARIANT* pValue) {
    if (!m_bKeepQuantities) return ReadQuantity(pItem, bWhole, pValue, nullptr);
    return GetQuantityOf(ItemEntry(pItem), bWhole, pValue);
}

// nTurn and value have two places, index 0 for a single set and index 1 for the whole order, so
// the two results do not overwrite each other.
HRESULT CBomCommon::GetQuantityOf(CKnownItem& one, bool bWhole, VARIANT* pValue) {
    if (!m_bKeepQuantities) return ReadQuantity(one.pItem, bWhole, pValue, nullptr);
    // The entry stays where it is while others are added (its parent's quantity is read meanwhile).
    if (one.nTurn[bWhole] == m_nQuantityTurn) {
        VariantClear(pValue);
        return VariantCopy(pValue, &one.value[bWhole]);
    }
    HRESULT hr = ReadQuantity(one.pItem, bWhole, pValue, &one);
    // S_FALSE, the answer for a quantity that is no number, is not kept and is worked out again
    // when asked for.
    if (hr == S_OK && m_bKeepQuantities) {
        if (SUCCEEDED(VariantCopy(&one.value[bWhole], pValue))) one.nTurn[bWhole] = m_nQuantityTurn;
    }
    return hr;
}

// Multiplies the quantity of the item above by this link's AssemblyQuantity, going up through
// GetQuantity to the top item. With a production number of 10 and factors 2 and 3 on the way down,
// the whole order needs 60 and a single set 6. S_FALSE means that a factor on the way was no
// number, and the value is then empty.
HRESULT CBomCommon::ReadQuantity(IKrCslReportResultItem* pItem, bool bWhole, VARIANT* pValue,
                                 CKnownItem* pEntry) {
    const wchar_t* op = bWhole ? L"GetResultSimpleNum" : L"GetResultSingleSetNum";
    CComPtr<IKrOtlLink> pLink;
    HRESULT hr = pItem->get_contained_link(&pLink);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"_pKrCslReportResultItem->get_contained_link", hr);
        return hr;
    }
    const CPrecision* pPrecision = nullptr;
    hr = FindPrecision(pLink, op, pPrecision, pEntry);
    if (FAILED(hr)) return hr;
    const CMetaPropertyRef& prop = pPrecision->prop;

    CComVariant value;
    // The link's property set: the quantity factor below is read from it as well.
    CComPtr<IKrPropertySet> pPropSet;
    if (pLink) {
        CComPtr<IKrOtlAttribute> pAttr;
        // A link without this interface leaves pPropSet null. The simple total is then skipped,
        // and the factor is read through the link's wrapper.
        if (SUCCEEDED(pLink->QueryInterface(__uuidof(IKrOtlAttribute), reinterpret_cast<void**>(&pAttr)))) {
            hr = pAttr->get_info(&pPropSet);
            if (FAILED(hr)) {
                BOM_DIAG(op, L"pAttr->get_info", hr);
                return hr;
            }
        }
        VARIANT_BOOL bDefined = VARIANT_FALSE;
        CComBSTR& bstrSimple = m_bstrSimpleTotal;
        if (pPropSet) {
            hr = pPropSet->is_property_defined(bstrSimple, &bDefined);
            if (FAILED(hr)) {
                BOM_DIAG(op, L"pPropSet->is_property_defined", hr);
                return hr;
            }
        }
        // A link with this property carries its finished quantity for one set, so the items above
        // are not read. A value of 4 with a production number of 10 gives 40 for the whole order.
        if (bDefined != VARIANT_FALSE) {
            CComVariant v;
            hr = pPropSet->get_property_value(bstrSimple, &v);
            if (FAILED(hr)) {
                BOM_DIAG(op, L"pPropSet->get_property_value", hr);
                return hr;
            }
            hr = Round(v, prop, op);
            if (FAILED(hr)) return hr;
            if (bWhole) {
                hr = GetProductionNumber(op, &value);
                if (FAILED(hr)) return hr;
                CVariantHelper::VariantMul(value, v);
            } else {
                value = v;
            }
            // Rounded again after the multiplication, as the product may have more decimals than
            // the property allows.
            hr = Round(value, prop, op);
            if (FAILED(hr)) return hr;
            VariantClear(pValue);
            return value.Detach(pValue);
        }
    }
    CComPtr<IKrCslReportResultItem> pPrev;
    hr = pItem->get_prev_result_item(&pPrev);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"_pKrCslReportResultItem->get_prev_result_item", hr);
        return hr;
    }
    // The top of the structure: counting starts from the production number, or from 1 for a single
    // set.
    if (!pPrev) {
        if (bWhole) {
            hr = GetProductionNumber(op, &value);
            if (FAILED(hr)) return hr;
        } else {
            value = static_cast<LONG>(1);
        }
    } else {
        // Goes through GetQuantity and not straight to ReadQuantity, so a parent shared by many
        // items is worked out once per turn while keeping is on.
        hr = GetQuantity(pPrev, bWhole, &value);
        if (FAILED(hr)) {
            BOM_DIAG(op, op, hr);
            return hr;
        }
        if (hr == S_FALSE) {  // a quantity above this one is no number: so is this one
            VariantClear(pValue);
            return S_FALSE;
        }
    }
    // The factor stays 1 for an item without a link and for a link without AssemblyQuantity, so
    // the quantity from above is passed on unchanged.
    CComVariant factor(static_cast<LONG>(1));
    if (pLink) {
        hr = GetLinkValueOfClass(pLink, pPrecision->bstrClass, m_bstrAssemblyQuantity, factor,
                                 &m_pQuantityMeta, pPropSet, pEntry);
        if (FAILED(hr)) {
            BOM_DIAG(op, L"GetLinkValue", hr);
            return hr;
        }
        // A property that exists but is empty fails here too. The log names the link's identity,
        // so that the entry can be found and corrected.
        if (!ToQuantity(factor)) {
            ULONG nLinkId = 0;
            COtlLinkRef(pLink).GetID(nLinkId);
            g_log.Print(1, L"---- CBomCommon::%s: AssemblyQuantity \"%s\" of link %u is no number<0x%x>\n", op,
                        CVariantHelper::VariantToString(factor).GetString(), nLinkId, DISP_E_TYPEMISMATCH);
            VariantClear(pValue);
            return S_FALSE;
        }
        // The factor is rounded before it is used: with a precision of 0, a real factor of 1.4
        // counts as 1, and a parent quantity of 10 gives 10 and not 14.
        hr = Round(factor, prop, op);
        if (FAILED(hr)) return hr;
    }
    CVariantHelper::VariantMul(value, factor);
    hr = Round(value, prop, op);
    if (FAILED(hr)) return hr;
    VariantClear(pValue);
    return value.Detach(pValue);
}

HRESULT CBomCommon::GetResultSimpleNum(IKrCslReportResultItem* pItem, VARIANT* pValue) {
    return GetQuantity(pItem, true, pValue);
}

HRESULT CBomCommon::GetResultSingleSetNum(IKrCslReportResultItem* pItem, VARIANT* pValue) {
    return GetQuantity(pItem, false, pValue);
}

// Adds up the quantities of the items that share this item's key. If pWritten already holds the
// key, the cell gets "---" so that the total is not shown twice; the key is only looked up here,
// and entering it is left to the caller.
HRESULT CBomCommon::GetTotal(IKrCslReportResultItem* pItem, bool bWhole, VARIANT* pValue, SameResultMap* pWritten) {
    const wchar_t* op = bWhole ? L"GetResultTotalNum" : L"GetSingleSetTotalNum";
    // key will point into strScratch or text, so both are declared here and live as long as it
    // does.
    CString strScratch;
    CKeyText text;
    std::wstring_view key;
    // A key made of class and identity is the item's entry, which knows the key's group once the
    // groups of equal items are built.
    CKnownKey* pKnown = nullptr;
    HRESULT hr = S_OK;
    if (!m_bSameResultScript) {
        hr = FindItemKey(pItem, pKnown);
        if (SUCCEEDED(hr)) key = KeyText(*pKnown, text);
    } else {
        hr = CreateResultItemKeyVal(pItem, strScratch);
        if (SUCCEEDED(hr)) key = std::wstring_view(strScratch.GetString(), static_cast<size_t>(strScratch.GetLength()));
    }
    if (FAILED(hr)) {
        BOM_DIAG(op, L"CreateResultItemKeyVal", hr);
        return hr;
    }
    if (pWritten != nullptr && pWritten->find(key) != pWritten->end()) {
        VariantClear(pValue);
        CVariantHelper::StringToVariant(L"---", VT_BSTR, *pValue);
        return S_OK;
    }
    // The key's items are walked where they are kept: a quantity reads the structure, never them.
    CComVariant sum(static_cast<LONG>(0));
    // Takes one quantity's result code and value. An error is passed up, S_FALSE empties the cell,
    // and S_OK lets the sum grow. Quantities of 2, 3 and "two" therefore give an empty total, not
    // 5.
    auto add = [&](HRESULT hrOne, const CComVariant& x) {
        if (FAILED(hrOne)) {
            BOM_DIAG(op, bWhole ? L"GetResultSimpleNum" : L"GetResultSingleSetNum", hrOne);
            return hrOne;
        }
        if (hrOne == S_FALSE) {  // one quantity of the key is no number: the total stays empty
            VariantClear(pValue);
            return S_FALSE;
        }
        CVariantHelper::VariantAdd(sum, x);
        return S_OK;
    };
    if (pKnown != nullptr) {
        const CSameGroup* pGroup = nullptr;
        hr = FindSameGroup(L"GetSameResult", *pKnown, pGroup);
        if (FAILED(hr)) {
            BOM_DIAG(op, L"GetSameResult", hr);
            return hr;
        }
        // If no item of the result set has this key, pGroup is null, nothing is added, and the
        // total is 0.
        for (uint32_t i = 0; pGroup != nullptr && i < pGroup->nCount; ++i) {
            CComVariant x;
            // x is passed by reference and read inside add, after GetQuantityOf has filled it, so
            // the order in which the arguments are evaluated does not matter.
            hr = add(GetQuantityOf(*m_vecSameItem[pGroup->nFirst + i], bWhole, &x), x);
            if (hr != S_OK) return hr;
        }
    } else {
        const ResultItemList* pList = nullptr;
        hr = FindSameResult(L"GetSameResult", pItem, pList);
        if (FAILED(hr)) {
            BOM_DIAG(op, L"GetSameResult", hr);
            return hr;
        }
        // Stands in for a missing list, so the loop simply has nothing to do.
        static const ResultItemList kNone;
        for (auto& one : pList != nullptr ? *pList : kNone) {
            CComVariant x;
            hr = add(GetQuantity(one.m_T, bWhole, &x), x);
            if (hr != S_OK) return hr;
        }
    }
    CComPtr<IKrOtlLink> pLink;
    hr = pItem->get_contained_link(&pLink);
    if (FAILED(hr)) {
        BOM_DIAG(op, L"_pKrCslReportResultItem->get_contained_link", hr);
        return hr;
    }
    const CPrecision* pPrecision = nullptr;
    // The sum is rounded by the precision of this item's own link class, even if other items of
    // the group have links of another class. With script keys there is no pKnown, so the entry is
    // fetched here.
    hr = FindPrecision(pLink, op, pPrecision, pKnown != nullptr ? pKnown : &ItemEntry(pItem));
    if (FAILED(hr)) return hr;
    hr = Round(sum, pPrecision->prop, op);
    if (FAILED(hr)) return hr;
    VariantClear(pValue);
    return sum.Detach(pValue);
}

HRESULT CBomCommon::GetResultTotalNum(IKrCslReportResultItem* pItem, VARIANT* pValue, SameResultMap* pWritten) {
    return GetTotal(pItem, true, pValue, pWritten);
}

HRESULT CBomCommon::GetSingleSetTotalNum(IKrCslReportResultItem* pItem, VARIANT* pValue, SameResultMap* pWritten) {
    return GetTotal(pItem, false, pValue, pWritten);
}

// --- Related objects ------------------------------------------------------------------------------

HRESULT CBomCommon::GetRelatedOption(long* pOption, CString& strSign) {
    // The outputs keep what the caller put in when the template has no options or lacks the one
    // asked for. Callers must therefore start with 0 and an empty sign.
    CComPtr<IKrMetaReportTemplate> pReportTemp;
    HRESULT hr = m_pReportEngine->get_template(&pReportTemp);
    if (FAILED(hr)) {
        BOM_FAIL(L"GetRelatedOption", L"m_pReportEngine->get_template", hr);
        return hr;
    }
    CComPtr<IKrMetaReportOption> pReportOption;
    hr = pReportTemp->get_option(&pReportOption);
    if (FAILED(hr)) {
        BOM_FAIL(L"GetRelatedOption", L"pReportTemp->get_option", hr);
        return hr;
    }
    if (!pReportOption) return S_OK;
    CComPtr<IKrProperty> pItem;
    hr = pReportOption->get_option_item_by(CComBSTR(L"RelationOption"), &pItem);
    if (FAILED(hr)) return hr;
    if (pItem) {
        CComVariant v;
        hr = pItem->get_property_value(&v);
        if (FAILED(hr)) return hr;
        // VariantToLong can throw a _com_error for a value that is no number. It is turned into a
        // result code, since callers of this method check only that.
        try {
            *pOption = CVariantHelper::VariantToLong(v);
        } catch (const _com_error& e) {
            return e.Error();
        }
    }
    // Must be emptied before its address is passed again, or the first option's reference would be
    // overwritten without being released.
    pItem.Release();
    hr = pReportOption->get_option_item_by(CComBSTR(L"ConnectSign"), &pItem);
    if (FAILED(hr)) return hr;
    if (pItem) {
        CComVariant v;
        hr = pItem->get_property_value(&v);
        if (FAILED(hr)) return hr;
        strSign = CVariantHelper::VariantToString(v);
    }
    return S_OK;
}

// The value of the object at the other end of the item's own link in the column's role, or of the
// next items of the column's class reached by the role's link class.
HRESULT CBomCommon::GetRelatedObjVal(IKrCslReportResultItem* pItem, BSTR bstrRole, BSTR bstrClass,
                                     BSTR bstrProperty, VARIANT* pValue) {
    const wchar_t* op = L"GetRelatedObjVal";
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = pItem->get_contained_object(&pObject);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrCslReportResultItem->get_contained_object", hr);
        return hr;
    }
    if (!pObject) return S_OK;
    COtlObjectRef ObjRef(pObject);
    CComBSTR bstrObjClass;
    hr = ObjRef.GetClassName(bstrObjClass);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"ObjRef.GetClassName", hr);
        return hr;
    }
    CMetaDictionaryRef dicRef;
    hr = dicRef.Create();
    if (FAILED(hr)) {
        BOM_FAIL(op, L"dicRef.Create", hr);
        return hr;
    }
    CMetaClassRef MetaClassRef;
    hr = MetaClassRef.Create(bstrObjClass);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"MetaClassRef.Create", hr);
        return hr;
    }
    // The object's class and the role lead to a link class. Its name is what the item's own link
    // and the links of the next items are compared with below.
    CMetaLinkRef MetaLinkRef;
    hr = dicRef.GetLinkByClassAndRole(MetaClassRef, bstrRole, MetaLinkRef);
    if (hr == static_cast<HRESULT>(0x83070252u) || hr == E_INVALIDARG) return S_OK;  // no such link class
    if (FAILED(hr)) {
        BOM_FAIL(op, L"dicRef.GetLinkByClassAndRole", hr);
        return hr;
    }
    CComBSTR bstrLinkName;
    hr = MetaLinkRef.GetInternalName(bstrLinkName);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"MetaLinkRef.GetInternalName", hr);
        return hr;
    }
    CComPtr<IKrOtlLink> pLink;
    hr = pItem->get_contained_link(&pLink);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrCslReportResultItem->get_contained_link", hr);
        return hr;
    }
    // First source: the link the item itself came by. If it is of the right class, the value comes
    // from the object at its other end.
    if (pLink) {
        COtlLinkRef LinkRef(pLink);
        CComBSTR bstrLinkClass;
        hr = LinkRef.GetClassName(bstrLinkClass);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"LinkRef.GetClassName", hr);
            return hr;
        }
        if (CStringHelper::BSTRCompare(bstrLinkClass, bstrLinkName, 1) == 0) {
            CComBSTR roleA, roleB;
            CComPtr<IKrOtlObject> nodeA, nodeB;
            if (FAILED(hr = MetaLinkRef.GetRoleA(roleA)) || FAILED(hr = MetaLinkRef.GetRoleB(roleB)) ||
                FAILED(hr = LinkRef.GetNodeA(&nodeA)) || FAILED(hr = LinkRef.GetNodeB(&nodeB))) {
                BOM_FAIL(op, L"LinkRef.GetNodeB", hr);
                return hr;
            }
            BOOL bA = FALSE, bB = FALSE;
            // bA and bB start as FALSE, so an end that cannot be compared counts as not equal.
            ObjRef.IsEqual(nodeA, bA);
            ObjRef.IsEqual(nodeB, bB);
            // If the item's object is end A and role A is the one asked for, the value comes from
            // end B, and the other way round. If neither holds, the search goes on with the next
            // items.
            IKrOtlObject* pOther = nullptr;
            if (bA && CStringHelper::BSTRCompare(roleA, bstrRole, 1) == 0)
                pOther = nodeB;
            else if (bB && CStringHelper::BSTRCompare(roleB, bstrRole, 1) == 0)
                pOther = nodeA;
            if (pOther != nullptr) {
                CComVariant value;
                hr = GetObjValue(pOther, bstrProperty, value);
                if (FAILED(hr)) {
                    BOM_FAIL(op, L"CBomCommon::GetObjValue", hr);
                    return hr;
                }
                VariantClear(pValue);
                return value.Detach(pValue);
            }
        } else if (CStringHelper::BSTRCompare(bstrClass, bstrObjClass, 0) == 0) {
            // The item came by a different link class, and the column asks for the item's own
            // class. The cell is left empty without looking at the next items.
            return S_OK;
        }
    }
    // Set to 0 beforehand, because GetRelatedOption leaves it alone when the template gives no
    // value.
    long nOption = 0;
    CString strSign;
    hr = GetRelatedOption(&nOption, strSign);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"GetRelatedOption", hr);
        return hr;
    }
    LONG nCount = 0;
    hr = pItem->get_next_result_item_count(&nCount);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"_pKrCslReportResultItem->get_next_result_item_count", hr);
        return hr;
    }
    CString strJoined;
    bool bAny = false;
    for (LONG i = 0; i < nCount; ++i) {
        CComPtr<IKrCslReportResultItem> pNext;
        hr = pItem->get_next_result_item(i, &pNext);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"_pKrCslReportResultItem->get_next_result_item", hr);
            return hr;
        }
        CComPtr<IKrOtlObject> pNextObj;
        CComPtr<IKrOtlLink> pNextLink;
        if (FAILED(hr = pNext->get_contained_object(&pNextObj)) || FAILED(hr = pNext->get_contained_link(&pNextLink))) {
            BOM_FAIL(op, L"pNextItem->get_contained_link", hr);
            return hr;
        }
        CComBSTR bstrNextClass, bstrNextLinkClass, bstrOtherRole, bstrNextRole;
        COtlObjectRef(pNextObj).GetClassName(bstrNextClass);
        COtlLinkRef refNextLink(pNextLink);
        refNextLink.GetClassName(bstrNextLinkClass);
        refNextLink.GetRoleByObject(pNextObj, bstrOtherRole, bstrNextRole);
        // Three things must agree: the link class, the object's class and its role in the link.
        // The role came from GetRoleByObject just above.
        if (CStringHelper::BSTRCompare(bstrNextLinkClass, bstrLinkName, 1) == 0 &&
            CStringHelper::BSTRCompare(bstrNextClass, bstrClass, 0) == 0 &&
            CStringHelper::BSTRCompare(bstrNextRole, bstrRole, 1) == 0) {
            CComVariant value;
            hr = GetObjValue(pNextObj, bstrProperty, value);
            if (FAILED(hr)) {
                BOM_FAIL(op, L"CBomCommon::GetObjValue", hr);
                return hr;
            }
            // The sign goes between values only: A and B with the sign ";" give "A;B".
            if (bAny) strJoined += strSign;
            strJoined += CVariantHelper::VariantToString(value);
            bAny = true;
        }
        // With option 0 only the first next item is looked at, because this break stands outside
        // the match test.
        if (nOption == 0) break;
    }
    if (!bAny) {
        // No next item qualified: the objects related to the item's object by the role.
        nOption = 0;
        // Emptied so that the second reading starts from the same state as the first.
        strSign.Empty();
        hr = GetRelatedOption(&nOption, strSign);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"GetRelatedOption", hr);
            return hr;
        }
        std::list<COtlObjectRef*> lstObjects;
        std::list<COtlLinkRef*> lstLinks;
        // The guards are declared after the lists and are therefore destroyed before them, on the
        // early returns as well.
        CListAutoClean<COtlObjectRef> objectsGuard(lstObjects);
        CListAutoClean<COtlLinkRef> linksGuard(lstLinks);
        hr = ObjRef.GetRelationObjects(bstrRole, 1, lstObjects, lstLinks);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"ObjRef.GetRelationObjects", hr);
            return hr;
        }
        for (COtlObjectRef* pRelated : lstObjects) {
            CComBSTR bstrRelatedClass;
            pRelated->GetClassName(bstrRelatedClass);
            if (CStringHelper::BSTRCompare(bstrRelatedClass, bstrClass, 0) == 0) {
                CComVariant value;
                hr = GetObjValue(*pRelated, bstrProperty, value);
                if (FAILED(hr)) {
                    BOM_FAIL(op, L"CBomCommon::GetObjValue", hr);
                    return hr;
                }
                if (bAny) strJoined += strSign;
                strJoined += CVariantHelper::VariantToString(value);
                bAny = true;
            }
            // Here too, option 0 ends the loop after the first related object, whatever its class.
            if (nOption == 0) break;
        }
    }
    // If nothing matched, the text is empty but is still delivered as VT_BSTR. The early returns
    // above leave pValue as it was.
    VariantClear(pValue);
    return CVariantHelper::StringToVariant(strJoined, VT_BSTR, *pValue);
}

// Reads the joining options and the objects related through PartWithDrawings. The lists are filled
// with raw pointers, so the caller has to set up their guards before the call.
HRESULT CBomCommon::GetDrawings(const wchar_t* op, IKrOtlObject* pObject, long& nOption, CString& strSign,
                                std::list<COtlObjectRef*>& lstDocs, std::list<COtlLinkRef*>& lstLinks) {
    HRESULT hr = GetRelatedOption(&nOption, strSign);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"GetRelatedOption", hr);
        return hr;
    }
    hr = COtlObjectRef(pObject).GetRelationObjects(L"PartWithDrawings", 1, lstDocs, lstLinks);
    if (FAILED(hr)) {
        BOM_FAIL(op, L"objref.GetRelationObjects", hr);
        return hr;
    }
    return S_OK;
}

// bAny, not the length of the text, marks the first value. An empty first value therefore still
// counts: "" and "B" with the sign "," give ",B".
void CBomCommon::CValueJoin::Add(const VARIANT& value) {
    if (bAny) strText += strSign;
    strText += CVariantHelper::VariantToString(value);
    bAny = true;
}

// The walk shared by both kinds of drawing column. It passes each drawing of the output class to
// read, which adds its values to join. pValue is written at the very end, so a failure on the way
// leaves it untouched.
HRESULT CBomCommon::JoinDrawingValues(const wchar_t* op, IKrOtlObject* pObject,
                                      const CComBSTR& bstrOutputClass,
                                      const std::function<HRESULT(COtlObjectRef&, CValueJoin&)>& read,
                                      VARIANT* pValue) {
    long nOption = 0;
    CValueJoin join;
    std::list<COtlObjectRef*> lstDocs;
    std::list<COtlLinkRef*> lstLinks;
    CListAutoClean<COtlObjectRef> docsGuard(lstDocs);
    CListAutoClean<COtlLinkRef> linksGuard(lstLinks);
    HRESULT hr = GetDrawings(op, pObject, nOption, join.strSign, lstDocs, lstLinks);
    if (FAILED(hr)) return hr;
    for (COtlObjectRef* pDoc : lstDocs) {
        CComBSTR bstrDocClass;
        hr = pDoc->GetClassName(bstrDocClass);
        if (FAILED(hr)) {
            BOM_FAIL(op, L"ObjRef.GetClassName", hr);
            return hr;
        }
        // The class names are compared directly, so unlike the test in GetResultValue, this one
        // does not accept a derived class.
        if (CStringHelper::BSTRCompare(bstrDocClass, bstrOutputClass, 0) != 0) continue;
        hr = read(*pDoc, join);
        if (FAILED(hr)) return hr;
        // Drawings of other classes were skipped above, so option 0 ends the walk after the first
        // drawing that matched.
        if (nOption == 0) break;
    }
    VariantClear(pValue);
    return CVariantHelper::StringToVariant(join.strText, VT_BSTR, *pValue);
}

HRESULT CBomCommon::GetDocObjValue(IKrOtlObject* pObject, CComBSTR& bstrOutputClass, CComBSTR& bstrProperty,
                                   VARIANT* pValue) {
    const wchar_t* op = L"GetDocObjValue";
    // An item without an object has no drawings, and its cell keeps the content it came with.
    if (pObject == nullptr) return S_OK;
    return JoinDrawingValues(
        op, pObject, bstrOutputClass,
        [&](COtlObjectRef& doc, CValueJoin& join) {
            CComVariant value;
            HRESULT hr = GetObjValue(doc, bstrProperty, value);
            if (FAILED(hr)) {
                BOM_FAIL(op, L"CBomCommon::GetObjValue", hr);
                return hr;
            }
            // A drawing without the property still adds an empty value, because GetObjValue
            // reports that case as success.
            join.Add(value);
            return S_OK;
        },
        pValue);
}

// Goes one step further than GetDocObjValue: from each drawing to the objects related to it by
// bstrRole, of which those of class bstrClass give the values.
HRESULT CBomCommon::GetDocRelatedObjVal(IKrOtlObject* pObject, CComBSTR& bstrOutputClass, BSTR bstrRole,
                                        BSTR bstrClass, BSTR bstrProperty, VARIANT* pValue) {
    const wchar_t* op = L"GetDocRelatedObjVal";
    if (pObject == nullptr) return S_OK;
    return JoinDrawingValues(
        op, pObject, bstrOutputClass,
        [&](COtlObjectRef& doc, CValueJoin& join) {
            std::list<COtlObjectRef*> lstRelated;
            std::list<COtlLinkRef*> lstRelatedLinks;
            // Set up inside the callback, so the related objects of one drawing are handed to
            // their guards before the next drawing is read.
            CListAutoClean<COtlObjectRef> relatedGuard(lstRelated);
            CListAutoClean<COtlLinkRef> relatedLinksGuard(lstRelatedLinks);
            HRESULT hr = doc.GetRelationObjects(bstrRole, 1, lstRelated, lstRelatedLinks);
            if (FAILED(hr)) {
                BOM_FAIL(op, L"(*itr)->GetRelationObjects", hr);
                return hr;
            }
            // The loop takes in all matching objects of the drawing. Option 0 limits the number of
            // drawings, not the number of objects found through one of them.
            for (COtlObjectRef* pRelated : lstRelated) {
                CComBSTR bstrRelatedClass;
                hr = pRelated->GetClassName(bstrRelatedClass);
                if (FAILED(hr)) {
                    BOM_FAIL(op, L"pIdObj->get_class_name", hr);
                    return hr;
                }
                if (CStringHelper::BSTRCompare(bstrRelatedClass, bstrClass, 0) != 0) continue;
                CComVariant value;
                hr = GetObjValue(*pRelated, bstrProperty, value);
                if (FAILED(hr)) {
                    BOM_FAIL(op, L"CBomCommon::GetObjValue", hr);
                    return hr;
                }
                join.Add(value);
            }
            return S_OK;
        },
        pValue);
}
