#include "SiblingSort.h"

#include <KrPlatform.h>
#include <atlbase.h>

#include <bit>
#include <stdexcept>

#include "ModuleLoader.h"
#include "host/plm/views/SiblingOrder.h"

namespace {

class CSorterManager;  // the module's; only its address passes through here
using GetSortManagerFn = CSorterManager* (*)();
// A member function of the module, called as the C++ ABI does: the object first.
using SortNodesFn = long (*)(CSorterManager*, IKrUITreeViewNode*, IKrUITreeViewNode*, VARIANT*);

}  // namespace

KrModuleSiblingSort::KrModuleSiblingSort(const KrModule& module) {
    GetSortManagerFn getManager = nullptr;
    SortNodesFn sortNodes = nullptr;
    try {
        getManager = std::bit_cast<GetSortManagerFn>(module.Find("CTreeViewSorter::GetSortManager"));
        sortNodes = std::bit_cast<SortNodesFn>(module.Find("CSorterManager::SortNodes"));
    } catch (const std::runtime_error&) {
        return;
    }
    KrSetSiblingCompare([getManager, sortNodes](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        CSorterManager* manager = getManager();
        if (manager == nullptr) return 0;
        CComVariant answer;
        if (FAILED(sortNodes(manager, a, b, &answer)) || answer.vt != VT_I4) return 0;
        return static_cast<int>(answer.lVal);
    });
}

KrModuleSiblingSort::~KrModuleSiblingSort() { KrSetSiblingCompare({}); }
