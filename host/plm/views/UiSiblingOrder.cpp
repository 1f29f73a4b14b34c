// The client's sibling compare (set through host/headless/SiblingOrder.h), one per client process as the
// client application object is.
#include "host/plm/views/UiSiblingOrder.h"

namespace {

KrSiblingCompare& Current() {
    static KrSiblingCompare compare;
    return compare;
}

}  // namespace

void KrSetSiblingCompare(KrSiblingCompare compare) { Current() = std::move(compare); }

const KrSiblingCompare& KrCurrentSiblingCompare() { return Current(); }
