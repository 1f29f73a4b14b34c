// The traversal of the database from a start object along a composite link tree, as the graph
// traversal (CLSID_KrOtlGraphTraversal) gives it and the pack tool walks it.
#pragma once

#include <KrPlatform.h>

#include <vector>

#include "host/plm/store/Database.h"
#include "host/plm/store/Model.h"

struct KrTraversedNode {
    kr::store::Id object = kr::store::kNoId;
    kr::store::Id link = kr::store::kNoId;  // the link from the node before; kNoId at the root
    std::vector<KrTraversedNode> next;
};

// Follows the steps of the tree of that type from the object (each step's links from the object
// reached, as end A, with the steps below it, and again the step itself where it repeats); without
// such a tree, every link that leaves an object. An object met again on the way down is not walked
// a second time below itself.
kr::store::Result<KrTraversedNode> KrTraverse(const kr::store::Database& db, const kr::store::Model& model,
                                              kr::store::Id start, LONG treeType);
