/*
 * Turns files or lot-input results into objects linked to one owner object. AttachDocument stores
 * the class and role and then takes one of two ways: it builds documents, links and a graph here
 * and merges them under the owner, or it lets the document manager input the files and looks up
 * the links afterwards. Both ways end in linked records appended to m_lstAttached.
 * MergeToObjImmediately builds a graph from a result and its nested results and makes no records.
 * Methods ending in Steps hold the work and take the tool name that goes into the log.
 */
#include "ObjTool.h"

#include <GraphAccess.h>
#include <LotInputUi.h>
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>

#include "DocFileName.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/ObjectCreator.h"

namespace {

const CFailedLog LogFailed(L"CObjTool");

// The link class that joins documents of the class in the role; pszStep names the step that failed.
HRESULT MetaLinkOf(LPCWSTR pszClassName, LPCWSTR pszRoleName, CMetaLinkRef& link, const wchar_t*& pszStep) {
    CMetaDictionaryRef dictionary;
    // The step name is set before each call, so an early return leaves the caller the right one to
    // log. The last name covers the GetLinkByClassAndRole call.
    pszStep = L"CMetaDictionaryRef::Create";
    HRESULT hr = dictionary.Create();
    if (FAILED(hr)) return hr;
    CMetaClassRef docClass;
    pszStep = L"CMetaClassRef::Create";
    hr = docClass.Create(pszClassName);
    if (FAILED(hr)) return hr;
    pszStep = L"CMetaLinkRef::Create";
    return dictionary.GetLinkByClassAndRole(docClass, pszRoleName, link);
}

// The owner's role in the link class that joins documents of the class in the role.
HRESULT OwnerRoleOf(const CString& strClassName, const CString& strRoleName, CComBSTR& bstrOwnerRole) {
    CMetaLinkRef link;
    const wchar_t* pszStep = nullptr;
    HRESULT hr = MetaLinkOf(strClassName, strRoleName, link, pszStep);
    if (FAILED(hr)) return hr;
    CComBSTR bstrRoleA, bstrRoleB;
    hr = link.GetRoleA(bstrRoleA);
    if (FAILED(hr)) return hr;
    hr = link.GetRoleB(bstrRoleB);
    if (FAILED(hr)) return hr;
    // A link class has two roles, and the owner plays the one the documents do not. With roles A
    // "Part" and B "Doc", strRoleName "doc" does not match A, so A, "Part", is returned; "part"
    // would give B. Case is ignored, and a name that matches neither role also gives A.
    bstrOwnerRole = CString(bstrRoleA).CompareNoCase(strRoleName) == 0 ? bstrRoleB : bstrRoleA;
    return S_OK;
}

// The internal name of that link class, each failed step logged.
HRESULT LinkClassOf(const CFailedLog& log, LPCWSTR pszClassName, LPCWSTR pszRoleName,
                    CComBSTR& bstrLinkClass) {
    CMetaLinkRef metaLink;
    const wchar_t* pszStep = nullptr;
    HRESULT hr = MetaLinkOf(pszClassName, pszRoleName, metaLink, pszStep);
    // Failures are logged here under the caller's own log, so callers pass the result on without
    // logging it again.
    if (FAILED(hr)) return log(pszStep, hr);
    hr = metaLink.GetInternalName(bstrLinkClass);
    if (FAILED(hr)) return log(L"CMetaElementRef::GetInternalName", hr);
    return S_OK;
}

// Hands the object out once its property set is set.
HRESULT SetInfoAndHandOut(const CFailedLog& log, IKrOtlAttribute* pAttribute, IKrPropertySet* pSet,
                          IKrOtlObject* pObject, IKrOtlObject** ppObject) {
    // ppObject is written last, so a failure in set_info leaves it untouched. QueryInterface adds
    // the reference that the caller then owns, apart from the one held by the smart pointer in the
    // calling method.
    HRESULT hr = pAttribute->set_info(pSet);
    if (FAILED(hr)) return log(L"pAttribute->set_info", hr);
    hr = pObject->QueryInterface(__uuidof(IKrOtlObject), reinterpret_cast<void**>(ppObject));
    if (FAILED(hr)) return log(L"QueryInterface(IKrOtlObject)", hr);
    return S_OK;
}

}  // namespace

CObjTool::CObjTool(IKrOtlObject* pOwner) : m_pOwner(pOwner) {
    // The owner is a raw pointer counted by hand: every place that sets m_pOwner adds a reference,
    // and the destructor gives it back. Null is allowed here.
    if (m_pOwner != nullptr) m_pOwner->AddRef();
}

