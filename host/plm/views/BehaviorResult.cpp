/*
 * Makes the result object of a behaviour, which holds a single execution directive and gives back
 * whichever value was put last.
 */
#include "host/plm/views/Behavior.h"
#include "host/com/ComObject.h"

namespace {

class KrBehaviorResult final : public KrComObject<IKrPlmBehaviorResult> {
public:
    HRESULT STDMETHODCALLTYPE get_execution_directive(LONG* pDirective) override {
        if (pDirective == nullptr) return E_POINTER;
        *pDirective = m_directive;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_execution_directive(LONG nDirective) override {
        m_directive = nDirective;
        return S_OK;
    }

private:
    // A reader gets this value when the behaviour never puts a directive, so doing nothing means
    // going on.
    LONG m_directive = KR_EXECUTION_DIRECTIVE_CONTINUE;
};

}  // namespace

HRESULT KrNewBehaviorResult(IKrPlmBehaviorResult** ppResult) {
    if (ppResult == nullptr) return E_POINTER;
    *ppResult = new KrBehaviorResult;
    return S_OK;
}
