// The lot-input behaviours of CToolsExport and the product tree's selection.
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <UiObjectAccess.h>

#include "ToolsExport.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/ObjectCreator.h"
#include "frame/PlatformError.h"
#include "frame/ResourceHandleSwitch.h"

namespace {

// The result of a call to this object is returned as the HRESULT of the failing method, so logging
// and leaving are one statement.
const CFailedLog LogFailed(L"CToolsExport");

// The behaviour ends with directive 3.
HRESULT Stop(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam) {
    CComPtr<IKrPlmBehaviorResult> pResult;
    HRESULT hr = pParam->get_result(&pResult);
    if (FAILED(hr)) return LogFailed(pszMethod, L"pParam->get_result", hr);
    // Success without a result object becomes E_POINTER, because the next call goes through the
    // pointer.
    if (!pResult) return LogFailed(pszMethod, L"pParam->get_result", E_POINTER);
    hr = pResult->put_execution_directive(KR_EXECUTION_DIRECTIVE_STOP);
    if (FAILED(hr)) return LogFailed(pszMethod, L"pResult->put_execution_directive", hr);
    return S_OK;
}

// Refusal: directive 3, the security message, E_PLM_CANCELLED.
HRESULT Refuse(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam, const CString& strMessage) {
    // The directive is set before the box is shown; if it cannot be set, that failure is returned
    // and the user sees no message.
    HRESULT hr = Stop(pszMethod, pParam);
    if (FAILED(hr)) return hr;
    QELUIMsgBox(strMessage, MB_ICONWARNING, 0);
    return E_PLM_CANCELLED;
}

// Builds the message from the behaviour parameter, for a user who may not run the behaviour at
// all. RefuseCreate is the counterpart for an object that may not be created.
HRESULT RefuseBehavior(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam) {
    CString strMessage;
    CErrMsgCreator creator;
    HRESULT hr = creator.CreateSecurityErrMsg(pParam, strMessage);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CErrMsgCreator::CreateSecurityErrMsg", hr);
    return Refuse(pszMethod, pParam, strMessage);
}

// The message is made for the Create method of the prototype's class, so it speaks of the object
// that was refused and not of the behaviour that was started.
HRESULT RefuseCreate(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam, IKrOtlObject* pPrototype) {
    CResourceHandleSwitch resources;
    CString strMessage;
    CErrMsgCreator creator;
    HRESULT hr = creator.CreateSecurityErrMsg(pPrototype, L"BaseBehavior", L"Create", strMessage);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CErrMsgCreator::CreateSecurityErrMsg", hr);
    return Refuse(pszMethod, pParam, strMessage);
}

// The behaviour check; S_FALSE after a refusal was handled (hrOut then holds the answer).
HRESULT CheckBehavior(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam, HRESULT& hrOut) {
    CSecurityHelper security;
    // Starts at 0, so a check that succeeds without writing the flag counts as a refusal.
    short sAllowed = 0;
    HRESULT hr = security.CheckObjectBehaviorMethod(pParam, &sAllowed);
    if (FAILED(hr)) {
        hrOut = LogFailed(pszMethod, L"CSecurityHelper::CheckObjectBehaviorMethod", hr);
        // A failed check comes back as S_FALSE too, with the logged error in hrOut. S_FALSE is a
        // success code, so callers must compare with S_OK; a FAILED test would let both cases go
        // on to the lot input.
        return S_FALSE;
    }
    if (sAllowed == 0) {
        hrOut = RefuseBehavior(pszMethod, pParam);
        return S_FALSE;
    }
    return S_OK;
}

// Turns the current object set into its object. A null at either step is reported as E_POINTER, so
// after S_OK the product is set and callers need no test of their own.
HRESULT ProductOf(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam, CComPtr<IKrOtlObject>& pProduct) {
    CComPtr<IKrOtlObjectSet> pObjSet;
    HRESULT hr = pParam->get_current_object_set(&pObjSet);
    if (FAILED(hr)) return LogFailed(pszMethod, L"pParam->get_current_object_set", hr);
    if (!pObjSet) return LogFailed(pszMethod, L"pParam->get_current_object_set", E_POINTER);
    hr = pObjSet->to_object(&pProduct);
    if (FAILED(hr)) return LogFailed(pszMethod, L"pObjSet->to_object", hr);
    if (!pProduct) return LogFailed(pszMethod, L"pObjSet->to_object", E_POINTER);
    return S_OK;
}

// The tool's lot input: S_FALSE is a cancel (directive 3, E_PLM_CANCELLED).
HRESULT RunLotInput(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam, IKrOtlObject* pProduct,
                    const wchar_t* pszClass) {
    CComPtr<IKrPrdStrMgr> pTool;
    HRESULT hr = CObjectCreator::Create(CLSID_KrPrdStrMgr, pTool);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CreatePrdStrMgr", hr);
    hr = pTool->lot_input_file(pProduct, CComBSTR(pszClass), -1, 0, 1);
    if (FAILED(hr)) return LogFailed(pszMethod, L"pPrdStrMgr->lot_input_file", hr);
    // S_FALSE passes the FAILED test above and needs its own branch. If the directive cannot be
    // set, that error is returned in place of the cancel code.
    if (hr == S_FALSE) {
        hr = Stop(pszMethod, pParam);
        if (FAILED(hr)) return hr;
        return E_PLM_CANCELLED;
    }
    return S_OK;
}

// Makes an object that has only a class name and is not stored here. CadLotInput needs such
// objects to ask for rights on something that does not exist yet; the lot input itself gets the
// class name, not the prototype.
HRESULT NewPrototype(const wchar_t* pszMethod, const wchar_t* pszClass, CComPtr<IKrOtlObject>& pObject) {
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObject, pObject);
    if (FAILED(hr)) return LogFailed(pszMethod, L"CreateInstance(Object)", hr);
    CComQIPtr<IKrOtlIdentifier> pIdentifier(pObject);
    if (!pIdentifier) return LogFailed(pszMethod, L"QueryInterface(IKrOtlIdentifier)", E_NOINTERFACE);
    hr = pIdentifier->set_class_name(CComBSTR(pszClass));
    if (FAILED(hr)) return LogFailed(pszMethod, L"pIdentifier->set_class_name", hr);
    return S_OK;
}