CObjTool::CObjTool(const CObjTool& other)
    : m_lstAttached(other.m_lstAttached),
      m_pOwner(other.m_pOwner),
      m_strClassName(other.m_strClassName),
      m_strRoleName(other.m_strRoleName) {
    if (m_pOwner != nullptr) m_pOwner->AddRef();
}

CObjTool& CObjTool::operator=(const CObjTool& other) {
    m_lstAttached = other.m_lstAttached;
    // Assigning between tools with the same owner leaves the count alone. Otherwise the new owner
    // is counted before the old one is released, so the new one stays alive even if only the old
    // one kept it.
    if (m_pOwner != other.m_pOwner) {
        if (other.m_pOwner != nullptr) other.m_pOwner->AddRef();
        if (m_pOwner != nullptr) m_pOwner->Release();
        m_pOwner = other.m_pOwner;
    }
    m_strClassName = other.m_strClassName;
    m_strRoleName = other.m_strRoleName;
    return *this;
}

CObjTool::~CObjTool() {
    // The records were given the owner through put_owner, so they are dropped while this object
    // still holds its own reference to it.
    m_lstAttached.clear();
    if (m_pOwner != nullptr) m_pOwner->Release();
}

HRESULT CObjTool::AttachDocument(std::list<CString>& lstPaths, const CString& strClassName,
                                 const CString& strRoleName, int nFlag) {
    // CreatePartDocLink reads the class and role from these members, not from parameters, so they
    // have to be set before either way is taken. The immediate way is chosen by 0 alone; every
    // other nFlag goes through the document manager.
    m_strClassName = strClassName;
    m_strRoleName = strRoleName;
    if (nFlag == 0) return AttachToObjImmediately(lstPaths, strClassName, strRoleName);
    return AttachToObjWithRetrieving(lstPaths, strClassName, strRoleName);
}

void CObjTool::GetAttachedDocument(KrLinkedObjectList& lstAttached) { lstAttached = m_lstAttached; }

HRESULT CObjTool::GetAllAddDocument(KrObjectPtrList& lstDocuments) {
    return DocumentsOf(m_lstAttached, lstDocuments);
}

// Documents are added behind whatever lstDocuments already holds. A record without a document is
// passed over, so three records of which one is empty add two entries.
HRESULT CObjTool::DocumentsOf(const KrLinkedObjectList& lstRecords, KrObjectPtrList& lstDocuments) {
    for (const auto& record : lstRecords) {
        IKrOtlObjectPtr pDocument;
        record.m_T->get_document(&pDocument);
        if (pDocument != nullptr) lstDocuments.push_back(CAdapt<IKrOtlObjectPtr>(pDocument));
    }
    return S_OK;
}

// Both ways of attaching make their records here. *ppRecord is set after all fields are put, and
// Detach hands the caller the single reference, so no AddRef is needed.
HRESULT CObjTool::MakeLinkedRecord(IKrOtlObject* pDocument, LPCWSTR pszDocRole, IKrOtlObject* pOwner,
                                   LPCWSTR pszOwnerRole, IKrOtlLink* pLink, IKrOtlLinkedObject** ppRecord) {
    CComPtr<IKrOtlLinkedObject> pRecord;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlLinkedObject, pRecord);
    if (FAILED(hr)) return hr;
    pRecord->put_document(pDocument);
    pRecord->put_document_role(CComBSTR(pszDocRole));
    pRecord->put_owner(pOwner);
    pRecord->put_owner_role(CComBSTR(pszOwnerRole));
    pRecord->put_link(pLink);
    *ppRecord = pRecord.Detach();
    return S_OK;
}

