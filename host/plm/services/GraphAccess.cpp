// CMetaCompositeLinkTreeRef and COtlGraphCriteriaHelper: the composite link tree a graph follows
// and the criteria of an attach.
#include <GraphAccess.h>

#include "host/com/ComObject.h"
#include "host/plm/services/GraphPath.h"
#include "host/plm/session/Platform.h"

CMetaCompositeLinkTreeRef::CMetaCompositeLinkTreeRef() = default;
CMetaCompositeLinkTreeRef::~CMetaCompositeLinkTreeRef() = default;

HRESULT CMetaCompositeLinkTreeRef::Create(LONG nTreeType) {
    // A model without a tree of the type still gives a path: the host's attach joins the entry
    // nodes to the target by their own links and does not walk the path.
    if (KrCurrentPlatform().Model() == nullptr) return E_UNEXPECTED;
    m_pTree.Attach(new KrCompositeLinkTree(nTreeType));
    return S_OK;
}

namespace {

void StepsTo(const kr::store::Model& model, LONG type, const std::vector<kr::store::CompositeStep>& steps,
             std::wstring_view cls, std::list<CAdapt<CComPtr<IDispatch>>>& out) {
    for (const kr::store::CompositeStep& step : steps) {
        const kr::store::LinkClassDef* link = model.FindLinkClass(step.linkClass);
        if (link != nullptr && model.IsDescendentOrSelfClass(cls, link->b.className)) {
            CComPtr<IDispatch> node;
            node.Attach(new KrCompositeLinkTreeNode(type, &step));
            out.push_back(CAdapt<CComPtr<IDispatch>>(node));
        }
        StepsTo(model, type, step.steps, cls, out);
    }
}

}  // namespace

// The steps whose link class leads to the class at its end B, depth first in the tree's order.
HRESULT CMetaCompositeLinkTreeRef::GetNodeBy(LPCWSTR pszClass, int,
                                             std::list<CAdapt<CComPtr<IDispatch>>>& lstNode) const {
    if (!m_pTree) return E_POINTER;
    const kr::store::Model* model = KrCurrentPlatform().Model();
    if (model == nullptr) return E_UNEXPECTED;
    LONG type = static_cast<KrCompositeLinkTree*>(m_pTree.p)->Type();
    const kr::store::CompositeLinkTree* tree = model->FindCompositeTreeOfType(type);
    if (tree == nullptr) return S_OK;
    StepsTo(*model, type, tree->steps, pszClass ? pszClass : L"", lstNode);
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
