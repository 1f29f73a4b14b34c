// Scope guard over an argument array of VARIANTs made with new[]: when it ends, each element is
// cleared (interfaces released, strings freed) and the array deleted, unless kept.
#pragma once

#include <windows.h>

class CVARIANTArrayAutoClean {
public:
    CVARIANTArrayAutoClean(VARIANT** ppVariants, int nCount, bool bKeep = false);
    virtual ~CVARIANTArrayAutoClean();
    CVARIANTArrayAutoClean(const CVARIANTArrayAutoClean&) = delete;
    CVARIANTArrayAutoClean& operator=(const CVARIANTArrayAutoClean&) = delete;

    VARIANT** m_ppVariants;
    int m_nCount;
    bool m_bKeep;
};