// Asks three questions in turn: may the behaviour run, may a part be created under the product,
// may a drawing be created in it. The first refusal ends the method. If the part is allowed and
// the drawing is not, the user gets the drawing's message and the product-structure tool is never
// created.
HRESULT CadLotInput(IKrPlmBehaviorParameter* pParam) {
    const wchar_t* const m = L"ShowCADLotInput";
    HRESULT hrOut = S_OK;
    if (CheckBehavior(m, pParam, hrOut) != S_OK) return hrOut;
    CComPtr<IKrOtlObject> pProduct;
    HRESULT hr = ProductOf(m, pParam, pProduct);
    if (FAILED(hr)) return hr;

    CComBSTR bstrPartClass;
    // The part class can be overridden for the current application, so the prototype takes the
    // class looked up here instead of a fixed name.
    hr = CMetaOverrideCfgMgr::Instance()->GetCurrentAppOverrideMetaClass(L"part", L"copy", bstrPartClass);
    if (FAILED(hr)) return LogFailed(m, L"CMetaOverrideCfgMgr::GetCurrentAppOverrideMetaClass", hr);
    CComPtr<IKrOtlObject> pPart;
    hr = NewPrototype(m, bstrPartClass, pPart);
    if (FAILED(hr)) return hr;
    CComPtr<IKrCslPerson> pUser;
    hr = pParam->get_current_user(&pUser);
    if (FAILED(hr)) return hr;
    {
        // Creator and creation date have to be on the prototype before the rights check below,
        // which is given the part as it stands at that moment.
        COtlObjectRef part(pPart);
        CComBSTR bstrUser;
        CCslPersonRef(pUser).GetName(bstrUser);
        part.SetPropertyValue(L"creator", CComVariant(bstrUser));
        SYSTEMTIME now;
        GetLocalTime(&now);
        CComVariant varNow;
        // The type is set by hand because SystemTimeToVariantTime writes a bare double; assigning
        // that double to the variant would make it VT_R8, a number and not a date. Noon on 1
        // January 1900, for example, is stored as 2.5.
        varNow.vt = VT_DATE;
        SystemTimeToVariantTime(&now, &varNow.date);
        part.SetPropertyValue(L"creationdate", varNow);
    }
    CSecurityHelper security;
    short sAllowed = 0;
    hr = security.CheckNewObjectBehaviorMethod(pPart, pProduct, L"TopAssemblyInProd", &sAllowed);
    if (FAILED(hr)) return hr;
    if (sAllowed == 0) return RefuseCreate(m, pParam, pPart);

    CComPtr<IKrOtlObject> pDrawing;
    hr = NewPrototype(m, L"drawing", pDrawing);
    if (FAILED(hr)) return hr;
    // Cleared so that the answer for the part cannot pass for the answer for the drawing.
    sAllowed = 0;
    hr = security.CheckNewObjectBehaviorMethod(pDrawing, pProduct, L"DocumentInProduct", &sAllowed);
    if (FAILED(hr)) return hr;
    if (sAllowed == 0) return RefuseCreate(m, pParam, pDrawing);

    return RunLotInput(m, pParam, pProduct, L"drawing");
}

