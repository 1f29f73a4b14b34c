/*
 * Reads the array pointer through the caller's variable only at destruction, so a later change to
 * that variable counts.
 */
#include "VARIANTArrayAutoClean.h"

CVARIANTArrayAutoClean::CVARIANTArrayAutoClean(VARIANT** ppVariants, int nCount, bool bKeep)
    : m_ppVariants(ppVariants), m_nCount(nCount), m_bKeep(bKeep) {}

CVARIANTArrayAutoClean::~CVARIANTArrayAutoClean() {
    if (m_bKeep || m_ppVariants == nullptr || *m_ppVariants == nullptr || m_nCount <= 0) return;
    // delete[] alone would not release what the elements hold.
    for (int i = 0; i < m_nCount; ++i) VariantClear(&(*m_ppVariants)[i]);
    delete[] * m_ppVariants;
}
