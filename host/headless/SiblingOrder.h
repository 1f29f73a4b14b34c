// The client's own order of siblings: when a tree first reads the children of a node, the client
// orders them for display with its sibling compare (above 0: the first goes after the second),
// which the client program takes from the module (CTreeViewSorter::GetSortManager, SortNodes).
// Without one, children show in node order. The sort stays correct for any answers.
#pragma once

#include <KrPlatform.h>

#include <functional>

using KrSiblingCompare = std::function<int(IKrUITreeViewNode*, IKrUITreeViewNode*)>;

// Replaces the compare (an empty function: none). Trees order children read from now on.
void KrSetSiblingCompare(KrSiblingCompare compare);
const KrSiblingCompare& KrCurrentSiblingCompare();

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