// The common path of process-planning and 3D documents: only the behaviour check, with no
// prototypes. The method name is passed in so that log entries name the entry point that was
// called.
HRESULT DocumentLotInput(const wchar_t* pszMethod, IKrPlmBehaviorParameter* pParam, const wchar_t* pszClass) {
    CResourceHandleSwitch resources;
    HRESULT hrOut = S_OK;
    if (CheckBehavior(pszMethod, pParam, hrOut) != S_OK) return hrOut;
    CComPtr<IKrOtlObject> pProduct;
    HRESULT hr = ProductOf(pszMethod, pParam, pProduct);
    if (FAILED(hr)) return hr;
    return RunLotInput(pszMethod, pParam, pProduct, pszClass);
}

}  // namespace

HRESULT CToolsExport::ShowCADLotInput(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CToolsExport::ShowCADLotInput", [&] { return CadLotInput(pParam); });
}

HRESULT CToolsExport::ShowCappLotInput(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CToolsExport::ShowCappLotInput",
                               [&] { return DocumentLotInput(L"ShowCappLotInput", pParam, L"CappDocument"); });
}

HRESULT CToolsExport::Show3DLotInput(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CToolsExport::Show3DLotInput",
                               [&] { return DocumentLotInput(L"Show3DLotInput", pParam, L"3DDocument"); });
}

// Returns S_OK and leaves pNode as it was when there is no main window, tree bar, tree view or
// selection, so S_OK alone does not promise a node.
HRESULT CToolsExport::GetPrdTreeSelNode(IKrUITreeViewNodePtr& pNode) {
    const wchar_t* const m = L"GetPrdTreeSelNode";
    CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
    CComTreeBar* pTreeBar = pMainWnd != nullptr ? pMainWnd->GetTreeBar() : nullptr;
    if (pTreeBar == nullptr) return S_OK;
    CComTree* pTree = nullptr;
    HRESULT hr = pTreeBar->FindTree(L"TreeViewPrdTree", pTree);
    if (FAILED(hr)) return LogFailed(m, L"CComTreeBar::FindTree", hr);
    CComPtr<IKrUITreeView> pView;
    if (pTree != nullptr) {
        hr = pTree->GetTreeView(pView);
        if (FAILED(hr)) return LogFailed(m, L"CComTree::GetTreeView", hr);
    }
    CComVariant varNodes;
    if (pView) {
        hr = pView->get_selected_node(&varNodes);
        if (FAILED(hr)) return LogFailed(m, L"pTreeView->get_selected_node", hr);
    }
    // Without a tree view the variant was never filled, so this one test covers both a missing
    // view and an empty answer.
    if (varNodes.vt == VT_EMPTY) return S_OK;
    CComPtr<IKrIDispatchArray> pArray;
    hr = CObjectCreator::Create(CLSID_KrIDispatchArray, pArray);
    if (FAILED(hr)) return LogFailed(m, L"CreateDispatchArray", hr);
    hr = pArray->create_from(&varNodes);
    if (FAILED(hr)) return LogFailed(m, L"pArray->create_from", hr);
    ULONG nSize = 0;
    hr = pArray->size(&nSize);
    if (FAILED(hr)) return LogFailed(m, L"pArray->size", hr);
    CComPtr<IDispatch> pElement;
    // With several nodes selected, only the first is used.
    hr = pArray->get_element(0, &pElement);
    if (FAILED(hr)) return LogFailed(m, L"pArray->get_element", hr);
    // The assignment asks the element for the tree node interface; an element that lacks it leaves
    // pNode null.
    pNode = pElement.p;
    return S_OK;
}

// Goes from the selected node to its window interface, from there to the object set and then to
// the object.
HRESULT CToolsExport::GetPrdTreeSelObj(IKrOtlObject** ppObject) {
    const wchar_t* const m = L"GetPrdTreeSelObj";
    IKrUITreeViewNodePtr pNode;
    HRESULT hr = GetPrdTreeSelNode(pNode);
    if (FAILED(hr)) return LogFailed(m, L"GetPrdTreeSelNode", hr);
    IKrUIWndPtr pWnd;
    hr = pNode->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(&pWnd));
    if (FAILED(hr)) return LogFailed(m, L"pNode->QueryInterface", hr);
    IKrOtlObjectSetPtr pObjSet;
    hr = pWnd->get_obj_set(&pObjSet);
    if (FAILED(hr)) return LogFailed(m, L"pWnd->get_obj_set", hr);
    IKrOtlObjectPtr pObject;
    hr = pObjSet->to_object(&pObject);
    if (FAILED(hr)) return LogFailed(m, L"pObjSet->to_object", hr);
    // This query adds the reference that the caller receives and must release; the one held by
    // pObject ends with the method.
    hr = pObject->QueryInterface(__uuidof(IKrOtlObject), reinterpret_cast<void**>(ppObject));
    if (FAILED(hr)) return LogFailed(m, L"pObject->QueryInterface", hr);
    return S_OK;
}
