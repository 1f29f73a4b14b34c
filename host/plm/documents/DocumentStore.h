// The document store: the folder below the client's system folder ("vault") that keeps the files
// of documents, one folder per document, named by its identity: "<system>\vault\<id>\<file name>".
#pragma once

#include <KrPlatform.h>

#include <string>
#include <utility>
#include <vector>

#include "host/plm/store/Records.h"

// The store's folder (a Windows path) of a store object that CQuarnHelper handed out; empty for
// anything else.
std::wstring KrQuarnFolder(IUnknown* pQuarn);

// The file name of a path: the text after the last separator ("\" or "/").
std::wstring KrDocumentFileName(std::wstring_view path);
// The file type: the text after the last "." of the file name (not of the whole path); empty when
// the name has none.
std::wstring KrDocumentFileType(std::wstring_view path);

// The files that one operation copied into the store: removed again (with their documents'
// folders) when the operation ends without Keep, since their documents were not stored.
class KrStoredFiles {
public:
    KrStoredFiles() = default;
    ~KrStoredFiles();
    KrStoredFiles(const KrStoredFiles&) = delete;
    KrStoredFiles& operator=(const KrStoredFiles&) = delete;

    void Add(std::wstring file, std::wstring folder);
    void Keep() { m_keep = true; }

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_files;
    bool m_keep = false;
};

// Copies the file into the store's folder of the document, noting it in copied. E_INVALIDARG for a
// name that is no plain file name ("", ".", ".."), the Win32 error of a file that cannot be read or
// written.
HRESULT KrStoreDocumentFile(const std::wstring& storeFolder, kr::store::Id document, const std::wstring& sourcePath,
                            KrStoredFiles& copied);
