/*
 * Chooses the attach tool from the class of the owner. The class configured for the current
 * application under "part" and "report" and the owner's own class are both resolved to
 * metaclasses, and a descent test between them decides which tool is made.
 */
#include "ObjToolFactory.h"

#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>

#include "ObjTool.h"
#include "PartTool.h"
#include "frame/FailedLog.h"
#include "frame/ListAutoClean.h"

namespace {
const CFailedLog LogFailed(L"CObjToolFactory", L"Create");
}

CObjToolFactory::CObjToolFactory() {}

// Tools handed out by Create end here, so a caller must neither delete one nor use it after the
// factory is gone.
CObjToolFactory::~CObjToolFactory() { CListAutoClean<CObjTool> clean(m_lstTool); }

HRESULT CObjToolFactory::Create(IKrOtlObject* pOwner, CObjTool*& pTool) {
    COtlObjectRef owner(pOwner);
    CComBSTR bstrPartClass;
    HRESULT hr = CMetaOverrideCfgMgr::Instance()->GetCurrentAppOverrideMetaClass(L"part", L"report", bstrPartClass);
    if (FAILED(hr)) return LogFailed(L"CMetaOverrideCfgMgr::GetCurrentAppOverrideMetaClass", hr);
    CMetaClassRef partClass;
    hr = partClass.Create(bstrPartClass);
    if (FAILED(hr)) return LogFailed(L"CMetaClassRef::Create", hr);
    CComBSTR bstrOwnerClass;
    owner.GetClassName(bstrOwnerClass);
    CMetaClassRef ownerClass;
    hr = ownerClass.Create(bstrOwnerClass);
    if (FAILED(hr)) return LogFailed(L"CMetaClassRef::Create", hr);
    int bIsPart = 0;
    ownerClass.IsDescendentOrSelfClass(partClass, bIsPart);
    CObjTool* pNew = bIsPart != 0 ? new CPartTool(pOwner) : new CObjTool(pOwner);
    m_lstTool.push_back(pNew);
    pTool = pNew;
    return S_OK;
}
