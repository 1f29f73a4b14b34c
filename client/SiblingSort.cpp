#include "SiblingSort.h"

#include <KrPlatform.h>
#include <atlbase.h>

#include <bit>
#include <cstddef>
#include <stdexcept>

#include "ModuleLoader.h"
#include "host/headless/SiblingOrder.h"
#include "treesort/TreeViewSorter.h"

namespace {

// The module's own declarations give the types the exports are called through.
using GetSortManagerFn = decltype(&CTreeViewSorter::GetSortManager);
using SortNodesFn = decltype(&CSorterManager::SortNodes);

// A pointer to a non-virtual member function in the C++ ABI: the function's address and no
// adjustment of the object's address.
struct MemberFunctionAddress {
    void* pFunction;
    std::ptrdiff_t nAdjust;
};
static_assert(sizeof(SortNodesFn) == sizeof(MemberFunctionAddress));

// The module's class is known here by its declaration only: its type information lives in the
// module, loaded at run time, so the sanitizer's check of the object's dynamic type cannot link.
__attribute__((no_sanitize("vptr"))) long CallSortNodes(SortNodesFn sortNodes, CSorterManager* manager,
                                                        IKrUITreeViewNode* a, IKrUITreeViewNode* b,
                                                        VARIANT* pAnswer) {
    return (manager->*sortNodes)(a, b, pAnswer);
}

}  // namespace

KrModuleSiblingSort::KrModuleSiblingSort(const KrModule& module) {
    GetSortManagerFn getManager = nullptr;
    SortNodesFn sortNodes = nullptr;
    try {
        getManager = std::bit_cast<GetSortManagerFn>(module.Find("CTreeViewSorter::GetSortManager"));
        sortNodes = std::bit_cast<SortNodesFn>(
            MemberFunctionAddress{module.Find("CSorterManager::SortNodes"), 0});
    } catch (const std::runtime_error&) {
        return;
    }
    KrSetSiblingCompare([getManager, sortNodes](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        CSorterManager* manager = getManager();
        if (manager == nullptr) return 0;
        CComVariant answer;
        if (FAILED(CallSortNodes(sortNodes, manager, a, b, &answer)) || answer.vt != VT_I4) return 0;
        return static_cast<int>(answer.lVal);
    });
}

KrModuleSiblingSort::~KrModuleSiblingSort() { KrSetSiblingCompare({}); }
