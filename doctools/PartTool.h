// The attach tool for parts: hands every file to the platform's product-structure tool, one at a
// time; for drawings and 3D documents the user is asked per file whether the file's information is
// to be retrieved (until "Apply all" is ticked).
#pragma once

#include "ObjTool.h"

class AFX_EXT_CLASS CPartTool : public CObjTool {
public:
    explicit CPartTool(IKrOtlObject* pOwner);
    CPartTool(const CPartTool& other) = default;
    CPartTool& operator=(const CPartTool& other) = default;
    ~CPartTool() override;

    // Chooses by the class name alone (letter case ignored); the role and the flag are not used.
    HRESULT AttachDocument(std::list<CString>& lstPaths, const CString& strClassName, const CString& strRoleName,
                           int nFlag) override;
    void GetAttachedDocument(KrLinkedObjectList& lstAttached) override;

protected:
    HRESULT MergeToObjImmediately(IKrToolLotinputResult* pResult) override;
    HRESULT CreateDocObj(const CString& strPath, const CString& strClassName, IKrOtlObject** ppDocument) override;
    HRESULT CreateDocGraphNode(IKrOtlObject* pDocument, IKrOtlObjectGraphNode** ppNode) override;
    HRESULT MergeGraph(IKrOtlObjectGraph* pAttachedGraph) override;
    HRESULT CreateGraphNodeByResult(IKrOtlNode* pParent, IKrToolLotinputResult* pResult,
                                    IKrOtlObjectGraphNode** ppNode) override;
    HRESULT CreatePartDocLink(IKrOtlNode* pNodeA, IKrOtlNode* pNodeB, IKrOtlLink** ppLink) override;
    HRESULT CreateObjecBytResult(IKrToolLotinputResult* pResult, IKrOtlObject** ppObject) override;
    HRESULT CreateLinkBytResult(IKrToolLotinputResult* pResult, IKrOtlNode* pNodeA, IKrOtlNode* pNodeB,
                                IKrOtlLink** ppLink) override;

    virtual HRESULT AttachDocument(std::list<CString>& lstPaths);

public:
    // The document of every record of the part tool's own list, appended in order.
    virtual HRESULT GetAllAddDoc(KrObjectPtrList& lstDocuments);

protected:
    virtual HRESULT AttachDrawings(std::list<CString>& lstPaths);
    virtual HRESULT AttachCappDocument(std::list<CString>& lstPaths);
    virtual HRESULT Attach3DDocument(std::list<CString>& lstPaths);
    // bAsk 0: no prompt, every file attached without retrieving.
    virtual HRESULT AttachFiles(int bAsk, const CComBSTR& bstrDocType, std::list<CString>& lstPaths);
    virtual HRESULT AttachToPartImmediately(std::list<CString>& lstPaths, const CString& strUnused);

    // Records the new document with its link to the part.
    HRESULT SaveNewDocumentToList(IKrOtlDocumentMaster* pMaster);

    KrLinkedObjectList m_lstPartAttached;
};
