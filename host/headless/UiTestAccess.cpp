// host/headless/Views.h: what tests and the client program use to drive the views.
#include "host/headless/Views.h"

#include "host/plm/views/Behavior.h"
#include "host/plm/services/Clipboard.h"
#include "host/plm/services/ClipboardData.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/views/UiArray.h"
#include "host/plm/views/UiMainWnd.h"

namespace {

// Gives code outside the views a way to find trees, nodes and list items, select them, and read
// back labels, shown objects and clipboard contents. Tree and list lookups by name start from the
// current main window, so that window has to be open first. Arrays the views return as a VARIANT
// are unpacked by Elements, and Walk uses it through ChildNodes to descend a tree one level per
// step. Both kinds of selection meet in SelectOnly, which goes through the model behind the view.
// Lookups that fail give a null pointer or an empty container instead of an error code.
template <class T>
std::vector<CComPtr<T>> Elements(const VARIANT& var) {
    std::vector<CComPtr<IDispatch>> elements;
    std::vector<CComPtr<T>> result;
    if (FAILED(KrArrayFromVariant(&var, elements))) return result;
    for (const auto& element : elements) {
        CComPtr<T> p;
        // An element that does not implement T leaves p null but is still appended, so positions
        // match the source array. Three elements with a foreign second one give {a, null, c}, and
        // callers have to test each entry.
        if (element) element->QueryInterface(__uuidof(T), reinterpret_cast<void**>(&p));
        result.push_back(p);
    }
    return result;
}

// A null pParent asks the tree for its roots, and only then is pTree dereferenced, so it must be
// valid in that case.
std::vector<CComPtr<IKrUITreeViewNode>> ChildNodes(IKrUITreeView* pTree, IKrUITreeViewNode* pParent) {
    CComVariant var;
    HRESULT hr = pParent != nullptr ? pParent->get_child_node(&var) : pTree->get_root_node(&var);
    if (FAILED(hr)) return {};
    return Elements<IKrUITreeViewNode>(var);
}

// Descends one level per step, taking the first child that match accepts, and never backtracks. If
// two siblings are labelled A and only the second has a child B, the path A, B gives null. With
// zero steps the result is null as well.
template <class Match>
CComPtr<IKrUITreeViewNode> Walk(IKrUITreeView* pTree, size_t steps, Match match) {
    CComPtr<IKrUITreeViewNode> pNode;
    if (pTree == nullptr) return pNode;
    for (size_t step = 0; step < steps; ++step) {
        CComPtr<IKrUITreeViewNode> pNext;
        // On the first step pNode is still null, which makes ChildNodes return the roots.
        for (const auto& child : ChildNodes(pTree, pNode))
            if (child && match(step, child.p)) {
                pNext = child;
                break;
            }
        if (!pNext) return nullptr;
        pNode = pNext;
    }
    return pNode;
}

// Replaces a view's selection with the given windows. A null entry or one without IDispatch
// returns E_POINTER before any selection is touched, and a view with neither a tree nor a list
// model gives E_INVALIDARG.
HRESULT SelectOnly(IUnknown* pView, const std::vector<IUnknown*>& windows) {
    std::vector<IDispatch*> elements;
    // Owns the references behind the raw pointers in elements. Without it each pDisp would release
    // its reference at the end of its pass, before the array is built.
    std::vector<CComPtr<IDispatch>> held;
    for (IUnknown* p : windows) {
        CComPtr<IDispatch> pDisp;
        if (p == nullptr || FAILED(p->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp))))
            return E_POINTER;
        held.push_back(pDisp);
        elements.push_back(pDisp);
    }
    CComVariant var;
    HRESULT hr = KrArrayToVariant(elements, &var);
    if (FAILED(hr)) return hr;
    if (auto tree = KrTreeModelOf(pView)) {
        CComPtr<IKrUITreeView> pTree;
        pView->QueryInterface(__uuidof(IKrUITreeView), reinterpret_cast<void**>(&pTree));
        // The old handles are recorded before clearing so that they can be selected again when
        // select_node fails.
        std::vector<KrNodeHandle> before = tree->Selection();
        tree->ClearSelection();
        hr = pTree->select_node(&var, VARIANT_TRUE);
        if (FAILED(hr))
            for (KrNodeHandle h : before) tree->Select(h, true);
        return hr;
    }
    if (auto list = KrListModelOf(pView)) {
        // Every handle is resolved and checked before ClearSelection, so one item from another
        // list returns E_INVALIDARG and leaves the current selection as it was. An empty set of
        // windows just clears the list's selection.
        std::vector<KrItemHandle> handles;
        for (IUnknown* p : windows) {
            KrItemHandle handle = list->HandleOf(p);
            if (list->FindInList(handle) == nullptr) return E_INVALIDARG;
            handles.push_back(handle);
        }
        list->ClearSelection();
        for (KrItemHandle handle : handles) list->Select(handle, true);
        return S_OK;
    }
    return E_INVALIDARG;
}

}  // namespace

