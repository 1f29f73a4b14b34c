// The new identity number of a copied part, made from the pattern of "PartIdentityNoCopy.xml" in the
// application configuration folder: "%t" the server time, "%c" a running counter, "[property]" a
// property of the copied part, "[]" removed. One instance for the life of the module.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <ObjectModelAccess.h>

#include <list>

class CPartIdentityNoCopy {
public:
    static CPartIdentityNoCopy* Instance();

    // Sets the object's "IdentityNo" from the pattern; nothing when there is no pattern.
    HRESULT ExeCopy(IKrOtlObject* pObject);
    // Reads the pattern and the part properties it names, unless that was done already. A missing
    // file is looked for again on the next call.
    HRESULT Init();

    HRESULT ExeReplaceTime(CString& strText);
    HRESULT ExeReplaceCount(CString& strText);
    HRESULT ExeReplaceProp(CString& strText, COtlObjectRef& object);

    // Position of the first occurrence of the token, letter case ignored; -1 when there is none.
    static int FindNoCase(const CString& strText, CString strToken);
    // Replaces every occurrence of the characters the first occurrence of the token (in any case)
    // has in the text.
    static void ReplaceNoCase(CString& strText, CString strToken, CString strReplace);

private:
    int m_bInit = 0;
    CString m_strFormat;
    int m_nCount = 0;
    std::list<double> m_lstUsedTime;
    std::list<CString> m_lstProp;
};
