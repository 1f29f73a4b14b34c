// The value computer of one report run: the values of the template's cells for the entry object and
// of its list columns for the engine's result items, the quantities along the structure, the totals
// over result items that count as the same, and the merge key that says which items are the same.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>
#include <KrPlatform.h>
#include <MetaModelAccess.h>
#include <ScriptHost.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class COtlObjectRef;
class COtlLinkRef;

// Merge keys in the users' order for names (pinyin, numbers by value).
struct PinyinLess {
    bool operator()(const CString& a, const CString& b) const;
};

// Merge keys are only looked up, never listed in order, and two keys are the same key only when
// they are the same text: a hash of the text finds them without comparing names the users' way.
struct MergeKeyHash {
    size_t operator()(const CString& s) const {
        return std::hash<std::wstring_view>()(
            std::wstring_view(s.GetString(), static_cast<size_t>(s.GetLength())));
    }
};

// The items of one key in the order they were entered; kept contiguous, since a large report
// holds one per result item.
typedef std::vector<CAdapt<CComPtr<IKrCslReportResultItem>>> ResultItemList;

// The shape of an open-addressed table: a power of two of slots at most three quarters full,
// a key's first slot taken from the top bits of its multiplied hash.
class CFlatTableShape {
public:
    static bool Fits(size_t nCount, size_t nSlots) { return nCount * 4 <= nSlots * 3; }
    // The number of slots for nCount keys, from now on the table's.
    size_t Resize(size_t nCount) {
        size_t nSize = 16;
        while (!Fits(nCount, nSize)) nSize *= 2;
        m_nShift = 64;
        for (size_t n = nSize; n > 1; n >>= 1) --m_nShift;
        return nSize;
    }
    size_t Start(uint64_t nHash) const { return static_cast<size_t>((nHash * 0x9E3779B97F4A7C15ull) >> m_nShift); }

private:
    unsigned m_nShift = 64;
};

// Merge keys to the items of each key, as a map: the list writers ask it once or twice per row
// whether a key was written. The slots (hash, text and entry of each key) lie in one array, so a
// look costs the slot and the key's text; the entries stay where they are while keys are added.
class SameResultMap {
public:
    typedef std::pair<const CString, ResultItemList> value_type;
    typedef value_type* iterator;
    typedef const value_type* const_iterator;

    SameResultMap() = default;
    SameResultMap(const SameResultMap&) = delete;
    SameResultMap& operator=(const SameResultMap&) = delete;

    iterator find(const CString& key) { return find(View(key)); }
    const_iterator find(const CString& key) const { return find(View(key)); }
    // The key by its text.
    iterator find(std::wstring_view key) { return Find(key, std::hash<std::wstring_view>()(key)); }
    const_iterator find(std::wstring_view key) const {
        return const_cast<SameResultMap*>(this)->Find(key, std::hash<std::wstring_view>()(key));
    }
    iterator end() noexcept { return nullptr; }
    const_iterator end() const noexcept { return nullptr; }
    bool empty() const noexcept { return m_entries.empty(); }
    size_t size() const noexcept { return m_entries.size(); }
    ResultItemList& operator[](const CString& key);
    ResultItemList& operator[](CString&& key);

private:
    struct Slot {
        uint32_t nHash = 0;     // the low half of the key's hash
        int nLength = 0;        // the key's length
        const wchar_t* pszKey = nullptr;  // the entry's key text
        value_type* pEntry = nullptr;     // null: a free slot
    };
    size_t Start(size_t nHash) const { return m_shape.Start(nHash); }
    static std::wstring_view View(const CString& key) {
        return std::wstring_view(key.GetString(), static_cast<size_t>(key.GetLength()));
    }
    value_type* Find(std::wstring_view key, size_t nHash);
    template <class Key>
    ResultItemList& Add(Key&& key);
    void Place(value_type* pEntry, size_t nHash);
    // Room for n keys without growing.
    void Grow(size_t n);
    std::vector<Slot> m_slots;
    CFlatTableShape m_shape;
    std::deque<value_type> m_entries;
};

