// Expanding and collapsing a whole subtree.
#pragma once

#include <windows.h>

class AFX_EXT_CLASS CExapndCloseTree {
public:
    CExapndCloseTree();
    ~CExapndCloseTree();
};
