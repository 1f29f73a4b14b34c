#include "host/plm/views/Behavior.h"
#include "host/com/ComObject.h"

namespace {

// An event behaviour's parameter carries nothing the module reads.
class KrEventParameter final : public KrComObject<IKrPlmEventParameter> {};

}  // namespace

HRESULT KrNewEventParameter(IKrPlmEventParameter** ppParameter) {
    if (ppParameter == nullptr) return E_POINTER;
    *ppParameter = new KrEventParameter;
    return S_OK;
}
