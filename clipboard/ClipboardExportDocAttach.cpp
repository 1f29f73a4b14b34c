// CClipboardExport: the attach of files dropped on a document list.
#include "ClipboardExport.h"

HRESULT CClipboardExport::AttachDroppedFiles(IKrOtlObject*, std::list<CString>&, const CString&, const CString&,
                                             std::list<CAdapt<IKrOtlLinkedObjectPtr>>&) {
    return E_NOTIMPL;
}
