// CClipboardExport: the clipboard toolbar's combo box, the locate of the global clipboard's object,
// and the exported helpers that read selections, menus, lists and property sets.
#include "ClipboardExport.h"

#include <ClipboardAccess.h>
#include <IKrIDispatchArray.h>
#include <ObjectModelAccess.h>
#include <VariantAid.h>

#include "ClipboardLocate.h"
#include "frame/ArrHelper.h"
#include "frame/BehaviorGuard.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

namespace {

const CFailedLog LogFailed(L"CClipboardExport");

// Goes from the behavior parameter to its current window, from there to the toolbar item, and
// takes the item's combo box. ToolsClearClipboardItems and ToolsShowClipboardItems both get their
// box here and pass their own name, so a logged failure shows which of them was running. pCombo is
// to be used only after S_OK.
HRESULT ToolBarCombo(IKrPlmBehaviorParameter* pParam, const wchar_t* pszMethod, IKrUIComboBoxPtr& pCombo) {
    if (pParam == nullptr) return E_POINTER;
    IKrUIWndPtr pWnd;
    HRESULT hr = pParam->get_current_uiwnd(&pWnd);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_current_uiwnd", hr);
    // The assignment is a QueryInterface, so the behavior has to be started from a toolbar item: a
    // window of another kind has no such interface to give.
    IKrUIToolBarItemPtr pItem = pWnd;
    hr = pItem->get_combobox(&pCombo);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_combobox", hr);
    return S_OK;
}

}  // namespace

// Empties the combo box and leaves it without a selection. The count is read once, before the
// first removal, and fixes the number of rounds. A failed removal ends the method at once, with
// the remaining strings still in the box.
HRESULT CClipboardExport::ToolsClearClipboardItems(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::ToolsClearClipboardItems", [&]() -> HRESULT {
        const wchar_t* const kMethod = L"ToolsClearClipboardItems";
        IKrUIComboBoxPtr pCombo;
        HRESULT hr = ToolBarCombo(pParam, kMethod, pCombo);
        if (FAILED(hr)) return hr;
        LONG nCount = 0;
        hr = pCombo->get_string_count(&nCount);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_string_count", hr);
        for (LONG i = 0; i < nCount; ++i) {
            // The index stays 0 because the strings behind a removed one move up. With three
            // strings, removing by i would take the first, then the former third, and then ask for
            // index 2 in a box that holds one string.
            hr = pCombo->remove_string_by_index(0);
            if (FAILED(hr)) return LogFailed(kMethod, L"remove_string_by_index", hr);
        }
        hr = pCombo->set_current_select(-1);
        if (FAILED(hr)) return LogFailed(kMethod, L"set_current_select", hr);
        return S_OK;
    });
}

// Fills the combo box with the names of the objects on the UI clipboard, in clipboard order. The
// box is emptied before the clipboard is read, so a later failure leaves it empty or filled up to
// the item that failed.
HRESULT CClipboardExport::ToolsShowClipboardItems(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CClipboardExport::ToolsShowClipboardItems", [&]() -> HRESULT {
        const wchar_t* const kMethod = L"ToolsShowClipboardItems";
        // Clearing first keeps a second call from listing the same items twice. The call finds the
        // combo box by itself, so the box is fetched again below.
        HRESULT hr = ToolsClearClipboardItems(pParam);
        if (FAILED(hr)) return LogFailed(kMethod, L"ToolsClearClipboardItems", hr);
        IKrUIComboBoxPtr pCombo;
        hr = ToolBarCombo(pParam, kMethod, pCombo);
        if (FAILED(hr)) return hr;
        IKrUIClipboardPtr pClipboard;
        hr = CStaticClipBoard::GetUIClipboard(pClipboard);
        if (FAILED(hr)) return LogFailed(kMethod, L"GetUIClipboard", hr);
        IKrUIClipboardDataPtr pData;
        hr = pClipboard->get_clipboard_data(&pData);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_clipboard_data", hr);
        // A clipboard without data is no error: the box simply stays empty, as the clearing above
        // left it.
        if (pData == nullptr) return S_OK;
        LONG nCount = 0;
        hr = pData->get_item_count(&nCount);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_item_count", hr);
        for (LONG i = 0; i < nCount; ++i) {
            IKrUIClipboardItemPtr pItem;
            hr = pData->get_item(i, &pItem);
            if (FAILED(hr)) return LogFailed(kMethod, L"get_item", hr);
            IKrOtlObjectPtr pObject;
            IKrOtlLinkPtr pLink;
            // The helper hands back both the object and its link, but the box shows the object's
            // name, so the link goes unused here.
            hr = CStaticClipBoard::GetFromUIClipboardItem(pItem, pObject, pLink);
            if (FAILED(hr)) return LogFailed(kMethod, L"GetFromUIClipboardItem", hr);
            COtlObjectRef objRef(pObject);
            CComVariant varName;
            hr = objRef.GetPropertyValue(L"name", varName);
            if (FAILED(hr)) return LogFailed(kMethod, L"GetPropertyValue", hr);
            CComBSTR bstrName(CVariantHelper::VariantToString(varName));
            hr = pCombo->add_string(bstrName);
            if (FAILED(hr)) return LogFailed(kMethod, L"add_string", hr);
        }
        hr = pCombo->set_current_select(0);
        if (FAILED(hr)) return LogFailed(kMethod, L"set_current_select", hr);
        return S_OK;
    });
}

