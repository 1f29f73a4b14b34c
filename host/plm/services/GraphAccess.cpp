// CMetaCompositeLinkTreeRef and COtlGraphCriteriaHelper: the composite link tree a graph follows
// and the criteria of an attach.
#include <GraphAccess.h>

#include "host/com/ComObject.h"
#include "host/plm/session/Platform.h"

namespace {

// The model's composite link tree of one type, as the graph path that graphs are given.
class KrCompositeLinkTree final : public KrComObject<IDispatch> {
public:
    explicit KrCompositeLinkTree(LONG type) : m_type(type) {}
    LONG Type() const { return m_type; }

private:
    LONG m_type;
};

}  // namespace

CMetaCompositeLinkTreeRef::CMetaCompositeLinkTreeRef() = default;
CMetaCompositeLinkTreeRef::~CMetaCompositeLinkTreeRef() = default;

HRESULT CMetaCompositeLinkTreeRef::Create(LONG nTreeType) {
    // A model without a tree of the type still gives a path: the host's attach joins the entry
    // nodes to the target by their own links and does not walk the path.
    if (KrCurrentPlatform().Model() == nullptr) return E_UNEXPECTED;
    m_pTree.Attach(new KrCompositeLinkTree(nTreeType));
    return S_OK;
}

HRESULT COtlGraphCriteriaHelper::AddMoveInDBCriteria(LONG nValue) {
    m_nMoveInDB = nValue;
    return S_OK;
}

// The criteria travel as a VT_I4 of flags: 1 moves the attached nodes in the database.
HRESULT COtlGraphCriteriaHelper::ToVariant(VARIANT& var) const {
    VariantClear(&var);
    var.vt = VT_I4;
    var.lVal = m_nMoveInDB ? 1 : 0;
    return S_OK;
}