HRESULT CObjTool::AttachToObjWithRetrieving(std::list<CString>& lstPaths, const CString& strClassName,
                                            const CString& strRoleName) {
    const wchar_t* const m = L"AttachToObjWithRetrieving";
    CComPtr<IKrDocMgr> pDocMgr;
    HRESULT hr = CObjectCreator::Create(CLSID_KrDocMgr, pDocMgr);
    if (FAILED(hr)) return LogFailed(m, L"CreateDocMgr", hr);

    std::list<CAdapt<CComBSTR>> lstNames;
    for (const CString& strPath : lstPaths) lstNames.push_back(CAdapt<CComBSTR>(CComBSTR(strPath)));
    CComVariant varPaths;
    hr = CArrHelper::StringList2Var(lstNames, &varPaths);
    if (FAILED(hr)) return LogFailed(m, L"CArrHelper::StringList2Var", hr);

    CComVariant varDocuments;
    // This call hands back the documents but not their links to the owner, which is why each link
    // is searched for afterwards.
    hr = pDocMgr->lot_input_file_to_object(m_pOwner, CComBSTR(strClassName), CComBSTR(strRoleName), &varPaths, 0,
                                           1, &varDocuments);
    if (FAILED(hr)) return LogFailed(m, L"pDocMgr->lot_input_file_to_object", hr);

    CComBSTR bstrOwnerRole;
    hr = OwnerRoleOf(strClassName, strRoleName, bstrOwnerRole);
    if (FAILED(hr)) return LogFailed(m, L"CMetaDictionaryRef::GetLinkByClassAndRole", hr);

    std::list<CAdapt<CComPtr<IKrOtlObject>>> lstDocuments;
    hr = CArrHelper::Var2List(varDocuments, lstDocuments);
    if (FAILED(hr)) return LogFailed(m, L"CArrHelper::Var2List", hr);

    const CFailedLog log(L"CObjTool", m);
    for (auto& document : lstDocuments) {
        hr = RecordLinkedDocument(log, document.m_T, strRoleName, bstrOwnerRole, m_lstAttached);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT CObjTool::RecordLinkedDocument(const CFailedLog& log, IKrOtlObject* pDocument, LPCWSTR pszDocRole,
                                       LPCWSTR pszOwnerRole, KrLinkedObjectList& lstRecords) {
    COtlLinkRef link;
    // Each end goes in together with the role it plays, owner first. A missing link can come back
    // with a success code, hence the null test besides the FAILED one.
    HRESULT hr = link.Find(COtlObjectRef(m_pOwner), pszOwnerRole, COtlObjectRef(pDocument), pszDocRole);
    if (FAILED(hr)) return log(L"COtlLinkRef::Find", hr);
    // A document the platform did not link to the owner in the role has no record.
    if (link.IsNull()) return log(L"COtlLinkRef::Find", E_POINTER);
    IKrOtlLinkedObjectPtr pRecord;
    hr = MakeLinkedRecord(pDocument, pszDocRole, m_pOwner, pszOwnerRole, link, &pRecord);
    if (FAILED(hr)) return log(L"CoCreateInstance(LinkedObject)", hr);
    lstRecords.push_back(CAdapt<IKrOtlLinkedObjectPtr>(pRecord));
    return S_OK;
}

HRESULT CObjTool::AttachToObjImmediately(std::list<CString>& lstPaths, const CString& strClassName,
                                         const CString& strRoleName) {
    const CFailedLog log(L"CObjTool", L"AttachToObjImmediately");
    std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>> lstNodes;
    // The whole batch is merged before a single record is made, so m_lstAttached gains nothing
    // when a document, a link or the merge fails. The nodes are kept, as the records are read back
    // from them.
    HRESULT hr = MergeNewDocuments(log, lstPaths, strClassName, lstNodes);
    if (FAILED(hr)) return hr;

    CComBSTR bstrOwnerRole;
    hr = OwnerRoleOf(strClassName, strRoleName, bstrOwnerRole);
    if (FAILED(hr)) return log(L"CMetaDictionaryRef::GetLinkByClassAndRole", hr);
    return RecordMergedDocuments(log, lstNodes, strRoleName, bstrOwnerRole, m_lstAttached);
}

HRESULT CObjTool::MergeNewDocuments(const CFailedLog& log, std::list<CString>& lstPaths,
                                    const CString& strClassName,
                                    std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>>& lstNodes) {
    CComPtr<IKrOtlObjectGraph> pGraph;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraph, pGraph);
    if (FAILED(hr)) return log(L"CreateGraph", hr);
    // One node per path, in the order of the paths. The first failure returns before
    // MergeEntryNodes, so a half-built batch is not merged: if the second of three files fails,
    // the first is not merged either.
    for (const CString& strPath : lstPaths) {
        CComPtr<IKrOtlObject> pDocument;
        hr = CreateDocObj(strPath, strClassName, &pDocument);
        if (FAILED(hr)) return log(L"CreateDocObj", hr);
        CComPtr<IKrOtlObjectGraphNode> pNode;
        hr = CreateDocGraphNode(pDocument, &pNode);
        if (FAILED(hr)) return log(L"CreateDocGraphNode", hr);
        lstNodes.push_back(CAdapt<CComPtr<IKrOtlObjectGraphNode>>(pNode));
    }
    return MergeEntryNodes(log, pGraph, lstNodes);
}

HRESULT CObjTool::MergeEntryNodes(const CFailedLog& log, IKrOtlObjectGraph* pGraph,
                                  std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>>& lstNodes) {
    // MergeNewDocuments and MergeResultSteps both end here. The entry nodes must be in the graph
    // before MergeGraph, which receives just the graph and would otherwise have nothing to hang
    // under the owner.
    CComVariant varNodes;
    HRESULT hr = CArrHelper::List2Var(lstNodes, &varNodes);
    if (FAILED(hr)) return log(L"CArrHelper::List2Var", hr);
    hr = pGraph->put_entry_nodes(&varNodes);
    if (FAILED(hr)) return log(L"pGraph->put_entry_nodes", hr);
    hr = MergeGraph(pGraph);
    if (FAILED(hr)) return log(L"MergeGraph", hr);
    return S_OK;
}

HRESULT CObjTool::RecordMergedDocuments(const CFailedLog& log,
                                        std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>>& lstNodes,
                                        LPCWSTR pszDocRole, LPCWSTR pszOwnerRole,
                                        KrLinkedObjectList& lstRecords) {
    for (auto& node : lstNodes) {
        CComPtr<IKrOtlObject> pDocument;
        // The nodes still hold the document and the link made for it, so no link search is needed
        // as in RecordLinkedDocument. The records follow the order of the nodes.
        HRESULT hr = node.m_T->get_contained_object(&pDocument);
        if (FAILED(hr)) return log(L"pNode->get_contained_object", hr);
        CComPtr<IKrOtlLink> pLink;
        hr = node.m_T->get_contained_link(&pLink);
        if (FAILED(hr)) return log(L"pNode->get_contained_link", hr);
        IKrOtlLinkedObjectPtr pRecord;
        hr = MakeLinkedRecord(pDocument, pszDocRole, m_pOwner, pszOwnerRole, pLink, &pRecord);
        if (FAILED(hr)) return log(L"CoCreateInstance(LinkedObject)", hr);
        lstRecords.push_back(CAdapt<IKrOtlLinkedObjectPtr>(pRecord));
    }
    return S_OK;
}

HRESULT CObjTool::CreateDocObj(const CString& strPath, const CString& strClassName, IKrOtlObject** ppDocument) {
    return DocObjSteps(L"CObjTool", strPath, strClassName, TRUE, ppDocument);
}

// Makes a document object of the class and describes it through a property set: path, Quarn, file
// type, name and, if wanted, the type number. The set is filled completely before it is passed to
// the object in the last step.
HRESULT CObjTool::DocObjSteps(const wchar_t* pszTool, const CString& strPath, const CString& strClassName,
                              BOOL bFileTypeNo, IKrOtlObject** ppDocument) {
    const CFailedLog log(pszTool, L"CreateDocObj");
    CComPtr<IKrOtlObjectFactory> pFactory;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectFactory, pFactory);
    if (FAILED(hr)) return log(L"CreateObjectFactory", hr);
    CComPtr<IKrOtlObject> pObject;
    hr = pFactory->raw_create(CComBSTR(strClassName), &pObject);
    if (FAILED(hr)) return log(L"pFactory->raw_create", hr);
    CComQIPtr<IKrOtlAttribute> pAttribute(pObject);
    if (!pAttribute) return log(L"QueryInterface(IKrOtlAttribute)", E_NOINTERFACE);
    CComPtr<IKrPropertySet> pSet;
    hr = CObjectCreator::Create(CLSID_KrPropertySet, pSet);
    if (FAILED(hr)) return log(L"CreatePropertySet", hr);

    CComVariant varPath(strPath);
    hr = pSet->define_property(CComBSTR(L"*FileName"), &varPath);
    if (FAILED(hr)) return log(L"define_property(*FileName)", hr);

    CComPtr<IKrOtlQuarn> pQuarn;
    hr = CQuarnHelper::GetAvailableQuarn(&pQuarn, 0);
    if (FAILED(hr)) return log(L"CQuarnHelper::GetAvailableQuarn", hr);
    CComPtr<IDispatch> pQuarnDispatch;
    // A variant can carry the Quarn as an IDispatch pointer, so that interface is queried first.
    // The variant then holds its own reference.
    hr = pQuarn->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pQuarnDispatch));
    if (FAILED(hr)) return log(L"pQuarn->QueryInterface", hr);
    CComVariant varQuarn(pQuarnDispatch);
    hr = pSet->define_property(CComBSTR(L"*Quarn"), &varQuarn);
    if (FAILED(hr)) return log(L"define_property(*Quarn)", hr);

    // For "C:\in\a.b.prt" the name is "a.b.prt" and the type "prt": the name keeps its extension,
    // while *FileName above has the full path. A file without a dot gets an empty type, and the
    // property is still defined.
    const CString strName = CDocFileName::NameOf(strPath);
    CComVariant varType(CDocFileName::TypeOf(strPath));
    hr = pSet->define_property(CComBSTR(L"filetype"), &varType);
    if (FAILED(hr)) return log(L"define_property(filetype)", hr);
    CComVariant varName(strName);
    hr = pSet->define_property(CComBSTR(L"name"), &varName);
    if (FAILED(hr)) return log(L"define_property(name)", hr);

    if (bFileTypeNo) {
        int nType = -1;
        hr = CFileTypeHelper::SelectTypeByFile(strName, nType);
        if (FAILED(hr)) return log(L"CFileTypeHelper::SelectTypeByFile", hr);
        // Only a positive number is stored. With 0, or with -1 left unchanged, filetypeno is not
        // defined here.
        if (nType > 0) {
            // Type and value are set by hand to get VT_INT; the CComVariant constructor for int
            // would give VT_I4 by default.
            CComVariant varTypeNo;
            varTypeNo.vt = VT_INT;
            varTypeNo.intVal = nType;
            hr = pSet->define_property(CComBSTR(L"filetypeno"), &varTypeNo);
            if (FAILED(hr)) return log(L"define_property(filetypeno)", hr);
        }
    }

    // The defaults are worked on after all properties above are defined, and before set_info gives
    // the set to the object.
    CDalPropertySetRef defaults(pSet);
    hr = defaults.ModifyDefaultProp();
    if (FAILED(hr)) return log(L"CDalPropertySetRef::ModifyDefaultProp", hr);
    return SetInfoAndHandOut(log, pAttribute, pSet, pObject, ppDocument);
}

