// The client orders the siblings it shows with the module's compare function: the sort manager
// that CTreeViewSorter::GetSortManager hands out and its SortNodes. Installed while the module is
// loaded; removed before it is unloaded.
#pragma once

class KrModule;

class KrModuleSiblingSort {
public:
    // Installs the module's compare; a module without the sort exports leaves the client's order.
    explicit KrModuleSiblingSort(const KrModule& module);
    ~KrModuleSiblingSort();
    KrModuleSiblingSort(const KrModuleSiblingSort&) = delete;
    KrModuleSiblingSort& operator=(const KrModuleSiblingSort&) = delete;
};
