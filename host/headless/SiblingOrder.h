// The client's own order of siblings: when a tree first reads the children of a node, the client
// orders them for display with its sibling compare (above 0: the first goes after the second),
// which the client program takes from the module (CTreeViewSorter::GetSortManager, SortNodes).
// Without one, children show in node order. The sort stays correct for any answers.
#pragma once

// KrSetSiblingCompare replaces the compare (an empty function: none); trees order the children they
// read from then on. KrCurrentSiblingCompare is the one in place.
#include "host/plm/views/UiSiblingOrder.h"

// The compare for the scope's life, then the one before.
class KrSiblingCompareScope {
public:
    explicit KrSiblingCompareScope(KrSiblingCompare compare) : m_saved(KrCurrentSiblingCompare()) {
        KrSetSiblingCompare(std::move(compare));
    }
    ~KrSiblingCompareScope() { KrSetSiblingCompare(std::move(m_saved)); }
    KrSiblingCompareScope(const KrSiblingCompareScope&) = delete;
    KrSiblingCompareScope& operator=(const KrSiblingCompareScope&) = delete;

private:
    KrSiblingCompare m_saved;
};