HRESULT CObjTool::CreateDocGraphNode(IKrOtlObject* pDocument, IKrOtlObjectGraphNode** ppNode) {
    return DocGraphNodeSteps(L"CObjTool", pDocument, ppNode);
}

HRESULT CObjTool::DocGraphNodeSteps(const wchar_t* pszTool, IKrOtlObject* pDocument, IKrOtlObjectGraphNode** ppNode) {
    const CFailedLog log(pszTool, L"CreateDocGraphNode");
    CComPtr<IKrOtlObjectGraphNode> pNode;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraphNode, pNode);
    if (FAILED(hr)) return log(L"CreateGraphNode", hr);
    hr = pNode->put_contained_object(pDocument);
    if (FAILED(hr)) return log(L"pNode->put_contained_object", hr);
    // Link ends are typed as nodes, so owner and document are both queried for that interface. The
    // owner is passed first and becomes node A, the document node B.
    CComQIPtr<IKrOtlNode> pOwnerNode(m_pOwner);
    CComQIPtr<IKrOtlNode> pDocNode(pDocument);
    CComPtr<IKrOtlLink> pLink;
    hr = CreatePartDocLink(pOwnerNode, pDocNode, &pLink);
    if (FAILED(hr)) return log(L"CreatePartDocLink", hr);
    hr = pNode->put_contained_link(pLink);
    if (FAILED(hr)) return log(L"pNode->put_contained_link", hr);
    hr = pNode->QueryInterface(__uuidof(IKrOtlObjectGraphNode), reinterpret_cast<void**>(ppNode));
    if (FAILED(hr)) return log(L"QueryInterface(IKrOtlObjectGraphNode)", hr);
    return S_OK;
}