// A table of 64-bit keys (never 0) to small values, open-addressed in one array: a large report
// asks it once or more per result item, and a node-based map costs a miss of the cache for the
// bucket and another for the node every time.
template <class V>
class CFlatIndex {
public:
    V* Find(uint64_t nKey) {
        if (m_slots.empty()) return nullptr;
        for (size_t i = Start(nKey);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].nKey == nKey) return &m_slots[i].value;
            if (m_slots[i].nKey == 0) return nullptr;
        }
    }
    // For a key not in the table.
    V& Add(uint64_t nKey, const V& value) {
        Reserve(m_nCount + 1);
        size_t i = Start(nKey);
        while (m_slots[i].nKey != 0) i = (i + 1) & (m_slots.size() - 1);
        m_slots[i].nKey = nKey;
        m_slots[i].value = value;
        ++m_nCount;
        return m_slots[i].value;
    }
    // Room for nCount keys without growing.
    void Reserve(size_t nCount) {
        if (CFlatTableShape::Fits(nCount, m_slots.size())) return;
        std::vector<Slot> old(m_shape.Resize(nCount));
        old.swap(m_slots);
        for (const Slot& one : old) {
            if (one.nKey == 0) continue;
            size_t i = Start(one.nKey);
            while (m_slots[i].nKey != 0) i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = one;
        }
    }

private:
    struct Slot {
        uint64_t nKey = 0;
        V value{};
    };
    size_t Start(uint64_t nKey) const { return m_shape.Start(nKey); }
    std::vector<Slot> m_slots;
    size_t m_nCount = 0;
    CFlatTableShape m_shape;
};

class CBomCommon {
public:
    CBomCommon();
    ~CBomCommon();
    CBomCommon(const CBomCommon&) = delete;
    CBomCommon& operator=(const CBomCommon&) = delete;

    HRESULT Init(IKrCslReportEngine* pEngine);

    HRESULT GetCellValue(IKrOtlObject* pObject, CComPtr<IKrMetaReportCell>& pCell, CComVariant& value);
    HRESULT GetResultValue(int nRow, IKrCslReportResultItem* pItem, IKrMetaReportListItem* pColumn,
                           VARIANT* pValue, SameResultMap* pWritten);
    HRESULT CreateResultItemKeyVal(IKrCslReportResultItem* pItem, CString& strKey);
    HRESULT GetSameResultMergeFlag(IKrMetaReportTemplate* pTemplate, VARIANT_BOOL* pMerge);

    // Quantities: of the item for the whole production, for one product set, and the totals of
    // both over the item's merge key ("---" once the key was written). A quantity that cannot be
    // computed (a link quantity that is no number) is logged and gives S_FALSE with an empty value.
    HRESULT GetResultSimpleNum(IKrCslReportResultItem* pItem, VARIANT* pValue);
    HRESULT GetResultSingleSetNum(IKrCslReportResultItem* pItem, VARIANT* pValue);
    HRESULT GetResultTotalNum(IKrCslReportResultItem* pItem, VARIANT* pValue, SameResultMap* pWritten);
    HRESULT GetSingleSetTotalNum(IKrCslReportResultItem* pItem, VARIANT* pValue, SameResultMap* pWritten);

    HRESULT GetObjValue(IKrOtlObject* pObject, BSTR bstrProperty, CComVariant& value);
    HRESULT GetLinkValue(IKrOtlLink* pLink, CComBSTR& bstrProperty, CComVariant& value);
    static HRESULT SetDoubleValByProperty(CComVariant& value, IKrMetaProperty* pProperty);