// Null means either that no main window is open or that its tree bar has no tree of this name.
CComPtr<IKrUITreeView> KrFindTree(std::wstring_view name) {
    CComPtr<IKrUITreeView> pView;
    if (KrMainWnd* wnd = KrCurrentMainWnd())
        if (KrComTree* tree = wnd->TreeBar().Find(name)) tree->GetTreeView(&pView);
    return pView;
}

bool KrShowTree(std::wstring_view name) {
    KrMainWnd* wnd = KrCurrentMainWnd();
    KrComTree* tree = wnd != nullptr ? wnd->TreeBar().Find(name) : nullptr;
    if (tree != nullptr) wnd->TreeBar().Show(tree);
    return tree != nullptr;
}

// A null node, a failed call and a null string all give an empty label, so the result alone does
// not tell them apart.
std::wstring KrLabelOf(IKrUITreeViewNode* pNode) {
    CComBSTR bstrLabel;
    if (pNode == nullptr || FAILED(pNode->get_labe(&bstrLabel)) || bstrLabel.m_str == nullptr) return {};
    return bstrLabel.m_str;
}

// The labels are copied into a vector because match needs them by step index. For {L"City bike",
// L"Frame assembly"} step 0 compares the roots with the first label and step 1 compares that
// root's children with the second.
CComPtr<IKrUITreeViewNode> KrFindNode(IKrUITreeView* pTree, std::initializer_list<std::wstring_view> labels) {
    std::vector<std::wstring_view> path(labels);
    return Walk(pTree, path.size(),
                [&](size_t step, IKrUITreeViewNode* pNode) { return KrLabelOf(pNode) == path[step]; });
}

// Only the object identity is compared, not the link. When siblings show the same object through
// different links, the first of them is taken.
CComPtr<IKrUITreeViewNode> KrFindNodeByIds(IKrUITreeView* pTree,
                                           std::initializer_list<kr::store::Id> objects) {
    std::vector<kr::store::Id> path(objects);
    return Walk(pTree, path.size(), [&](size_t step, IKrUITreeViewNode* pNode) {
        return KrShownObjectOf(pNode).object == path[step];
    });
}

std::vector<std::wstring> KrChildLabels(IKrUITreeView* pTree, IKrUITreeViewNode* pParent) {
    std::vector<std::wstring> labels;
    // A null child still adds an empty label, so the labels line up with the view's child array.
    for (const auto& child : ChildNodes(pTree, pParent)) labels.push_back(KrLabelOf(child));
    return labels;
}

// Asks the model for the display order, where KrChildLabels reads the child array of the view.
// Handle 0 stands for the root level, and a tree without a model gives an empty result.
std::vector<std::wstring> KrDisplayedLabels(IKrUITreeView* pTree, IKrUITreeViewNode* pParent) {
    std::vector<std::wstring> labels;
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(pTree);
    if (!model) return labels;
    KrNodeHandle parent = pParent != nullptr ? model->HandleOf(pParent) : 0;
    std::vector<KrNodeHandle> children;
    if (FAILED(model->DisplayChildren(parent, children))) return labels;
    for (KrNodeHandle child : children) {
        std::wstring label;
        // The string is new for each child and is appended whatever Label returns, which keeps one
        // entry per displayed child.
        model->Label(child, label);
        labels.push_back(label);
    }
    return labels;
}

HRESULT KrSortChildren(IKrUITreeView* pTree, IKrUITreeViewNode* pParent,
                       const std::function<int(IKrUITreeViewNode*, IKrUITreeViewNode*)>& compare) {
    std::shared_ptr<KrTreeModel> model = KrTreeModelOf(pTree);
    if (!model) return E_INVALIDARG;
    KrNodeHandle parent = pParent != nullptr ? model->HandleOf(pParent) : 0;
    // The check is skipped for a null pParent because handle 0 means the roots and is no node to
    // look up. A node that this tree does not hold is refused before sorting.
    if (pParent != nullptr && model->FindInTree(parent) == nullptr) return E_INVALIDARG;
    return model->SortDisplay(parent, compare);
}

