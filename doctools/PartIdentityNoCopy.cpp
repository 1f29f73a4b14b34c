/*
 * Fills a configured pattern with values and writes the result to the object's "IdentityNo".
 * ExeCopy first calls Init, which loads the pattern and notes the part properties it names, and
 * then replaces time, counter and properties on a working copy. The counter and the list of used
 * times belong to the single instance, so they carry on from one copied part to the next and start
 * afresh when the module is loaded again.
 */
#include "PartIdentityNoCopy.h"

#include <FileSystemAid.h>
#include <MetaModelAccess.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>
#include <XmlIo.h>
#include <comdef.h>

#include "frame/KrToolsDll.h"

namespace {

// Hands hr back unchanged, so that a caller can log and return in one statement. A failure inside
// Init is logged there and once more by ExeCopy.
HRESULT LogFailed(const wchar_t* pszMethod, const wchar_t* pszStep, HRESULT hr) {
    g_log.Print(1, L"---- CPartIdentityNoCopy::%s failed at %s<hr=0x%x>!\n", pszMethod, pszStep, hr);
    return hr;
}

// "%f" prints six decimals, so 45000.25 becomes "45000.250000". ExeReplaceTime uses this same text
// both to compare times and to fill the pattern.
CString FormatTime(double dTime) {
    CString strTime;
    strTime.Format(L"%f", dTime);
    return strTime;
}

}  // namespace

CPartIdentityNoCopy* CPartIdentityNoCopy::Instance() {
    static CPartIdentityNoCopy s_instance;
    return &s_instance;
}

// Both strings are lowered as copies, so the caller's text keeps its case and the position found
// also holds in the original.
int CPartIdentityNoCopy::FindNoCase(const CString& strText, CString strToken) {
    CString strLower = strText;
    strLower.MakeLower();
    strToken.MakeLower();
    return strLower.Find(strToken);
}

// With the text "%T-%t-%T" and the token "%t" the first hit is "%T", so both "%T" are replaced and
// "%t" stays. A text without the token is left as it is.
void CPartIdentityNoCopy::ReplaceNoCase(CString& strText, CString strToken, CString strReplace) {
    int nPos = FindNoCase(strText, strToken);
    if (nPos < 0) return;
    // Only the spelling met first is replaced, wherever it occurs.
    CString strFound = strText.Mid(nPos, strToken.GetLength());
    strText.Replace(strFound, strReplace);
}

// m_bInit is set only after the last step, so a failure on the way makes the next call start
// again. A missing file counts as success with an empty pattern, on which ExeCopy then does
// nothing.
HRESULT CPartIdentityNoCopy::Init() {
    if (m_bInit) return S_OK;

    CString strPath;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strPath);
    if (FAILED(hr)) return LogFailed(L"Init", L"CSystemPathHelper::GetApplicationConfigPath", hr);
    strPath += L"\\PartIdentityNoCopy.xml";
    if (!CFilePathHelper::FilePathExists(strPath)) return S_OK;  // looked for again next time

    try {
        CXmlReader reader;
        reader.LoadFile(strPath);
        while (reader.Read()) {
            // Nodes of other names are skipped. If several Format attributes turn up, the last one
            // read wins.
            if (CStringHelper::BSTRCompare(reader.GetNodeName(), L"IdentityNo", 0) != 0) continue;
            while (reader.ReadAttribute()) {
                if (CStringHelper::BSTRCompare(reader.GetAttrbuteName(), L"Format", 0) == 0)
                    m_strFormat = reader.GetAttrbuteValue();
            }
        }
    } catch (CException* e) {
        // MFC exceptions are caught by pointer, and the catcher has to free them.
        e->Delete();
        return LogFailed(L"Init", L"CXmlReader::LoadFile", E_FAIL);
    } catch (const _com_error&) {
        return LogFailed(L"Init", L"CXmlReader::Read", E_FAIL);
    } catch (...) {
        return LogFailed(L"Init", L"CXmlReader::Read", E_FAIL);
    }

    CComBSTR bstrClass;
    hr = CMetaOverrideCfgMgr::Instance()->GetCurrentAppOverrideMetaClass(L"part", L"copy", bstrClass);
    if (FAILED(hr)) return LogFailed(L"Init", L"CMetaOverrideCfgMgr::GetCurrentAppOverrideMetaClass", hr);
    CMetaClassRef partClass;
    hr = partClass.Create(bstrClass);
    if (FAILED(hr)) return LogFailed(L"Init", L"CMetaClassRef::Create", hr);
    std::list<CMetaPropertyRef> lstProperty;
    hr = partClass.GetAllProperty(lstProperty);
    if (FAILED(hr)) return LogFailed(L"Init", L"CMetaClassRef::GetAllProperty", hr);

    // The properties of the class are looked up in the pattern, not the other way round, so a
    // bracketed name that is no property of the class is never listed and stays in the number as
    // plain text.
    for (const CMetaPropertyRef& property : lstProperty) {
        CComBSTR bstrName;
        hr = property.GetInternalName(bstrName);
        if (FAILED(hr)) return LogFailed(L"Init", L"CMetaPropertyRef::GetInternalName", hr);
        CString strName(bstrName);
        if (FindNoCase(m_strFormat, L"[" + strName + L"]") < 0) continue;
        // One entry per name is enough, since it serves each further occurrence of the same
        // spelling. The check also keeps a repeated Init from listing names again that an earlier,
        // failed run had already added.
        bool bListed = false;
        for (const CString& strListed : m_lstProp)
            if (CStringHelper::BSTRCompare(strListed, strName, 1) == 0) bListed = true;
        if (!bListed) m_lstProp.push_back(strName);
    }

    m_bInit = 1;
    return S_OK;
}

