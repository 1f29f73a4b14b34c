// The document store: the folder below the client's system folder ("vault") that keeps the files
// of documents, one folder per document, named by its identity: "<system>\vault\<id>\<file name>".
#pragma once

#include <KrPlatform.h>

#include <string>

#include "host/plm/store/Records.h"

// The store's folder (a Windows path) of a store object that CQuarnHelper handed out; empty for
// anything else.
std::wstring KrQuarnFolder(IUnknown* pQuarn);

// The file name of a path: the text after the last separator ("\" or "/").
std::wstring KrDocumentFileName(std::wstring_view path);
// The file type: the text after the last "." of the file name (not of the whole path); empty when
// the name has none.
std::wstring KrDocumentFileType(std::wstring_view path);

// Copies the file into the store's folder of the document. E_INVALIDARG for a name that is no
// plain file name ("", ".", ".."), the Win32 error of a file that cannot be read or written.
HRESULT KrStoreDocumentFile(const std::wstring& storeFolder, kr::store::Id document, const std::wstring& sourcePath);
