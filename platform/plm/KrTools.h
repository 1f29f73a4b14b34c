// The platform's COM tools: lot input and document making, packing, the template store with the
// objects its connection needs, and the error service (collector, reporter, message, record).
#pragma once

#include "KrForward.h"

// One result of a lot input: an object to make (class, role, properties) and its related results.
struct IKrToolLotinputResult : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_class_role(BSTR* pRole) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_obj_property_set(IKrPropertySet** ppProperties) = 0;
    // The related results (IKrToolLotinputResult), as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_related_result(VARIANT* pResults) = 0;

protected:
    ~IKrToolLotinputResult() = default;
};
KR_DEFINE_IID(IKrToolLotinputResult, "DF730676-ADDC-4716-9266-33ECEBD9A400");
_COM_SMARTPTR_TYPEDEF(IKrToolLotinputResult, __uuidof(IKrToolLotinputResult));

// The product-structure tool: brings document files into a product or part.
struct IKrPrdStrMgr : public IDispatch {
    // Lot input of many files of the document class into the product, with the tool's own
    // dialogue. S_FALSE: the user cancelled.
    virtual HRESULT STDMETHODCALLTYPE lot_input_file(IKrOtlObject* pProduct, BSTR bstrDocClass, LONG nParam1,
                                                     LONG nParam2, LONG nParam3) = 0;
    // Makes the document from the file, reading its information into the part and its structure.
    virtual HRESULT STDMETHODCALLTYPE input_file_to_part(IKrOtlObject* pPart, BSTR bstrDocType, BSTR bstrPath,
                                                         LONG nParam1, LONG nParam2, LONG nParam3,
                                                         IKrOtlDocumentMaster** ppMaster) = 0;
    // Makes the document from the file and attaches it to the part, without reading the file.
    virtual HRESULT STDMETHODCALLTYPE attach_file(IKrOtlObject* pPart, BSTR bstrDocType, BSTR bstrName,
                                                  BSTR bstrPath, LONG nParam1, LONG nParam2,
                                                  IKrOtlDocumentMaster** ppMaster) = 0;

protected:
    ~IKrPrdStrMgr() = default;
};
KR_DEFINE_IID(IKrPrdStrMgr, "DF730676-ADDC-4716-9266-33ECEBD9A411");
_COM_SMARTPTR_TYPEDEF(IKrPrdStrMgr, __uuidof(IKrPrdStrMgr));
inline constexpr CLSID CLSID_KrPrdStrMgr = KrParseGuid("F7950E30-7112-4D20-8610-2196CBDE2511");

// The document manager.
struct IKrDocMgr : public IDispatch {
    // Makes one document of the class per path (a VARIANT array of strings), reading each file,
    // attached to the owner in the role; the new documents (IKrOtlObject) come back in pDocuments
    // as an array object.
    virtual HRESULT STDMETHODCALLTYPE lot_input_file_to_object(IKrOtlObject* pOwner, BSTR bstrClassName,
                                                               BSTR bstrRoleName, VARIANT* pPaths,
                                                               LONG nParam1, LONG nParam2,
                                                               VARIANT* pDocuments) = 0;

protected:
    ~IKrDocMgr() = default;
};
KR_DEFINE_IID(IKrDocMgr, "DF730676-ADDC-4716-9266-33ECEBD9A413");
_COM_SMARTPTR_TYPEDEF(IKrDocMgr, __uuidof(IKrDocMgr));
inline constexpr CLSID CLSID_KrDocMgr = KrParseGuid("F7950E30-7112-4D20-8610-2196CBDE2513");

// Packs a product with what is reachable from it, and unpacks a package under an object.
struct IKrPackTool : public IDispatch {
    // pProduct: the product (VT_DISPATCH).
    virtual HRESULT STDMETHODCALLTYPE pack(VARIANT* pProduct) = 0;
    // pTarget: an array object of the target object and the document store (IKrOtlQuarn).
    virtual HRESULT STDMETHODCALLTYPE unpack(VARIANT* pTarget) = 0;

protected:
    ~IKrPackTool() = default;
};
KR_DEFINE_IID(IKrPackTool, "DF730676-ADDC-4716-9266-33ECEBD9A420");
_COM_SMARTPTR_TYPEDEF(IKrPackTool, __uuidof(IKrPackTool));
inline constexpr CLSID CLSID_KrPackTool = KrParseGuid("C62CCCC1-5A34-40B5-B108-57811A250871");

// The platform system object and the chain to the server connection.
struct IKrSystem : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_application_domain(IKrAppDomain** ppDomain) = 0;