// Picks the link class by the class and role that AttachDocument stored, so it depends on that
// call having come first. No properties are passed, and LinkSteps then makes a new set.
HRESULT CObjTool::CreatePartDocLink(IKrOtlNode* pNodeA, IKrOtlNode* pNodeB, IKrOtlLink** ppLink) {
    const CFailedLog log(L"CObjTool", L"CreatePartDocLink");
    CComPtr<IKrOtlLinkFactory> pFactory;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlLinkFactory, pFactory);
    if (FAILED(hr)) return log(L"CreateLinkFactory", hr);
    CComBSTR bstrLinkClass;
    hr = LinkClassOf(log, m_strClassName, m_strRoleName, bstrLinkClass);
    if (FAILED(hr)) return hr;
    return LinkSteps(L"CObjTool", L"CreatePartDocLink", pFactory, bstrLinkClass, pNodeA, pNodeB, nullptr, ppLink);
}

// Common end of both link builders: creates the link, sets its two nodes, gives it a property set
// and hands it out. pszMethod keeps the log entry under the name of the method that asked.
HRESULT CObjTool::LinkSteps(const wchar_t* pszTool, const wchar_t* pszMethod, IKrOtlLinkFactory* pFactory,
                            BSTR bstrLinkClass, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB, IKrPropertySet* pInfo,
                            IKrOtlLink** ppLink) {
    const CFailedLog log(pszTool, pszMethod);
    CComPtr<IKrOtlLink> pLink;
    HRESULT hr = pFactory->raw_create(bstrLinkClass, &pLink);
    if (FAILED(hr)) return log(L"pLinkFactory->raw_create", hr);
    hr = pLink->put_nodeA(pNodeA);
    if (FAILED(hr)) return log(L"pLink->put_nodeA", hr);
    hr = pLink->put_nodeB(pNodeB);
    if (FAILED(hr)) return log(L"pLink->put_nodeB", hr);
    CComQIPtr<IKrOtlAttribute> pAttribute(pLink);
    if (!pAttribute) return log(L"QueryInterface(IKrOtlAttribute)", E_NOINTERFACE);
    CComPtr<IKrPropertySet> pSet(pInfo);
    // set_info is called with a set in either case: the given one, or a newly created one when
    // pInfo is null, as it is for a document link.
    if (!pSet) {
        hr = CObjectCreator::Create(CLSID_KrPropertySet, pSet);
        if (FAILED(hr)) return log(L"CreatePropertySet", hr);
    }
    hr = pAttribute->set_info(pSet);
    if (FAILED(hr)) return log(L"pAttribute->set_info", hr);
    hr = pLink->QueryInterface(__uuidof(IKrOtlLink), reinterpret_cast<void**>(ppLink));
    if (FAILED(hr)) return log(L"QueryInterface(IKrOtlLink)", hr);
    return S_OK;
}