// The work is done in CClipboardLocate; this wrapper adds the guard and a log entry under its own
// class. S_OK also covers a clipboard that holds nothing to locate.
HRESULT CClipboardExport::LocateObjectFromGlobalClipboard() {
    return CBehaviorGuard::Run(L"CClipboardExport::LocateObjectFromGlobalClipboard", []() -> HRESULT {
        HRESULT hr = CClipboardLocate::LocateObjectFromGlobalClipboard();
        if (FAILED(hr)) return LogFailed(L"LocateObjectFromGlobalClipboard", L"CClipboardLocate", hr);
        return S_OK;
    });
}

// Reads the object and the link behind each selected tree node. Results are appended and the lists
// are not cleared, so the caller passes empty lists if it wants this selection alone. The two
// lists need not match by position: for nodes A and C with a link and B between them without one,
// there are three objects but two links, and the second link belongs to C.
HRESULT CClipboardExport::GetCurSelObjs(IKrUITreeViewPtr& pTreeView, std::list<IKrOtlObjectPtr>& lstObjs,
                                        std::list<IKrOtlLinkPtr>& lstLinks) {
    const wchar_t* const kMethod = L"GetCurSelObjs";
    CComVariant varSel;
    HRESULT hr = pTreeView->get_selected_node(&varSel);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_selected_node", hr);
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstNodes;
    hr = CArrHelper::Var2List(varSel, lstNodes);
    if (FAILED(hr)) return LogFailed(kMethod, L"CArrHelper::Var2List", hr);
    for (auto& node : lstNodes) {
        // The object set is reached through the node's window interface. CComQIPtr is null when
        // the node does not offer it, and that is reported as E_NOINTERFACE instead of being
        // called through.
        CComQIPtr<IKrUIWnd> pWnd(node.m_T);
        if (!pWnd) return LogFailed(kMethod, L"IKrUIWnd", E_NOINTERFACE);
        IKrOtlObjectSetPtr pSet;
        hr = pWnd->get_obj_set(&pSet);
        if (FAILED(hr)) return LogFailed(kMethod, L"get_obj_set", hr);
        if (pSet == nullptr) return S_OK;
        IKrOtlObjectPtr pObject;
        hr = pSet->to_object(&pObject);
        if (FAILED(hr)) return LogFailed(kMethod, L"to_object", hr);
        // A null object or link is skipped, so callers never meet a null entry in either list.
        if (pObject != nullptr) lstObjs.push_back(pObject);
        IKrOtlLinkPtr pLink;
        hr = pSet->to_link(&pLink);
        if (FAILED(hr)) return LogFailed(kMethod, L"to_link", hr);
        if (pLink != nullptr) lstLinks.push_back(pLink);
    }
    return S_OK;
}