    // While a list's rows are written, each item's quantity is worked out once and kept (its
    // children's build on it, and every total of a key asks for all of the key's items). Nothing
    // changes the structure then but a script, and each script drops what was kept; outside the
    // rows nothing is kept, so a value read after a change is the new one.
    void KeepQuantities(bool bKeep);
    void ForgetQuantities() { ++m_nQuantityTurn; }

private:
    HRESULT GetSameResult(IKrCslReportResultItem* pItem, ResultItemList& lst);
    // Walks the result set: onCount(n) once with its size (when not empty), then onItem for each
    // item; a failure ends the walk, told under op.
    template <class OnCount, class OnItem>
    HRESULT ForEachResultItem(const wchar_t* op, OnCount&& onCount, OnItem&& onItem);
    // With the script: the map's own list of the item's key (null for a key no item of the result
    // set has), the map built once over the result set; the totals walk it in place.
    HRESULT FindSameResult(const wchar_t* op, IKrCslReportResultItem* pItem, const ResultItemList*& pList);
    HRESULT GetCellValueByScript(BSTR bstrScript, IKrOtlObject* pObject, VARIANT* pValue);
    HRESULT GetResultValueByScript(BSTR bstrScript, IKrCslReportResultItem* pItem, VARIANT* pValue);
    HRESULT RunValueScript(const wchar_t* pszOperation, const wchar_t* pszQueryStep, BSTR bstrScript,
                           IUnknown* pArgument, VARIANT* pValue);
    HRESULT GetProductionNumber(const wchar_t* pszOperation, VARIANT* pValue);
    HRESULT GetQuantity(IKrCslReportResultItem* pItem, bool bWhole, VARIANT* pValue);
    struct CKnownItem;
    // GetQuantity without the kept quantities (its own parent's through them); pEntry: the item's
    // entry while quantities are kept (else null).
    HRESULT ReadQuantity(IKrCslReportResultItem* pItem, bool bWhole, VARIANT* pValue, CKnownItem* pEntry);
    HRESULT GetTotal(IKrCslReportResultItem* pItem, bool bWhole, VARIANT* pValue, SameResultMap* pWritten);
    HRESULT GetRelatedOption(long* pOption, CString& strSign);
    // The related option (nOption, strSign) and the part's drawings, for the drawing values.
    HRESULT GetDrawings(const wchar_t* op, IKrOtlObject* pObject, long& nOption, CString& strSign,
                        std::list<COtlObjectRef*>& lstDocs, std::list<COtlLinkRef*>& lstLinks);
    HRESULT GetRelatedObjVal(IKrCslReportResultItem* pItem, BSTR bstrRole, BSTR bstrClass, BSTR bstrProperty,
                             VARIANT* pValue);
    HRESULT GetDocObjValue(IKrOtlObject* pObject, CComBSTR& bstrOutputClass, CComBSTR& bstrProperty, VARIANT* pValue);
    // pObject: the item's object, as the caller read it.
    HRESULT GetDocRelatedObjVal(IKrOtlObject* pObject, CComBSTR& bstrOutputClass, BSTR bstrRole,
                                BSTR bstrClass, BSTR bstrProperty, VARIANT* pValue);
    // Texts joined by the connect sign.
    struct CValueJoin {
        CString strSign, strText;
        bool bAny = false;
        void Add(const VARIANT& value);
    };
    // The values of the object's drawings of the output class, joined: read adds a drawing's own;
    // with relation option 0 the walk ends after the first drawing of that class.
    HRESULT JoinDrawingValues(const wchar_t* op, IKrOtlObject* pObject, const CComBSTR& bstrOutputClass,
                              const std::function<HRESULT(COtlObjectRef&, CValueJoin&)>& read,
                              VARIANT* pValue);

public:
    CComPtr<IKrCslReportEngine> m_pReportEngine;
    BOOL m_bSameResultScript;
    ScriptEngineHelper m_SehResultSame;
    SameResultMap m_mapSameResult;

private:
    CString m_strProduceNumber, m_strTotalNotAdded, m_strSingleSetTotal;
    // The property names every quantity asks for, made once.
    CComBSTR m_bstrSimpleTotal, m_bstrAssemblyQuantity;