protected:
    ~IKrSystem() = default;
};
KR_DEFINE_IID(IKrSystem, "CB889FD5-9A39-47CE-83D3-C5922897D300");
_COM_SMARTPTR_TYPEDEF(IKrSystem, __uuidof(IKrSystem));
inline constexpr CLSID CLSID_KrSystem = KrParseGuid("CB889FD5-9A39-47CE-83D3-C5922897DA00");

struct IKrAppDomain : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_connection(IKrConnection** ppConnection) = 0;

protected:
    ~IKrAppDomain() = default;
};
KR_DEFINE_IID(IKrAppDomain, "CB889FD5-9A39-47CE-83D3-C5922897D301");
_COM_SMARTPTR_TYPEDEF(IKrAppDomain, __uuidof(IKrAppDomain));

struct IKrConnection : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_remote_connection(LONG* pValue) = 0;

protected:
    ~IKrConnection() = default;
};
KR_DEFINE_IID(IKrConnection, "CB889FD5-9A39-47CE-83D3-C5922897D302");
_COM_SMARTPTR_TYPEDEF(IKrConnection, __uuidof(IKrConnection));

struct IKrCommunicationContext : public IDispatch {
    // The connection's remote-connection value, unchanged.
    virtual HRESULT STDMETHODCALLTYPE put_remote_flag(LONG nValue) = 0;

protected:
    ~IKrCommunicationContext() = default;
};
KR_DEFINE_IID(IKrCommunicationContext, "5CA1F183-96FA-4246-865D-680A00000001");
_COM_SMARTPTR_TYPEDEF(IKrCommunicationContext, __uuidof(IKrCommunicationContext));
inline constexpr CLSID CLSID_KrCommunicationContext = KrParseGuid("5CA1F183-96FA-4246-865E-680B00000006");

// Aspects of a server-side object such as the template store.
struct IKrDalStub : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_server_type(LONG nType) = 0;

protected:
    ~IKrDalStub() = default;
};
KR_DEFINE_IID(IKrDalStub, "6D85953B-F426-40CE-BD80-F4D2FBC7DD30");
_COM_SMARTPTR_TYPEDEF(IKrDalStub, __uuidof(IKrDalStub));

struct IKrAdapterable : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE set_communication_context(IKrCommunicationContext* pContext) = 0;

protected:
    ~IKrAdapterable() = default;
};
KR_DEFINE_IID(IKrAdapterable, "5CA1F183-96FA-4246-865D-680A00000000");
_COM_SMARTPTR_TYPEDEF(IKrAdapterable, __uuidof(IKrAdapterable));