namespace {

// The window on which the menu of the menu item was opened.
HRESULT MenuSiteWindow(IKrUIWndPtr& pMenuItem, const wchar_t* pszMethod, IKrUIWndPtr& pSite) {
    // The way up is menu item, popup menu, site window: the item's parent is the menu, and the
    // menu knows the windows it was opened on.
    IKrUIWndPtr pParent;
    HRESULT hr = pMenuItem->get_parent(&pParent);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_parent", hr);
    IKrUIPopupMenuPtr pMenu = pParent;
    IKrUIWndCollectionPtr pSites;
    hr = pMenu->get_site_wnd(&pSites);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_site_wnd", hr);
    // The menu gives a collection of site windows; the first one is taken as the place where the
    // user opened the menu.
    hr = pSites->get_uiwnd(0, &pSite);
    if (FAILED(hr)) return LogFailed(pszMethod, L"get_uiwnd", hr);
    return S_OK;
}

}  // namespace

// Works for a menu opened on a tree node: the site window is the node, and the node is asked for
// its tree. GetListViewbyMenuItem differs in that its site is the list itself.
HRESULT CClipboardExport::GetTreeViewbyMenuItem(IKrUIWndPtr& pMenuItem, IKrUITreeViewPtr& pTreeView) {
    const wchar_t* const kMethod = L"GetTreeViewbyMenuItem";
    IKrUIWndPtr pSite;
    HRESULT hr = MenuSiteWindow(pMenuItem, kMethod, pSite);
    if (FAILED(hr)) return hr;
    IKrUITreeViewNodePtr pNode = pSite;
    pTreeView = nullptr;
    hr = pNode->get_tree(&pTreeView);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_tree", hr);
    return S_OK;
}

HRESULT CClipboardExport::GetListViewbyMenuItem(IKrUIWndPtr& pMenuItem, IKrUIListViewPtr& pListView) {
    const wchar_t* const kMethod = L"GetListViewbyMenuItem";
    IKrUIWndPtr pSite;
    HRESULT hr = MenuSiteWindow(pMenuItem, kMethod, pSite);
    if (FAILED(hr)) return hr;
    // The assignment is a QueryInterface and gives null when the site window is not a list view.
    // S_OK therefore means that the site was found, and a caller that cannot be sure of the menu's
    // place tests pListView.
    pListView = pSite;
    return S_OK;
}

// Returns the properties of an attribute owner in one VARIANT. The count has to be read first,
// because get_all_properties is told how many to fetch. The caller owns what arrives in pVal and
// clears it.
HRESULT CClipboardExport::GetProperyVal(IKrOtlAttribute* pOwner, VARIANT* pVal) {
    const wchar_t* const kMethod = L"GetProperyVal";
    if (pOwner == nullptr || pVal == nullptr) return E_POINTER;
    IKrPropertySetPtr pInfo;
    HRESULT hr = pOwner->get_info(&pInfo);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_info", hr);
    LONG nCount = 0;
    hr = pInfo->get_number_of_properties(&nCount);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_number_of_properties", hr);
    // The call has a second output that this method does not pass on; CComVariant frees it on
    // return.
    CComVariant varDropped;
    hr = pInfo->get_all_properties(nCount, pVal, &varDropped);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_all_properties", hr);
    return S_OK;
}

