// CMetaCompositeLinkTreeRef and COtlGraphCriteriaHelper: the composite link tree a graph follows
// and the criteria of an attach.
#include <GraphAccess.h>

#include "host/com/ComObject.h"
#include "host/plm/services/GraphPath.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/Model.h"
#include "host/plm/store/StoreText.h"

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

namespace {

void CollectSteps(const std::vector<kr::store::CompositeStep>& steps, std::vector<std::wstring>& names) {
    for (const kr::store::CompositeStep& step : steps) {
        bool known = false;
        for (const std::wstring& name : names) known = known || kr::store::SameName(name, step.linkClass);
        if (!known) names.push_back(step.linkClass);
        CollectSteps(step.steps, names);
    }
}

}  // namespace

HRESULT CMetaCompositeLinkTreeRef::GetNodeLinkBy(LPCWSTR pszClass, int nFlag, std::list<CMetaLinkRef>& links) const {
    if (pszClass == nullptr) return E_POINTER;
    const kr::store::Model* model = KrCurrentPlatform().Model();
    auto* tree = static_cast<KrCompositeLinkTree*>(m_pTree.p);
    if (model == nullptr || tree == nullptr) return E_UNEXPECTED;
    const kr::store::CompositeLinkTree* def = model->FindCompositeTreeOfType(tree->Type());
    if (def == nullptr) return E_UNEXPECTED;
    if (model->FindClass(pszClass) == nullptr) return E_INVALIDARG;
    std::vector<std::wstring> names;
    CollectSteps(def->steps, names);
    auto stands = [&](const std::wstring& endClass) {
        return model->IsDescendentOrSelfClass(endClass, pszClass) ||
               (nFlag != 0 && model->IsDescendentOrSelfClass(pszClass, endClass));
    };
    for (const std::wstring& name : names) {
        const kr::store::LinkClassDef* link = model->FindLinkClass(name);
        if (link == nullptr || !(stands(link->a.className) || stands(link->b.className))) continue;
        CMetaLinkRef ref;
        HRESULT hr = ref.Create(link->name.c_str());
        if (FAILED(hr)) return hr;
        links.push_back(ref);
    }
    return S_OK;
}