// The server's template store: a tree of folders and files. Folders are full store paths
// separated by backslashes ("template\^unit\A\"); a file is its folder and its name. The methods
// keep this declaration order.
struct IKrTemplateStore : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE create(BSTR bstrParentFolder, BSTR bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove(BSTR bstrFolder, VARIANT_BOOL bRecursive) = 0;
    // The index-th subfolder's name (a string) and whether more entries follow (a boolean).
    virtual HRESULT STDMETHODCALLTYPE enum_next(BSTR bstrFolder, LONG nIndex, VARIANT* pName,
                                                VARIANT* pMore) = 0;
    virtual HRESULT STDMETHODCALLTYPE enum_next_file(BSTR bstrFolder, LONG nIndex, VARIANT* pName,
                                                     VARIANT* pMore) = 0;
    virtual HRESULT STDMETHODCALLTYPE how_many(BSTR bstrFolder, LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE how_many_file(BSTR bstrFolder, LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE exists_file(BSTR bstrFolder, BSTR bstrName, VARIANT_BOOL* pExists) = 0;
    // Copies the store's file to the local path.
    virtual HRESULT STDMETHODCALLTYPE get_file(BSTR bstrLocalPath, BSTR bstrFolder, BSTR bstrName) = 0;
    // Stores the local file in the folder under the name.
    virtual HRESULT STDMETHODCALLTYPE put_file(BSTR bstrLocalPath, BSTR bstrFolder, BSTR bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE delete_file(BSTR bstrFolder, BSTR bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE rename_file(BSTR bstrFolder, BSTR bstrOldName, BSTR bstrNewName) = 0;
    virtual HRESULT STDMETHODCALLTYPE copy_file(BSTR bstrFolder, BSTR bstrName, BSTR bstrTargetFolder) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_file_size(BSTR bstrFolder, BSTR bstrName, LONG* pSize) = 0;
    // The attribute's value on the first element of that name in the store's XML file.
    virtual HRESULT STDMETHODCALLTYPE get_xml_attribute(BSTR bstrFolder, BSTR bstrName, BSTR bstrElement,
                                                        BSTR bstrAttribute, BSTR* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_xml_attribute(BSTR bstrFolder, BSTR bstrName, BSTR bstrElement,
                                                        BSTR bstrAttribute, BSTR bstrValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE exists(BSTR bstrFolder, VARIANT_BOOL* pExists) = 0;
    virtual HRESULT STDMETHODCALLTYPE rename(BSTR bstrOldFolder, BSTR bstrNewFolder) = 0;
    // CRC-32 of the store's file.
    virtual HRESULT STDMETHODCALLTYPE get_file_crc(BSTR bstrName, BSTR bstrFolder, ULONG* pCrc) = 0;

protected:
    ~IKrTemplateStore() = default;
};
KR_DEFINE_IID(IKrTemplateStore, "6D85953B-F426-40CE-BD80-F4D2FBC7DD37");
_COM_SMARTPTR_TYPEDEF(IKrTemplateStore, __uuidof(IKrTemplateStore));
inline constexpr CLSID CLSID_KrTemplateStore = KrParseGuid("30CDC47E-9E46-4E35-94DE-FBDFF0AA3856");

// One error: its code, the object it concerns, its source ("File:line") and parameters.
struct IKrErrorRecord : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_code(HRESULT* pCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_code(HRESULT hrCode) = 0;
    // Null for none.
    virtual HRESULT STDMETHODCALLTYPE put_parameters(IKrStringArray* pParameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_source(BSTR bstrSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_object(IDispatch* pObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_parameters(IKrStringArray** ppParameters) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_source(BSTR* pSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_object(IDispatch** ppObject) = 0;

protected:
    ~IKrErrorRecord() = default;
};
KR_DEFINE_IID(IKrErrorRecord, "B9523C6D-E76B-477B-8CC2-3C95589D19A7");
_COM_SMARTPTR_TYPEDEF(IKrErrorRecord, __uuidof(IKrErrorRecord));
inline constexpr CLSID CLSID_KrErrorRecord = KrParseGuid("41FCD448-1D71-4B80-886C-A413AB915DD8");

// A message of the error display: records and an icon.
struct IKrErrorMessage : public IDispatch {
    // An MB_ICON... value.
    virtual HRESULT STDMETHODCALLTYPE put_icon_style(UINT nStyle) = 0;
    // The records as an array object of IKrErrorRecord, exactly as the collector gives them.
    virtual HRESULT STDMETHODCALLTYPE put_records(VARIANT* pRecords) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_record(IKrErrorRecord* pRecord) = 0;
    // Removes the message's records.
    virtual HRESULT STDMETHODCALLTYPE clear() = 0;

protected:
    ~IKrErrorMessage() = default;
};
KR_DEFINE_IID(IKrErrorMessage, "B9523C6D-E76B-477B-8CC2-3C95589D19A8");
_COM_SMARTPTR_TYPEDEF(IKrErrorMessage, __uuidof(IKrErrorMessage));

// The process's collector of error records that failing platform calls leave.
struct IKrErrorCollector : public IDispatch {
    // An array object of IKrErrorRecord, oldest first; VT_EMPTY when there are none.
    virtual HRESULT STDMETHODCALLTYPE get_records(VARIANT* pRecords) = 0;
    virtual HRESULT STDMETHODCALLTYPE clear_records() = 0;
    virtual HRESULT STDMETHODCALLTYPE add_record(IKrErrorRecord* pRecord) = 0;

protected:
    ~IKrErrorCollector() = default;
};
KR_DEFINE_IID(IKrErrorCollector, "CB889FD5-9A39-47CE-83D3-C5922897D306");
_COM_SMARTPTR_TYPEDEF(IKrErrorCollector, __uuidof(IKrErrorCollector));
inline constexpr CLSID CLSID_KrErrorCollector = KrParseGuid("CB889FD5-9A39-47CE-83D3-C5922897DA06");

// Shows error messages to the user.
struct IKrErrorReporter : public IDispatch {
    // Shows the current message; pAnswer receives the button the user pressed.
    virtual HRESULT STDMETHODCALLTYPE show(LONG* pAnswer) = 0;
    // The message being built, or null.
    virtual HRESULT STDMETHODCALLTYPE get_current_message(IKrErrorMessage** ppMessage) = 0;
    // A fresh message, which becomes the current one.
    virtual HRESULT STDMETHODCALLTYPE get_new_message(IKrErrorMessage** ppMessage) = 0;

protected:
    ~IKrErrorReporter() = default;
};
KR_DEFINE_IID(IKrErrorReporter, "B9523C6D-E76B-477B-8CC2-3C95589D19A6");
_COM_SMARTPTR_TYPEDEF(IKrErrorReporter, __uuidof(IKrErrorReporter));
inline constexpr CLSID CLSID_KrErrorReporter = KrParseGuid("41FCD448-1D71-4B80-886C-A413AB915DD7");