HRESULT CObjTool::MergeGraph(IKrOtlObjectGraph* pAttachedGraph) { return MergeSteps(L"CObjTool", pAttachedGraph); }

// Builds a second graph that is the receiving side of the merge: its node holds the owner, and the
// attached graph is joined at that node.
HRESULT CObjTool::MergeSteps(const wchar_t* pszTool, IKrOtlObjectGraph* pAttachedGraph) {
    const CFailedLog log(pszTool, L"MergeGraph");
    CComPtr<IKrOtlObjectGraph> pTarget;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraph, pTarget);
    if (FAILED(hr)) return log(L"CreateGraph", hr);
    CComPtr<IKrOtlObjectGraphNode> pTargetNode;
    hr = CObjectCreator::Create(CLSID_KrOtlObjectGraphNode, pTargetNode);
    if (FAILED(hr)) return log(L"CreateGraphNode", hr);
    hr = pTargetNode->put_contained_object(m_pOwner);
    if (FAILED(hr)) return log(L"pTargetNode->put_contained_object", hr);
    CMetaCompositeLinkTreeRef tree;
    hr = tree.Create(1);
    if (FAILED(hr)) return log(L"CMetaCompositeLinkTreeRef::Create", hr);
    hr = pTarget->put_graph_path(tree.GetLinkTree());
    if (FAILED(hr)) return log(L"pTargetGraph->put_graph_path", hr);
    // try_merge runs with the same arguments as merge and comes first, so a graph it rejects is
    // never passed to merge.
    hr = pTarget->try_merge(0, pTargetNode, pAttachedGraph);
    if (FAILED(hr)) return log(L"pTargetGraph->try_merge", hr);
    hr = pTarget->merge(0, pTargetNode, pAttachedGraph);
    if (FAILED(hr)) return log(L"pTargetGraph->merge", hr);
    return S_OK;
}

HRESULT CObjTool::MergeToObjImmediately(IKrToolLotinputResult* pResult) {
    return MergeResultSteps(L"CObjTool", pResult);
}

