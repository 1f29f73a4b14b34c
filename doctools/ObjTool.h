// The attach tool for any owner object: turns file paths into new document objects attached to the
// owner, with retrieving (the platform's document manager makes them) or immediately (the tool
// makes one document per file and merges them under the owner as one object graph). Also builds
// objects and links from a tree of lot-input results.
#pragma once

#include <windows.h>
#include <afxstr.h>
#include <atlbase.h>
#include <comdef.h>
#include <KrPlatform.h>

#include <list>

class CFailedLog;

// One record per attached document, and the documents themselves.
typedef std::list<CAdapt<IKrOtlLinkedObjectPtr>> KrLinkedObjectList;
typedef std::list<CAdapt<IKrOtlObjectPtr>> KrObjectPtrList;

class AFX_EXT_CLASS CObjTool {
public:
    explicit CObjTool(IKrOtlObject* pOwner);
    CObjTool(const CObjTool& other);
    CObjTool& operator=(const CObjTool& other);
    virtual ~CObjTool();

    // Attaches every file as a document of the class whose role in its link to the owner is the
    // role; nFlag 0 immediately, any other value with retrieving.
    virtual HRESULT AttachDocument(std::list<CString>& lstPaths, const CString& strClassName,
                                   const CString& strRoleName, int nFlag);
    // The records of the documents attached so far, in the order of attaching (replaces the list).
    virtual void GetAttachedDocument(KrLinkedObjectList& lstAttached);
    // Appends the document of every record that has one.
    virtual HRESULT GetAllAddDocument(KrObjectPtrList& lstDocuments);

protected:
    virtual HRESULT AttachToObjImmediately(std::list<CString>& lstPaths, const CString& strClassName,
                                           const CString& strRoleName);
    virtual HRESULT AttachToObjWithRetrieving(std::list<CString>& lstPaths, const CString& strClassName,
                                              const CString& strRoleName);
    virtual HRESULT MergeToObjImmediately(IKrToolLotinputResult* pResult);
    virtual HRESULT CreateDocObj(const CString& strPath, const CString& strClassName, IKrOtlObject** ppDocument);
    virtual HRESULT CreateDocGraphNode(IKrOtlObject* pDocument, IKrOtlObjectGraphNode** ppNode);
    virtual HRESULT MergeGraph(IKrOtlObjectGraph* pAttachedGraph);
    virtual HRESULT CreateGraphNodeByResult(IKrOtlNode* pParent, IKrToolLotinputResult* pResult,
                                            IKrOtlObjectGraphNode** ppNode);
    virtual HRESULT CreatePartDocLink(IKrOtlNode* pNodeA, IKrOtlNode* pNodeB, IKrOtlLink** ppLink);
    virtual HRESULT CreateObjecBytResult(IKrToolLotinputResult* pResult, IKrOtlObject** ppObject);
    virtual HRESULT CreateLinkBytResult(IKrToolLotinputResult* pResult, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB,
                                        IKrOtlLink** ppLink);

    // Makes a linked-document record filled with the five values, in their order.
    static HRESULT MakeLinkedRecord(IKrOtlObject* pDocument, LPCWSTR pszDocRole, IKrOtlObject* pOwner,
                                    LPCWSTR pszOwnerRole, IKrOtlLink* pLink, IKrOtlLinkedObject** ppRecord);

    // Appends the document of every record that has one.
    static HRESULT DocumentsOf(const KrLinkedObjectList& lstRecords, KrObjectPtrList& lstDocuments);
    // Records the document with the link that joins it to the owner in the roles.
    HRESULT RecordLinkedDocument(const CFailedLog& log, IKrOtlObject* pDocument, LPCWSTR pszDocRole,
                                 LPCWSTR pszOwnerRole, KrLinkedObjectList& lstRecords);
    // Makes one document of the class per file and merges them under the owner as one graph; the
    // nodes keep each document with its new link.
    HRESULT MergeNewDocuments(const CFailedLog& log, std::list<CString>& lstPaths,
                              const CString& strClassName,
                              std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>>& lstNodes);
    // Merges the graph of the entry nodes under the owner.
    HRESULT MergeEntryNodes(const CFailedLog& log, IKrOtlObjectGraph* pGraph,
                            std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>>& lstNodes);
    // Records the document and link of every merged node.
    HRESULT RecordMergedDocuments(const CFailedLog& log,
                                  std::list<CAdapt<CComPtr<IKrOtlObjectGraphNode>>>& lstNodes,
                                  LPCWSTR pszDocRole, LPCWSTR pszOwnerRole, KrLinkedObjectList& lstRecords);

    // The steps that CPartTool shares; pszTool names the tool in the log lines.
    HRESULT DocObjSteps(const wchar_t* pszTool, const CString& strPath, const CString& strClassName,
                        BOOL bFileTypeNo, IKrOtlObject** ppDocument);
    HRESULT DocGraphNodeSteps(const wchar_t* pszTool, IKrOtlObject* pDocument, IKrOtlObjectGraphNode** ppNode);
    static HRESULT LinkSteps(const wchar_t* pszTool, const wchar_t* pszMethod, IKrOtlLinkFactory* pFactory,
                             BSTR bstrLinkClass, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB, IKrPropertySet* pInfo,
                             IKrOtlLink** ppLink);
    HRESULT MergeSteps(const wchar_t* pszTool, IKrOtlObjectGraph* pAttachedGraph);
    HRESULT MergeResultSteps(const wchar_t* pszTool, IKrToolLotinputResult* pResult);
    HRESULT GraphNodeByResultSteps(const wchar_t* pszTool, IKrOtlNode* pParent, IKrToolLotinputResult* pResult,
                                   IKrOtlObjectGraphNode** ppNode);
    static HRESULT ObjectByResultSteps(const wchar_t* pszTool, IKrToolLotinputResult* pResult,
                                       IKrOtlObject** ppObject);
    static HRESULT LinkByResultSteps(const wchar_t* pszTool, IKrToolLotinputResult* pResult, IKrOtlNode* pNodeA,
                                     IKrOtlNode* pNodeB, IKrOtlLink** ppLink);

    KrLinkedObjectList m_lstAttached;
    IKrOtlObject* m_pOwner;
    CString m_strClassName;
    CString m_strRoleName;
};
