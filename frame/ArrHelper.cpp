#include "ArrHelper.h"

#include "ObjectCreator.h"

HRESULT CArrHelper::CreateArray(CComPtr<IKrIDispatchArray>& pArray) {
    return CObjectCreator::Create(CLSID_KrIDispatchArray, pArray);
}