HRESULT CPartIdentityNoCopy::ExeCopy(IKrOtlObject* pObject) {
    HRESULT hr = Init();
    if (FAILED(hr)) return LogFailed(L"ExeCopy", L"Init", hr);
    if (m_strFormat.IsEmpty()) return S_OK;

    COtlObjectRef object(pObject);
    CComVariant varOld;
    hr = object.GetPropertyValue(L"IdentityNo", varOld);
    if (hr == static_cast<HRESULT>(0x83060100)) hr = S_OK;  // none yet
    if (FAILED(hr)) return LogFailed(L"ExeCopy", L"GetPropertyValue", hr);

    // The replacements work on a copy, because m_strFormat has to keep its tokens for the next
    // part.
    CString strText = m_strFormat;
    hr = ExeReplaceTime(strText);
    if (FAILED(hr)) return LogFailed(L"ExeCopy", L"ExeReplaceTime", hr);
    hr = ExeReplaceCount(strText);
    if (FAILED(hr)) return LogFailed(L"ExeCopy", L"ExeReplaceCount", hr);
    // Properties come last, so that a property value which happens to contain "%t" or "%c" is not
    // taken for a token.
    hr = ExeReplaceProp(strText, object);
    if (FAILED(hr)) return LogFailed(L"ExeCopy", L"ExeReplaceProp", hr);

    CComVariant varNew;
    hr = CVariantHelper::StringToVariant(strText, VT_BSTR, varNew);
    if (FAILED(hr)) return LogFailed(L"ExeCopy", L"CVariantHelper::StringToVariant", hr);
    hr = object.SetPropertyValue(L"IdentityNo", varNew);
    if (FAILED(hr)) return LogFailed(L"ExeCopy", L"SetPropertyValue", hr);
    return hr;
}

HRESULT CPartIdentityNoCopy::ExeReplaceTime(CString& strText) {
    if (FindNoCase(strText, L"%t") < 0) return S_OK;

    CPlmSystemRef system;
    HRESULT hr = system.Create();
    if (FAILED(hr)) return LogFailed(L"ExeReplaceTime", L"CPlmSystemRef::Create", hr);
    double dTime = 0;
    hr = system.GetServerTime(dTime);
    if (FAILED(hr)) return LogFailed(L"ExeReplaceTime", L"GetServerTime", hr);

    // Two times are the same when they print the same: the number only carries six decimals, so
    // times closer than that would otherwise hand out one identity number twice.
    CString strTime = FormatTime(dTime);
    // A raised time may equal an entry already passed, so the search starts over after each step.
    // With 45000.25 and 45001.25 used and a server time of 45000.25, the time goes to 45001.25,
    // then to 45002.25, which is free.
    for (auto it = m_lstUsedTime.begin(); it != m_lstUsedTime.end();) {
        if (FormatTime(*it) == strTime) {
            dTime += 1.0;
            strTime = FormatTime(dTime);
            it = m_lstUsedTime.begin();
        } else {
            ++it;
        }
    }
    m_lstUsedTime.push_back(dTime);

    // The dashes belong to the replacement: "A%t" becomes "A--45000.250000".
    ReplaceNoCase(strText, L"%t", L"--" + strTime);
    return S_OK;
}

// Counts from 0, so "P%c" gives "P0", then "P1". The counter moves only for a pattern with "%c",
// and a number is used up even if a later step of ExeCopy fails.
HRESULT CPartIdentityNoCopy::ExeReplaceCount(CString& strText) {
    if (FindNoCase(strText, L"%c") < 0) return S_OK;
    CString strCount;
    strCount.Format(L"%d", m_nCount);
    ++m_nCount;
    ReplaceNoCase(strText, L"%c", strCount);
    return S_OK;
}

HRESULT CPartIdentityNoCopy::ExeReplaceProp(CString& strText, COtlObjectRef& object) {
    for (const CString& strName : m_lstProp) {
        CComVariant value;
        HRESULT hr = object.GetPropertyValue(strName, value);
        if (hr == static_cast<HRESULT>(0x83060100)) hr = S_OK;  // no value: empty text
        if (FAILED(hr)) return LogFailed(L"ExeReplaceProp", L"GetPropertyValue", hr);
        if (value.vt == VT_DISPATCH) {
            // The smart pointer holds its own reference, so the variant can be cleared and then
            // reused for the converted value. An object that is no lookup leaves the variant
            // empty.
            CComQIPtr<IKrOtlLookup> pLookup(value.pdispVal);
            value.Clear();
            if (pLookup) {
                hr = COtlLookupRef(pLookup).ToVariant(value);
                if (FAILED(hr)) return LogFailed(L"ExeReplaceProp", L"COtlLookupRef::ToVariant", hr);
            }
        }
        ReplaceNoCase(strText, L"[" + strName + L"]", CVariantHelper::VariantToString(value));
    }
    ReplaceNoCase(strText, L"[]", L"");
    return S_OK;
}
