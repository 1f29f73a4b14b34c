/*
 * Maps node pointers to sort places through a hash table with linear probing. The first node added
 * fixes the base that later keys are counted from, so the base must hold until Clear. That first
 * node always gets a key, so once the count is above zero m_slots is not empty and Find may probe
 * it.
 */
#include "NodePlaceTable.h"

bool CNodePlaceTable::Key(const void* pNode, std::uint32_t& nKey) const {
    constexpr std::intptr_t nStep = sizeof(void*);
    // With 8-byte pointers, a base of 0x1000 and a node at 0x1010 give distance 16, 2 steps and
    // key 0x80000002; a node below the base gives a negative distance.
    const auto nDistance = static_cast<std::intptr_t>(reinterpret_cast<std::uintptr_t>(pNode) - m_nBase);
    if (nDistance % nStep != 0) return false;
    const std::int64_t nSteps = nDistance / nStep;
    constexpr std::int64_t nReach = (std::int64_t{1} << 31) - 1;
    if (nSteps < -nReach || nSteps > nReach) return false;
    nKey = static_cast<std::uint32_t>(nSteps + (std::int64_t{1} << 31));  // never 0
    return true;
}

const int* CNodePlaceTable::Find(const void* pNode) const {
    // An empty table may have m_nShift at 32, and shifting a 32-bit value that far is undefined.
    if (m_nCount == 0) return nullptr;
    std::uint32_t nKey = 0;
    if (!Key(pNode, nKey)) {
        const auto it = m_aside.find(pNode);
        return it != m_aside.end() ? &it->second : nullptr;
    }
    const std::size_t nMask = m_slots.size() - 1;
    for (std::size_t i = FirstSlot(nKey);; i = (i + 1) & nMask) {
        const CSlot& slot = m_slots[i];
        if (slot.nKey == nKey) return &slot.nSort;
        if (slot.nKey == 0) return nullptr;
    }
}

void CNodePlaceTable::Reserve(std::size_t nNodes) {
    std::size_t nSize = 64;
    unsigned nBits = 6;
    // 64 slots take 51 nodes (256 against 255); the 52nd doubles them to 128. The free slots left
    // are what ends the probing loops.
    while (4 * nSize < 5 * nNodes) {
        nSize *= 2;
        ++nBits;
    }
    if (nSize <= m_slots.size()) return;
    std::vector<CSlot> old(nSize, CSlot{0, -1});
    old.swap(m_slots);
    m_nShift = 32 - nBits;
    const std::size_t nMask = m_slots.size() - 1;
    for (const CSlot& slot : old) {
        if (slot.nKey == 0) continue;
        std::size_t i = FirstSlot(slot.nKey);
        while (m_slots[i].nKey != 0) i = (i + 1) & nMask;
        m_slots[i] = slot;
    }
}

bool CNodePlaceTable::Add(const void* pNode, int nSort) {
    if (m_nCount == 0) m_nBase = reinterpret_cast<std::uintptr_t>(pNode);
    std::uint32_t nKey = 0;
    if (!Key(pNode, nKey)) {
        if (!m_aside.try_emplace(pNode, nSort).second) return false;
        ++m_nCount;
        return true;
    }
    Reserve(m_nCount + 1);
    const std::size_t nMask = m_slots.size() - 1;
    std::size_t i = FirstSlot(nKey);
    for (; m_slots[i].nKey != 0; i = (i + 1) & nMask)
        if (m_slots[i].nKey == nKey) return false;
    m_slots[i] = CSlot{nKey, nSort};
    ++m_nCount;
    return true;
}

void CNodePlaceTable::Clear() {
    m_slots.clear();
    m_aside.clear();
    m_nCount = 0;
    m_nShift = 32;
}