// No object is made for the given result itself; its child parts and related drawings become the
// entry nodes directly under the owner. Nothing is written to m_lstAttached, so
// GetAttachedDocument does not show what this adds.
HRESULT CObjTool::MergeResultSteps(const wchar_t* pszTool, IKrToolLotinputResult* pResult) {
    const CFailedLog log(pszTool, L"MergeToObjImmediately");
    CLotinputResultHelper helper(pResult);
    CComPtr<IKrOtlObjectGraph> pGraph;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraph, pGraph);
    if (FAILED(hr)) return log(L"CreateGraph", hr);
    CComQIPtr<IKrOtlNode> pOwnerNode(m_pOwner);

    std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>> lstNodes;
    // One entry node per result, the child parts first, then the related drawings.
    auto addNodes = [&](const std::list<CComPtr<IKrToolLotinputResult>>& lstResults) -> HRESULT {
        for (const auto& pEach : lstResults) {
            CComPtr<IKrOtlObjectGraphNode> pNode;
            HRESULT hrNode = CreateGraphNodeByResult(pOwnerNode, pEach, &pNode);
            if (FAILED(hrNode)) return log(L"CreateGraphNodeByResult", hrNode);
            lstNodes.push_back(CAdapt<CComPtr<IKrOtlObjectGraphNode>>(pNode));
        }
        return S_OK;
    };
    std::list<CComPtr<IKrToolLotinputResult>> lstParts, lstDrawings;
    hr = helper.GetChildParts(lstParts);
    if (FAILED(hr)) return log(L"CLotinputResultHelper::GetChildParts", hr);
    hr = addNodes(lstParts);
    if (FAILED(hr)) return hr;
    hr = helper.GetRelatedDrawings(lstDrawings);
    if (FAILED(hr)) return log(L"CLotinputResultHelper::GetRelatedDrawings", hr);
    hr = addNodes(lstDrawings);
    if (FAILED(hr)) return hr;
    return MergeEntryNodes(log, pGraph, lstNodes);
}

HRESULT CObjTool::CreateGraphNodeByResult(IKrOtlNode* pParent, IKrToolLotinputResult* pResult,
                                          IKrOtlObjectGraphNode** ppNode) {
    return GraphNodeByResultSteps(L"CObjTool", pParent, pResult, ppNode);
}

// Makes the object for one result, links it under pParent, then does the same for each related
// result with the new object as parent. For a result P related to Q, and Q to R, the links are
// parent to P, P to Q and Q to R. The results have to form a tree without loops, as the recursion
// ends only at a result with nothing related.
HRESULT CObjTool::GraphNodeByResultSteps(const wchar_t* pszTool, IKrOtlNode* pParent, IKrToolLotinputResult* pResult,
                                         IKrOtlObjectGraphNode** ppNode) {
    const CFailedLog log(pszTool, L"CreateGraphNodeByResult");
    CComPtr<IKrOtlObjectGraphNode> pNode;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectGraphNode, pNode);
    if (FAILED(hr)) return log(L"CreateGraphNode", hr);
    CComPtr<IKrOtlObject> pObject;
    hr = CreateObjecBytResult(pResult, &pObject);
    if (FAILED(hr)) return log(L"CreateObjecBytResult", hr);
    hr = pNode->put_contained_object(pObject);
    if (FAILED(hr)) return log(L"pNode->put_contained_object", hr);
    // This node is used twice: as the far end of the link to pParent, and as the parent of every
    // child made below. The object therefore has to be created before its link.
    CComQIPtr<IKrOtlNode> pObjectNode(pObject);
    CComPtr<IKrOtlLink> pLink;
    hr = CreateLinkBytResult(pResult, pParent, pObjectNode, &pLink);
    if (FAILED(hr)) return log(L"CreateLinkBytResult", hr);
    hr = pNode->put_contained_link(pLink);
    if (FAILED(hr)) return log(L"pNode->put_contained_link", hr);

    CComVariant varRelated;
    hr = pResult->get_related_result(&varRelated);
    if (FAILED(hr)) return log(L"pResult->get_related_result", hr);
    std::list<CAdapt<CComPtr<IKrToolLotinputResult>>> lstRelated;
    // An empty variant means there is nothing related and is not given to Var2List; lstRelated
    // then stays empty and no child is made. The empty child list is still converted and passed on
    // to put_next_nodes.
    if (varRelated.vt != VT_EMPTY) {
        hr = CArrHelper::Var2List(varRelated, lstRelated);
        if (FAILED(hr)) return log(L"CArrHelper::Var2List", hr);
    }
    std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>> lstChildren;
    for (auto& related : lstRelated) {
        CComPtr<IKrOtlObjectGraphNode> pChild;
        hr = CreateGraphNodeByResult(pObjectNode, related.m_T, &pChild);
        if (FAILED(hr)) return log(L"CreateGraphNodeByResult", hr);
        lstChildren.push_back(CAdapt<CComPtr<IKrOtlObjectGraphNode>>(pChild));
    }
    CComVariant varChildren;
    hr = CArrHelper::List2Var(lstChildren, &varChildren);
    if (FAILED(hr)) return log(L"CArrHelper::List2Var", hr);
    hr = pNode->put_next_nodes(&varChildren);
    if (FAILED(hr)) return log(L"pNode->put_next_nodes", hr);
    hr = pNode->QueryInterface(__uuidof(IKrOtlObjectGraphNode), reinterpret_cast<void**>(ppNode));
    if (FAILED(hr)) return log(L"QueryInterface(IKrOtlObjectGraphNode)", hr);
    return S_OK;
}

