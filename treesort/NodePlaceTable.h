// The recorded places of a parent's children during a sort, by node pointer. A node is keyed by
// its distance from the first node added, in pointer-sized steps, so that a slot takes 8 bytes and
// the table of a large parent stays in the cache; the few nodes too far from the first (or not
// aligned) to be keyed are kept aside in a map of their own. The table only compares pointers:
// whoever fills it keeps the nodes alive, so that no other object takes their addresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class CNodePlaceTable {
public:
    // The place of a node added; null for any other node.
    const int* Find(const void* pNode) const;
    // False for a node added already (its place stays).
    bool Add(const void* pNode, int nSort);
    // Room for nNodes nodes in all without growing.
    void Reserve(std::size_t nNodes);
    void Clear();
    bool Empty() const { return m_nCount == 0; }
    // How many of the nodes are kept aside (not keyed).
    std::size_t AsideCount() const { return m_aside.size(); }

private:
    struct CSlot {
        std::uint32_t nKey;  // 0: a free slot
        int nSort;           // -1: no place (no object, no entry, or none recorded)
    };
    bool Key(const void* pNode, std::uint32_t& nKey) const;
    std::size_t FirstSlot(std::uint32_t nKey) const { return (nKey * 0x9E3779B1u) >> m_nShift; }

    // Open addressing by key, a power of two long and at most four fifths full (a lookup of a node
    // added, the only kind a sort makes once the places are read, stays within a few slots).
    std::vector<CSlot> m_slots;
    unsigned m_nShift = 32;      // 32 - log2(m_slots.size())
    std::uintptr_t m_nBase = 0;  // the first node added
    std::size_t m_nCount = 0;    // nodes added, keyed or not
    std::unordered_map<const void*, int> m_aside;
};
