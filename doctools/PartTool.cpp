/*
 * Attaches files to a part and keeps a record of each new document. The four-argument
 * AttachDocument picks a method by class name; those methods differ only in the document type and
 * in whether the user is asked, and all of them end in AttachFiles. AttachToPartImmediately goes
 * by way of an object graph instead, but fills the same list, m_lstPartAttached, from which the
 * getters answer. Most of the remaining overrides only pass this tool's name to the shared steps
 * of CObjTool, so that log lines name the right class.
 */
#include "PartTool.h"

#include <ObjectModelAccess.h>
#include <afxwin.h>

#include "DlgAskRetrieve.h"
#include "DocFileName.h"
#include "frame/FailedLog.h"
#include "frame/ArrHelper.h"
#include "frame/ResourceHandleSwitch.h"
#include "frame/ObjectCreator.h"
#include "resource.h"

namespace {

const wchar_t* const kTool = L"CPartTool";
const CFailedLog LogFailed(kTool);

// The two ends and the class of the link between part and document. The roles are used for every
// document type attached here, not just for drawings.
const wchar_t* const kPartRole = L"PartWithDrawings";
const wchar_t* const kDrawingRole = L"DrawingInPart";
const wchar_t* const kPartLinkClass = L"PartDrawing";

// Asks about one file with the module's resources current; the flags keep 0 when the prompt is
// closed without Yes or No.
void AskRetrieve(const CString& strPath, int& bApplyAll, int& bRetrieve) {
    // Has to live until the function ends, since both LoadString and DoModal look for their
    // resources in the current module.
    CResourceHandleSwitch resources;
    CString strFormat;
    strFormat.LoadString(IDS_ASK_RETRIEVE);
    CDlgAskRetrieve dlg;
    dlg.m_strMessage.Format(strFormat, static_cast<LPCWSTR>(strPath));
    dlg.DoModal();
    bApplyAll = dlg.m_bApplyAll;
    bRetrieve = dlg.m_bRetrieve;
}

}  // namespace

CPartTool::CPartTool(IKrOtlObject* pOwner) : CObjTool(pOwner) {}

CPartTool::~CPartTool() { m_lstPartAttached.clear(); }

// The class name alone decides, letter case ignored; the role and the flag have no effect here. A
// class name that is not listed attaches nothing and still returns S_OK, so success does not prove
// that a document was added.
HRESULT CPartTool::AttachDocument(std::list<CString>& lstPaths, const CString& strClassName,
                                  const CString& /*strRoleName*/, int /*nFlag*/) {
    if (strClassName.CompareNoCase(L"Drawing") == 0) return AttachDrawings(lstPaths);
    if (strClassName.CompareNoCase(L"CappDocument") == 0) return AttachCappDocument(lstPaths);
    if (strClassName.CompareNoCase(L"3DDocument") == 0) return Attach3DDocument(lstPaths);
    if (strClassName.CompareNoCase(L"Document") == 0) return AttachDocument(lstPaths);
    return S_OK;
}

// Answers from this class's own list, not from m_lstAttached of the base class.
void CPartTool::GetAttachedDocument(KrLinkedObjectList& lstAttached) { lstAttached = m_lstPartAttached; }

HRESULT CPartTool::GetAllAddDoc(KrObjectPtrList& lstDocuments) {
    return DocumentsOf(m_lstPartAttached, lstDocuments);
}

// Passes 0 for bAsk, so the files are attached without a prompt and without retrieving. Drawings
// and 3D documents pass 1 and leave that choice to the user.
HRESULT CPartTool::AttachDocument(std::list<CString>& lstPaths) {
    return AttachFiles(0, CComBSTR(L"Document"), lstPaths);
}

HRESULT CPartTool::AttachDrawings(std::list<CString>& lstPaths) {
    return AttachFiles(1, CComBSTR(L"Drawing"), lstPaths);
}

HRESULT CPartTool::AttachCappDocument(std::list<CString>& lstPaths) {
    return AttachFiles(0, CComBSTR(L"CappDocument"), lstPaths);
}

HRESULT CPartTool::Attach3DDocument(std::list<CString>& lstPaths) {
    return AttachFiles(1, CComBSTR(L"3DDocument"), lstPaths);
}

