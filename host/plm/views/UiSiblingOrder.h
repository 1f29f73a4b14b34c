// The sibling compare the trees order the children they read with. The headless client sets it
// (host/headless/SiblingOrder.h); an empty function: children show in node order.
#pragma once

#include <KrPlatform.h>

#include <functional>

using KrSiblingCompare = std::function<int(IKrUITreeViewNode*, IKrUITreeViewNode*)>;

void KrSetSiblingCompare(KrSiblingCompare compare);
const KrSiblingCompare& KrCurrentSiblingCompare();
