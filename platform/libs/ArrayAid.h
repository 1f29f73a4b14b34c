// ArrayAid: a list of strings as the platform passes it in a VARIANT: VT_DISPATCH holding a new
// string array object (IKrStringArray, class CLSID_KrStringArray) with the strings in list order.
// The module's own CArrHelper offers it as CArrHelper::StringList2Var by forwarding here.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <KrPlm.h>

#include <list>

class KR_EXPORT CArrayAidHelper {
public:
    // *pVar is cleared first. Every string of the list (a null one as an empty string) is added to
    // a new string array object, also for an empty list. E_POINTER for a null pVar; the HRESULT of
    // creating the array or of adding a string, with *pVar left empty.
    static HRESULT StringList2Var(const std::list<CAdapt<CComBSTR>>& lst, VARIANT* pVar);
};
