// CClipboardExport: the attach of files dropped on a document list, by the owner's attach tool.
#include "ClipboardExport.h"

#include "doctools/ObjTool.h"
#include "doctools/ObjToolFactory.h"
#include "frame/FailedLog.h"

namespace {
const CFailedLog LogFailed(L"CClipboardExport", L"DocListDrop");
}  // namespace

HRESULT CClipboardExport::AttachDroppedFiles(IKrOtlObject* pOwner, std::list<CString>& lstFiles,
                                             const CString& strClass, const CString& strRole,
                                             std::list<CAdapt<IKrOtlLinkedObjectPtr>>& lstAttached) {
    // The factory owns the tool and deletes it when it ends.
    CObjToolFactory factory;
    CObjTool* pTool = nullptr;
    HRESULT hr = factory.Create(pOwner, pTool);
    if (FAILED(hr)) return LogFailed(L"CObjToolFactory::Create", hr);
    // 1: the object tool attaches with retrieving; the part tool chooses its way by the class.
    hr = pTool->AttachDocument(lstFiles, strClass, strRole, 1);
    if (FAILED(hr)) return LogFailed(L"AttachDocument", hr);
    pTool->GetAttachedDocument(lstAttached);
    return S_OK;
}