    // The metadata of the properties a report reads, found once per class and property: every
    // row asks for the same few, and the model does not change while a report is written.
    // A report reads only a few, so they are looked through in turn.
    struct CPropertyMeta {
        bool bLink = false;
        CString strClass, strProperty;
        CMetaPropertyRef prop;
        BOOL bRef = FALSE;
    };
    // ppHint: where the caller keeps the entry it was given last (the same column or quantity asks
    // again and again, mostly for the same class); it is looked at first and set to the answer.
    // pEntry: the entry of the item whose object or link is read (null for none): the class name
    // found for it in this turn answers, and one read is kept there.
    HRESULT FindPropertyMeta(const wchar_t* pszOp, bool bLink, BSTR bstrClass, BSTR bstrProperty,
                             const CPropertyMeta*& pMeta, const CPropertyMeta** ppHint = nullptr);
    HRESULT GetObjValueHinted(IKrOtlObject* pObject, BSTR bstrProperty, CComVariant& value,
                              const CPropertyMeta** ppHint, CKnownItem* pEntry = nullptr);
    HRESULT GetLinkValueHinted(IKrOtlLink* pLink, CComBSTR& bstrProperty, CComVariant& value,
                               const CPropertyMeta** ppHint, CKnownItem* pEntry = nullptr);
    // The class name of the entry's object or link (pObject / pLink, as its item gives it), as
    // found in this turn; null when not known (no entry, nothing kept now, another turn).
    BSTR KnownObjectClass(const CKnownItem* pEntry, IKrOtlObject* pObject) const;
    BSTR KnownLinkClass(const CKnownItem* pEntry, IKrOtlLink* pLink) const;
    // Keeps the class name just read in the entry (as the report's one copy of that name).
    void KeepObjectClass(CKnownItem* pEntry, IKrOtlObject* pObject, const CComBSTR& bstrClass);
    void KeepLinkClass(CKnownItem* pEntry, IKrOtlLink* pLink, const CComBSTR& bstrClass);
    // The AssemblyQuantity of the entry's link (pLink, as its item gives it) as read in this turn,
    // when bstrProperty names it; null when not known. Keep...: keeps a value just read.
    // Whether bstrProperty names the assembly quantity, the only link value kept.
    bool IsAssemblyQuantity(const CComBSTR& bstrProperty) const;
    const VARIANT* KnownLinkQuantity(const CKnownItem* pEntry, IKrOtlLink* pLink, const CComBSTR& bstrProperty) const;
    void KeepLinkQuantity(CKnownItem* pEntry, IKrOtlLink* pLink, const CComBSTR& bstrProperty,
                          const CComVariant& value);
    // The report's copy of the class name (a report meets only a few), made on first sight.
    BSTR SharedClassName(const CComBSTR& bstrClass);
    std::list<CComBSTR> m_lstClassName;
    const CPropertyMeta* m_pQuantityMeta = nullptr;
    std::list<CPropertyMeta> m_lstPropertyMeta;
    // The link quantity's property (its precision) by link class (or for the root, without one).
    struct CPrecision {
        bool bRoot = false;
        CComBSTR bstrClass;  // the link's class (empty for the root)
        CMetaPropertyRef prop;
    };
    // The kept entry of the link's class (entries stay where they are while the report runs).
    HRESULT FindPrecision(IKrOtlLink* pLink, const wchar_t* op, const CPrecision*& pPrecision,
                          CKnownItem* pEntry = nullptr);
    // GetLinkValue for a link whose class name the caller has just read; pInfo: the link's
    // property set when the caller holds it (else the link is asked for it).
    HRESULT GetLinkValueOfClass(IKrOtlLink* pLink, BSTR bstrClass, CComBSTR& bstrProperty, CComVariant& value,
                                const CPropertyMeta** ppHint = nullptr, IKrPropertySet* pInfo = nullptr,
                                CKnownItem* pEntry = nullptr);
    std::list<CPrecision> m_lstPrecision;
    // What is known of an item, found with one lookup: the merge key made of class and identity
    // (each item's is asked for by the list, the totals and the map of equal items) and, while
    // KeepQuantities is on, its quantities (for one set and for the whole production): only
    // quantities that were numbers (S_OK), so every failure is met and logged as before. A
    // quantity counts only when kept in the current turn: ForgetQuantities starts a new one.
    // Likewise the class names of its object and link (a row reads several values of each; only
    // a script can change a class name, and every script starts a new turn).
    struct CKnownItem {
        CComPtr<IKrCslReportResultItem> pItem;  // keeps the key's item alive
        bool bKey = false;
        uint32_t nIndex = 0;  // its place among the entries, in the order they were made
        // The key's parts: its class (the report's copy of the text as it stands in the key, in
        // m_lstKeyClass) and its identity; two items have the same key when both are the same.
        // The code: the class's place in m_lstKeyClass (from 1) and the identity.
        const std::wstring* pKeyClass = nullptr;
        uint64_t nKeyCode = 0;
        uint32_t nSame = kNoSame;  // the key's group in m_vecSame, once built (kNoSame: none)
        CComVariant value[2];                   // [1]: for the whole production
        unsigned long long nTurn[2] = {0, 0};   // the turn the quantity was kept in (0: never)
        CComPtr<IKrOtlObject> pClassObject;     // the object and link the class names are of
        CComPtr<IKrOtlLink> pClassLink;
        BSTR bstrObjectClass = nullptr, bstrLinkClass = nullptr;  // in m_lstClassName
        unsigned long long nObjectTurn = 0, nLinkTurn = 0;
        // Likewise its link's AssemblyQuantity as read (the list's column and the quantities ask
        // for it both).
        CComPtr<IKrOtlLink> pQuantityLink;
        CComVariant linkQuantity;
        unsigned long long nLinkQuantityTurn = 0;
    };
    typedef CKnownItem CKnownKey;
    static constexpr uint32_t kNoSame = ~0u;
    // bInOrder: asked by a walk of the result set in its order (the rows, the groups' build),
    // whose entries were made in that order: the entry after the one such a walk found last is
    // looked at before the table.
    CKnownItem& ItemEntry(IKrCslReportResultItem* pItem, bool bInOrder = false);
    CKnownItem& EntryAt(size_t nIndex) { return m_vecItemBlock[nIndex / kItemBlock][nIndex % kItemBlock]; }
    size_t m_nInOrderNext = 0;
    HRESULT FindItemKey(IKrCslReportResultItem* pItem, CKnownKey*& pKnown);
    // The text of a key made of class and identity ("Part_123"), made in text.
    struct CKeyText {
        wchar_t sz[160];
        std::wstring strLong;
    };
    static std::wstring_view KeyText(const CKnownItem& one, CKeyText& text);
    // The entries, in blocks that never move, mostly in the order of the result set (which the
    // map of equal items and the list's rows walk); found by the item through m_itemIndex.
    static constexpr size_t kItemBlock = 256;
    std::vector<std::unique_ptr<CKnownItem[]>> m_vecItemBlock;
    size_t m_nItems = 0;
    CFlatIndex<CKnownItem*> m_itemIndex;
    // The class texts of the keys made of class and identity, each once (a report meets a few):
    // its place in this list (from 1) and the identity make the key's code.
    std::list<std::wstring> m_lstKeyClass;
    // Without the script the items of one key are a group: m_vecSameItem holds the entries of
    // each group in turn (in the order of the result set), m_vecSame where each group's are.
    struct CSameGroup {
        uint32_t nFirst = 0, nCount = 0;
    };
    std::vector<CSameGroup> m_vecSame;
    std::vector<CKnownItem*> m_vecSameItem;
    CFlatIndex<uint32_t> m_sameIndex;  // key code -> group
    bool m_bSameBuilt = false;
    HRESULT BuildSameGroups(const wchar_t* op);
    // The group of the item's key (null for a key no item of the result set has).
    HRESULT FindSameGroup(const wchar_t* op, CKnownItem& known, const CSameGroup*& pGroup);
    HRESULT GetQuantityOf(CKnownItem& one, bool bWhole, VARIANT* pValue);
    // The entries of the last two items asked for (entries stay where they are and are never
    // taken out): a row asks for its own item several times, the items below an assembly for the
    // assembly's, and each look in the map is a miss of the cache in a large list.
    CKnownItem* m_pRecentItem[2] = {nullptr, nullptr};

