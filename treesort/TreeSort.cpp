#include "TreeSort.h"

#include <VariantAid.h>

#include <vector>

#include "TreeViewSorter.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/KrToolsDll.h"

namespace {
const CFailedLog LogFailed(L"CTreeSort");
}  // namespace

CTreeSort::CTreeSort(IKrUITreeView* pTreeView) : m_pTreeView(pTreeView) {}

CTreeSort::~CTreeSort() {}

HRESULT CTreeSort::ExeSort(IKrUITreeViewNode* pNode) {
    CComVariant children;
    HRESULT hr = pNode->get_child_node(&children);
    if (FAILED(hr)) return LogFailed(L"ExeSort", L"get_child_node", hr);
    std::list<CAdapt<CComPtr<IKrUITreeViewNode>>> lstChild;
    hr = CArrHelper::Var2List(children, lstChild);
    if (FAILED(hr)) return LogFailed(L"ExeSort", L"Var2List", hr);
    if (lstChild.empty()) return S_OK;

    // The deepest levels are ordered first.
    for (auto& child : lstChild) {
        hr = ExeSort(child.m_T);
        if (FAILED(hr)) return LogFailed(L"ExeSort", L"ExeSort", hr);
    }

    CSorterManager& manager = CTreeViewSorter::m_SorterManager;
    if (!manager.m_bLoaded) manager.Load();

    // A stable merge sort: a child goes before an earlier one only when it compares below 0, so
    // children that compare equal keep their order and sorting again changes nothing. Each
    // element is taken exactly once per run, so any answers give the same children in some order.
    std::vector<IKrUITreeViewNode*> items;
    for (auto& child : lstChild) items.push_back(child.m_T);
    std::vector<IKrUITreeViewNode*> merged(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, items.size());
            size_t hi = std::min(lo + 2 * width, items.size());
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) {
                CComVariant answer;
                hr = manager.SortNodes(items[b], items[a], &answer);
                if (FAILED(hr)) return LogFailed(L"ExeSort", L"SortNodes", hr);
                LONG nAnswer = 0;
                try {
                    nAnswer = CVariantHelper::VariantToLong(answer);
                } catch (const _com_error&) {
                    nAnswer = 0;  // an answer that is no number gives no order
                }
                merged[out++] = nAnswer < 0 ? items[b++] : items[a++];
            }
            while (a < mid) merged[out++] = items[a++];
            while (b < hi) merged[out++] = items[b++];
        }
        items.swap(merged);
    }

    IKrUITreeViewNode* pPrevious = nullptr;
    for (IKrUITreeViewNode* pChild : items) {
        hr = m_pTreeView->move_node(pChild, pNode, pPrevious);
        if (FAILED(hr)) return LogFailed(L"ExeSort", L"move_node", hr);
        pPrevious = pChild;
    }
    return S_OK;
}