// Builds the default values of an assembly link as an array of two named properties,
// AssemblyQuantity = 1 and reference = false, and hands it over as a VARIANT. The short parameter
// has no influence on the result. pVal is filled by the last step only, so an earlier failure
// leaves it as it was.
HRESULT CClipboardExport::CreateAssemblyDefaultVal(short /*nValue*/, VARIANT* pVal) {
    const wchar_t* const kMethod = L"CreateAssemblyDefaultVal";
    if (pVal == nullptr) return E_POINTER;
    CComPtr<IKrIDispatchArray> pArray;
    HRESULT hr = CObjectCreator::Create(CLSID_KrIDispatchArray, pArray);
    if (FAILED(hr)) return LogFailed(kMethod, L"create array", hr);
    // The size matches the two putProperty calls below, which use indexes 0 and 1. Another default
    // value needs a larger size here as well as its own call.
    hr = pArray->create_new(2);
    if (FAILED(hr)) return LogFailed(kMethod, L"create_new", hr);

    // One named property per element, in order.
    auto putProperty = [&](LONG nIndex, LPCWSTR pszName, VARIANT& value) -> HRESULT {
        // Each call makes a fresh property object, so the second value cannot overwrite the first.
        // Name and value are set before the object goes into the array.
        CComPtr<IKrProperty> pProperty;
        HRESULT hrProperty = CObjectCreator::Create(CLSID_KrProperty, pProperty);
        if (FAILED(hrProperty)) return LogFailed(kMethod, L"create property", hrProperty);
        hrProperty = pProperty->put_property_name(CComBSTR(pszName));
        if (FAILED(hrProperty)) return LogFailed(kMethod, L"put_property_name", hrProperty);
        hrProperty = pProperty->put_property_value(&value);
        if (FAILED(hrProperty)) return LogFailed(kMethod, L"put_property_value", hrProperty);
        hrProperty = pArray->put_element(nIndex, pProperty);
        if (FAILED(hrProperty)) return LogFailed(kMethod, L"put_element", hrProperty);
        return S_OK;
    };
    // An integer and a boolean own no memory, so these plain VARIANTs need no VariantClear. A
    // string or an interface put here would need one on every way out.
    VARIANT varQuantity;
    VariantInit(&varQuantity);
    varQuantity.vt = VT_INT;
    varQuantity.intVal = 1;
    hr = putProperty(0, L"AssemblyQuantity", varQuantity);
    if (FAILED(hr)) return hr;
    VARIANT varReference;
    VariantInit(&varReference);
    varReference.vt = VT_BOOL;
    varReference.boolVal = VARIANT_FALSE;
    hr = putProperty(1, L"reference", varReference);
    if (FAILED(hr)) return hr;

    hr = pArray->to_variant(pVal);
    if (FAILED(hr)) return LogFailed(kMethod, L"to_variant", hr);
    return S_OK;
}

// Finds the internal name of the class a list view shows, by way of its definition: list window,
// list definition, first item definition, related class, name. Only the first item definition
// counts, even if the list has several. For an empty definition the method returns S_OK and leaves
// the caller's string untouched, so the caller sets it beforehand.
HRESULT CClipboardExport::GetListViewClassName(IKrUIListView* pListView, BSTR* pbstrClassName) {
    const wchar_t* const kMethod = L"GetListViewClassName";
    if (pbstrClassName == nullptr) return E_POINTER;
    IKrUIWndPtr pWnd(pListView);
    IKrUIMetaWndPtr pMetaWnd;
    HRESULT hr = pWnd->get_uimeta_wnd(&pMetaWnd);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_uimeta_wnd", hr);
    IKrUIMetaListPtr pMetaList = pMetaWnd;
    CComVariant varItems;
    hr = pMetaList->get_all_items(&varItems);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_all_items", hr);
    std::list<CAdapt<CComPtr<IKrUIMetaListItem>>> lstItems;
    hr = CArrHelper::Var2List(varItems, lstItems);
    if (FAILED(hr)) return LogFailed(kMethod, L"CArrHelper::Var2List", hr);
    // A list definition without item definitions names no class.
    if (lstItems.empty()) return S_OK;
    IKrUIMetaWndPtr pItemWnd(lstItems.front().m_T.p);
    IKrMetaClassPtr pClass;
    hr = pItemWnd->get_related_class(&pClass);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_related_class", hr);
    IKrMetaElementPtr pElement(pClass);
    CComBSTR bstrName;
    hr = pElement->get_internal_name(&bstrName);
    if (FAILED(hr)) return LogFailed(kMethod, L"get_internal_name", hr);
    // The old string is freed before the new one takes its place, so the caller must pass either
    // null, which SysFreeString ignores, or a valid BSTR, never an uninitialised one. Detach then
    // makes the caller the owner of the new string.
    SysFreeString(*pbstrClassName);
    *pbstrClassName = bstrName.Detach();
    return S_OK;
}
