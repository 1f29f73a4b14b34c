// CBehaviorParameterHelper and CTreeViewHelper: a behaviour's window and the trees' update after a
// change below an object.
#include <BehaviorAccess.h>

#include <vector>

#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/views/UiArray.h"
#include "host/plm/views/UiMainWnd.h"

CBehaviorParameterHelper::CBehaviorParameterHelper(IKrPlmBehaviorParameter* pParam) : m_pParam(pParam) {}
CBehaviorParameterHelper::~CBehaviorParameterHelper() = default;

// A command of a tree view comes from its first selected node: that node is the current window.
HRESULT CBehaviorParameterHelper::GetCurUIWnd(IKrUIWnd** ppWnd) const {
    if (ppWnd == nullptr) return E_POINTER;
    *ppWnd = nullptr;
    if (!m_pParam) return E_POINTER;
    CComPtr<IKrUIWnd> pWnd;
    HRESULT hr = m_pParam->get_current_uiwnd(&pWnd);
    if (FAILED(hr)) return hr;
    // A window that is no tree view is handed out as it is. A null window also passes through,
    // since querying null gives null.
    if (CComQIPtr<IKrUITreeView> pTree{pWnd.p}) {
        CComVariant selected;
        if (FAILED(hr = pTree->get_selected_node(&selected))) return hr;
        std::vector<CComPtr<IDispatch>> nodes;
        if (FAILED(hr = KrArrayFromVariant(&selected, nodes))) return hr;
        // With nothing selected, or a null first element, the tree view itself remains the current
        // window.
        if (!nodes.empty() && nodes.front()) {
            // The pointer must be empty before its address is passed again, or the old reference
            // would be lost. pTree still holds the tree.
            pWnd.Release();
            if (FAILED(
                    hr = nodes.front()->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(&pWnd))))
                return hr;
        }
    }
    *ppWnd = pWnd.Detach();
    return S_OK;
}

HRESULT CBehaviorParameterHelper::GetCurUIWndObjectSet(IKrOtlObjectSet** ppObjSet) const {
    if (ppObjSet == nullptr) return E_POINTER;
    *ppObjSet = nullptr;
    CComPtr<IKrUIWnd> pWnd;
    HRESULT hr = GetCurUIWnd(&pWnd);
    if (FAILED(hr)) return hr;
    // Success with a null set means that there is no current window, so callers must test the
    // pointer as well as the result.
    if (!pWnd) return S_OK;
    return pWnd->get_obj_set(ppObjSet);
}

HRESULT CTreeViewHelper::UpdatePrdFolderInfo(IKrOtlObject* pObject) {
    if (pObject == nullptr) return E_POINTER;
    const kr::store::Id id = KrIdOf(pObject);
    // An object without a store id is refused here, so the structure update starts only from a
    // real id.
    if (id == kr::store::kNoId) return E_INVALIDARG;
    return KrShowStructureChangeBelow(id);
}