    // What a list column says of itself (its names, script and which value it asks for), read
    // once per report: every row asks each column again, and the template does not change while
    // the report is written.
    struct CColumnInfo {
        CComPtr<IKrMetaReportListItem> pColumn;  // keeps the key's column alive
        CComBSTR bstrName, bstrScript, bstrOutputClass, bstrClassName, bstrRole, bstrProperty;
        bool bSequence = false;        // named by glossary term 60
        bool bTotal = false;           // named by glossary term 62
        bool bSingleSetTotal = false;  // named by string 4018
        bool bTotalNotAdded = false;   // named by string 4030 (full-width parentheses taken as ASCII)
        bool bReference = false;       // the link property "Reference"
        bool bLatin = false;           // a name in Latin letters (YES/NO rather than the Chinese words)
        // The property's metadata as last found for the column's object or link.
        const CPropertyMeta* pObjMeta = nullptr;
        const CPropertyMeta* pLinkMeta = nullptr;
        size_t nOrder = 0;  // its place in m_vecColumnOrder
    };
    HRESULT GetColumnInfo(IKrMetaReportListItem* pColumn, CColumnInfo*& pInfo);
    std::unordered_map<IKrMetaReportListItem*, CColumnInfo> m_mapColumn;
    // The columns in the order first asked, and where the next one is likely found: a row asks
    // its columns in turn.
    std::vector<CColumnInfo*> m_vecColumnOrder;
    size_t m_nColumnNext = 0;

    bool m_bKeepQuantities = false;
    unsigned long long m_nQuantityTurn = 1;
};
