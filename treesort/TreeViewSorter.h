// The tree sort behaviours: moves, save, delete, sort by property, and the sort manager.
#pragma once

#include <windows.h>

class AFX_EXT_CLASS CTreeViewSorter {
public:
    CTreeViewSorter();
    ~CTreeViewSorter();
};