// With bAsk 0, "apply all" holds from the start and bRetrieve stays 0, so no prompt appears. An
// empty list returns S_OK without creating a tool. The first failure ends the run: files already
// attached stay attached and recorded, and those after it are not tried.
HRESULT CPartTool::AttachFiles(int bAsk, const CComBSTR& bstrDocType, std::list<CString>& lstPaths) {
    const wchar_t* const m = L"AttachFiles";
    int bApplyAll = bAsk == 0 ? 1 : 0;
    int bRetrieve = 0;
    HRESULT hrResult = S_OK;

    // One file to the tool: with retrieving or attached only.
    auto input = [&](IKrPrdStrMgr* pTool, const CString& strPath, IKrOtlDocumentMaster** ppMaster) -> HRESULT {
        if (bRetrieve == 1) {
            HRESULT hr = pTool->input_file_to_part(m_pOwner, bstrDocType, CComBSTR(strPath), -1, 0, 1, ppMaster);
            if (FAILED(hr)) return LogFailed(m, L"pPrdStrMgr->input_file_to_part", hr);
            return hr;
        }
        HRESULT hr = pTool->attach_file(m_pOwner, bstrDocType, CComBSTR(L""), CComBSTR(strPath), 0, 1, ppMaster);
        if (FAILED(hr)) return LogFailed(m, L"pPrdStrMgr->attach_file", hr);
        return hr;
    };

    auto it = lstPaths.begin();
    while (it != lstPaths.end()) {
        if (bApplyAll == 0) AskRetrieve(*it, bApplyAll, bRetrieve);

        CComPtr<IKrPrdStrMgr> pTool;
        HRESULT hr = CObjectCreator::Create(CLSID_KrPrdStrMgr, pTool);
        if (FAILED(hr)) return LogFailed(m, L"CreatePrdStrMgr", hr);

        // Once "Apply all" holds, the same tool takes every file left.
        const auto itStop = bApplyAll == 1 ? lstPaths.end() : std::next(it);
        for (; it != itStop; ++it) {
            CComPtr<IKrOtlDocumentMaster> pMaster;
            hr = input(pTool, *it, &pMaster);
            if (FAILED(hr)) return hr;
            SaveNewDocumentToList(pMaster);
            // The caller gets the success code of the last file attached.
            hrResult = hr;
        }
    }
    return hrResult;
}

HRESULT CPartTool::SaveNewDocumentToList(IKrOtlDocumentMaster* pMaster) {
    // The record is made from the general object interface, so the master is asked for it first.
    CComQIPtr<IKrOtlObject> pDocument(pMaster);
    return RecordLinkedDocument(CFailedLog(kTool, L"SaveNewDocumentToList"), pDocument, kDrawingRole,
                                kPartRole, m_lstPartAttached);
}

HRESULT CPartTool::AttachToPartImmediately(std::list<CString>& lstPaths, const CString& /*strUnused*/) {
    const CFailedLog log(kTool, L"AttachToPartImmediately");
    // Carries the new documents and their links from the merge to the recording. If the merge
    // fails, nothing is recorded.
    std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>> lstNodes;
    HRESULT hr = MergeNewDocuments(log, lstPaths, L"drawing", lstNodes);
    if (FAILED(hr)) return hr;
    return RecordMergedDocuments(log, lstNodes, kDrawingRole, kPartRole, m_lstPartAttached);
}

HRESULT CPartTool::CreateDocObj(const CString& strPath, const CString& strClassName, IKrOtlObject** ppDocument) {
    return DocObjSteps(kTool, strPath, strClassName, FALSE, ppDocument);
}

HRESULT CPartTool::CreateDocGraphNode(IKrOtlObject* pDocument, IKrOtlObjectGraphNode** ppNode) {
    return DocGraphNodeSteps(kTool, pDocument, ppNode);
}

HRESULT CPartTool::CreatePartDocLink(IKrOtlNode* pNodeA, IKrOtlNode* pNodeB, IKrOtlLink** ppLink) {
    CComPtr<IKrOtlLinkFactory> pFactory;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlLinkFactory, pFactory);
    if (FAILED(hr)) return LogFailed(L"CreatePartDocLink", L"CreateLinkFactory", hr);
    // The link class is fixed, and no property set is passed along for the new link.
    return LinkSteps(kTool, L"CreatePartDocLink", pFactory, CComBSTR(kPartLinkClass), pNodeA, pNodeB, nullptr,
                     ppLink);
}

HRESULT CPartTool::MergeGraph(IKrOtlObjectGraph* pAttachedGraph) { return MergeSteps(kTool, pAttachedGraph); }

HRESULT CPartTool::MergeToObjImmediately(IKrToolLotinputResult* pResult) { return MergeResultSteps(kTool, pResult); }

HRESULT CPartTool::CreateGraphNodeByResult(IKrOtlNode* pParent, IKrToolLotinputResult* pResult,
                                           IKrOtlObjectGraphNode** ppNode) {
    return GraphNodeByResultSteps(kTool, pParent, pResult, ppNode);
}

// The shared step is static and works from the result alone; neither the owner nor the list of
// attached documents is involved.
HRESULT CPartTool::CreateObjecBytResult(IKrToolLotinputResult* pResult, IKrOtlObject** ppObject) {
    return ObjectByResultSteps(kTool, pResult, ppObject);
}

// Here too the step is static, so both end nodes have to come from the caller.
HRESULT CPartTool::CreateLinkBytResult(IKrToolLotinputResult* pResult, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB,
                                       IKrOtlLink** ppLink) {
    return LinkByResultSteps(kTool, pResult, pNodeA, pNodeB, ppLink);
}
