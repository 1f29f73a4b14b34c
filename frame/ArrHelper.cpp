/*
 * Keeps the array's class id and the ArrayAid call out of the header by forwarding to the two
 * helpers.
 */
#include "ArrHelper.h"

#include <ArrayAid.h>

#include "ObjectCreator.h"

HRESULT CArrHelper::CreateArray(CComPtr<IKrIDispatchArray>& pArray) {
    return CObjectCreator::Create(CLSID_KrIDispatchArray, pArray);
}

HRESULT CArrHelper::StringList2Var(const std::list<CAdapt<CComBSTR>>& lst, VARIANT* pVar) {
    return CArrayAidHelper::StringList2Var(lst, pVar);
}