HRESULT CObjTool::CreateObjecBytResult(IKrToolLotinputResult* pResult, IKrOtlObject** ppObject) {
    return ObjectByResultSteps(L"CObjTool", pResult, ppObject);
}

// Unlike DocObjSteps it builds no property set: class name and set both come from the result, and
// the set goes to the object as received.
HRESULT CObjTool::ObjectByResultSteps(const wchar_t* pszTool, IKrToolLotinputResult* pResult, IKrOtlObject** ppObject) {
    const CFailedLog log(pszTool, L"CreateObjecBytResult");
    CComPtr<IKrOtlObjectFactory> pFactory;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlObjectFactory, pFactory);
    if (FAILED(hr)) return log(L"CreateObjectFactory", hr);
    CComBSTR bstrClass;
    hr = pResult->get_class_name(&bstrClass);
    if (FAILED(hr)) return log(L"pResult->get_class_name", hr);
    CComPtr<IKrOtlObject> pObject;
    hr = pFactory->raw_create(bstrClass, &pObject);
    if (FAILED(hr)) return log(L"pFactory->raw_create", hr);
    CComQIPtr<IKrOtlAttribute> pAttribute(pObject);
    if (!pAttribute) return log(L"QueryInterface(IKrOtlAttribute)", E_NOINTERFACE);
    CComPtr<IKrPropertySet> pSet;
    hr = pResult->get_obj_property_set(&pSet);
    if (FAILED(hr)) return log(L"pResult->get_obj_property_set", hr);
    return SetInfoAndHandOut(log, pAttribute, pSet, pObject, ppObject);
}

HRESULT CObjTool::CreateLinkBytResult(IKrToolLotinputResult* pResult, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB,
                                      IKrOtlLink** ppLink) {
    return LinkByResultSteps(L"CObjTool", pResult, pNodeA, pNodeB, ppLink);
}

// The result names the class and the role, and those pick the link class. pNodeA is the parent
// object, pNodeB the one made from this result.
HRESULT CObjTool::LinkByResultSteps(const wchar_t* pszTool, IKrToolLotinputResult* pResult, IKrOtlNode* pNodeA,
                                    IKrOtlNode* pNodeB, IKrOtlLink** ppLink) {
    const CFailedLog log(pszTool, L"CreateLinkBytResult");
    CComPtr<IKrOtlLinkFactory> pFactory;
    HRESULT hr = CObjectCreator::Create(CLSID_KrOtlLinkFactory, pFactory);
    if (FAILED(hr)) return log(L"CreateLinkFactory", hr);
    CComBSTR bstrClass, bstrRole;
    hr = pResult->get_class_name(&bstrClass);
    if (FAILED(hr)) return log(L"pResult->get_class_name", hr);
    hr = pResult->get_class_role(&bstrRole);
    if (FAILED(hr)) return log(L"pResult->get_class_role", hr);
    CComBSTR bstrLinkClass;
    hr = LinkClassOf(log, bstrClass, bstrRole, bstrLinkClass);
    if (FAILED(hr)) return hr;
    CComPtr<IKrPropertySet> pSet;
    // The link's info comes from the same getter as the object's. A null set is turned into
    // E_POINTER here, since LinkSteps would take null as a request for a new set and hide the
    // lack.
    hr = pResult->get_obj_property_set(&pSet);
    if (FAILED(hr)) return log(L"pResult->get_obj_property_set", hr);
    if (!pSet) return log(L"pResult->get_obj_property_set", E_POINTER);
    return LinkSteps(pszTool, L"CreateLinkBytResult", pFactory, bstrLinkClass, pNodeA, pNodeB, pSet, ppLink);
}
