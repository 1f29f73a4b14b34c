// The platform's array object as the host's services hand lists out: a VARIANT (VT_DISPATCH)
// holding an IKrIDispatchArray of the elements, in order.
#pragma once

#include <KrPlatform.h>

#include <vector>

HRESULT KrMakeArrayVariant(const std::vector<IDispatch*>& elements, VARIANT* pOut);