HRESULT KrSelectNodes(IKrUITreeView* pTree, std::initializer_list<IKrUITreeViewNode*> nodes) {
    return KrSelectNodes(pTree, std::span<IKrUITreeViewNode* const>(nodes.begin(), nodes.size()));
}

// The copy converts the node pointers to IUnknown pointers, so that trees and lists can share
// SelectOnly.
HRESULT KrSelectNodes(IKrUITreeView* pTree, std::span<IKrUITreeViewNode* const> nodes) {
    if (pTree == nullptr) return E_POINTER;
    return SelectOnly(pTree, std::vector<IUnknown*>(nodes.begin(), nodes.end()));
}

// Sets the owner first and hands out the view only if that succeeded, so a failure gives null and
// not a list still showing an earlier object. With kNoId as object the owner set is null and link
// is ignored.
CComPtr<IKrUIListView> KrShowList(std::wstring_view name, kr::store::Id object, kr::store::Id link) {
    CComPtr<IKrUIListView> pView;
    KrMainWnd* wnd = KrCurrentMainWnd();
    std::shared_ptr<KrListModel> list = wnd != nullptr ? wnd->List(name) : nullptr;
    if (!list) return pView;
    CComPtr<IKrOtlObjectSet> pOwner;
    if (object != kr::store::kNoId && FAILED(KrNewObjectSet(object, link, &pOwner))) return pView;
    if (FAILED(list->SetOwner(pOwner))) return pView;
    list->ViewObject(&pView);
    return pView;
}

std::vector<std::wstring> KrItemLabels(IKrUIListView* pList) {
    std::vector<std::wstring> labels;
    std::shared_ptr<KrListModel> list = KrListModelOf(pList);
    if (!list) return labels;
    for (KrItemHandle item : list->Items()) {
        std::wstring label;
        list->Label(item, label);
        labels.push_back(label);
    }
    return labels;
}

// The first item in list order wins when labels repeat. An item whose label cannot be read is
// passed over, even when the label sought is empty.
CComPtr<IKrUIListViewItem> KrFindItem(IKrUIListView* pList, std::wstring_view label) {
    CComPtr<IKrUIListViewItem> pItem;
    std::shared_ptr<KrListModel> list = KrListModelOf(pList);
    if (!list) return pItem;
    for (KrItemHandle item : list->Items()) {
        std::wstring text;
        if (SUCCEEDED(list->Label(item, text)) && text == label) {
            list->ItemObject(item, &pItem);
            break;
        }
    }
    return pItem;
}

HRESULT KrSelectItems(IKrUIListView* pList, std::initializer_list<IKrUIListViewItem*> items) {
    return KrSelectItems(pList, std::span<IKrUIListViewItem* const>(items.begin(), items.size()));
}

HRESULT KrSelectItems(IKrUIListView* pList, std::span<IKrUIListViewItem* const> items) {
    if (pList == nullptr) return E_POINTER;
    return SelectOnly(pList, std::vector<IUnknown*>(items.begin(), items.end()));
}

// Goes from the window to its object set and from there to the object and link. If the window is
// null, is no IKrUIWnd or has no object set, both ids stay kNoId. Nodes and clipboard items are
// read through here too.
KrShownObject KrShownObjectOf(IUnknown* pWnd) {
    KrShownObject shown;
    CComPtr<IKrUIWnd> pUiWnd;
    if (pWnd == nullptr ||
        FAILED(pWnd->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(&pUiWnd))))
        return shown;
    CComPtr<IKrOtlObjectSet> pSet;
    if (FAILED(pUiWnd->get_obj_set(&pSet)) || !pSet) return shown;
    CComPtr<IKrOtlObject> pObject;
    CComPtr<IKrOtlLink> pLink;
    pSet->to_object(&pObject);
    pSet->to_link(&pLink);
    shown.object = KrIdOf(pObject);
    shown.link = KrIdOf(pLink);
    return shown;
}

KrClipboardView KrReadClipboardData(IKrUIClipboardData* pData) {
    KrClipboardView view;
    if (pData == nullptr) return view;
    // Set as soon as there is a data object, before its contents are read, so hasData can be true
    // while items is empty.
    view.hasData = true;
    pData->get_type(&view.type);
    pData->get_operate_type(&view.action);
    CComVariant var;
    if (SUCCEEDED(pData->get_all_items(&var))) view.items = Elements<IKrUIClipboardItem>(var);
    // One entry is added per item, null items included, so objects[i] belongs to items[i]. A null
    // item gets a pair of kNoId.
    for (const auto& item : view.items) view.objects.push_back(KrShownObjectOf(item));
    return view;
}

// A failure to reach the clipboard leaves pData null, and the view then reads the same as for an
// empty clipboard.
KrClipboardView KrReadClipboard() {
    CComPtr<IKrUIClipboard> pClipboard;
    CComPtr<IKrUIClipboardData> pData;
    if (SUCCEEDED(KrClientClipboard(&pClipboard))) pClipboard->get_clipboard_data(&pData);
    return KrReadClipboardData(pData);
}

HRESULT KrOpenMainWindow() { return KrCreateMainWnd(); }

void KrCloseMainWindow() { KrDestroyMainWnd(); }

void KrResetClipboards() { KrResetClipboardStore(); }

void KrSetDragDropData(IKrUIClipboardData* pData) { KrPutDragDropData(pData); }

CComPtr<IKrUIClipboardData> KrMakeClipboardData(std::initializer_list<IUnknown*> items, LONG action) {
    std::vector<CComPtr<IKrUIClipboardItem>> list;
    for (IUnknown* p : items) {
        CComPtr<IKrUIClipboardItem> pItem;
        // An entry that is null or no IKrUIClipboardItem becomes a null slot in the list, so the
        // other items keep their positions.
        if (p != nullptr) p->QueryInterface(__uuidof(IKrUIClipboardItem), reinterpret_cast<void**>(&pItem));
        list.push_back(pItem);
    }
    CComPtr<IKrUIClipboardData> pData;
    KrNewClipboardData(std::move(list), action, &pData);
    return pData;
}

// Builds the call from the window and the object set of its source. For a null pWnd the parameter
// is still requested, with neither window nor object set.
CComPtr<IKrPlmBehaviorParameter> KrMakeBehaviorParameter(IUnknown* pWnd, std::wstring_view behavior,
                                                         std::wstring_view method) {
    CComPtr<IKrUIWnd> pUiWnd;
    if (pWnd != nullptr) pWnd->QueryInterface(__uuidof(IKrUIWnd), reinterpret_cast<void**>(&pUiWnd));
    CComPtr<IKrOtlObjectSet> pSet;
    if (pUiWnd) {
        // A view's command works on the first of what is selected in it.
        CComVariant varSel;
        CComPtr<IKrUITreeView> pTree;
        CComPtr<IKrUIListView> pList;
        if (SUCCEEDED(pWnd->QueryInterface(__uuidof(IKrUITreeView), reinterpret_cast<void**>(&pTree))))
            pTree->get_selected_node(&varSel);
        else if (SUCCEEDED(pWnd->QueryInterface(__uuidof(IKrUIListView), reinterpret_cast<void**>(&pList))))
            pList->get_selected_item(&varSel);
        std::vector<CComPtr<IKrUIWnd>> selected = Elements<IKrUIWnd>(varSel);
        // The first selected element supplies the object set. With nothing selected, or a first
        // element that is no IKrUIWnd, the window itself does. The call's window stays pUiWnd in
        // either case.
        IKrUIWnd* pSource = !selected.empty() && selected.front() ? selected.front().p : pUiWnd.p;
        pSource->get_obj_set(&pSet);
    }
    KrBehaviorCall call;
    call.window = pUiWnd;
    call.objectSet = pSet;
    call.behavior = behavior;
    call.method = method;
    CComPtr<IKrPlmBehaviorParameter> pParameter;
    KrNewBehaviorParameter(call, &pParameter);
    return pParameter;
}

LONG KrExecutionDirectiveOf(IKrPlmBehaviorParameter* pParameter) {
    CComPtr<IKrPlmBehaviorResult> pResult;
    // Preset so that a null parameter, a failed get_result or a null result returns -1.
    LONG directive = -1;
    if (pParameter != nullptr && SUCCEEDED(pParameter->get_result(&pResult)) && pResult)
        pResult->get_execution_directive(&directive);
    return directive;
}

CComPtr<IKrPlmEventParameter> KrMakeEventParameter() {
    CComPtr<IKrPlmEventParameter> pParameter;
    KrNewEventParameter(&pParameter);
    return pParameter;
}
