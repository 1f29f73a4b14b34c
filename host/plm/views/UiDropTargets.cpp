// The folder tree's import of dropped files and the document list's owner (UiObjectAccess.h).
#include <UiObjectAccess.h>

#include <string>
#include <vector>

#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/PlatformCodes.h"

namespace {

// The last component of a Windows or native path.
std::wstring FileNameOf(const std::wstring& path) {
    // Both kinds of separator count, and the last one decides: in C:\in\a.txt it stands at index
    // 5, so substr(6) gives a.txt. A path that ends in a separator gives an empty name.
    size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

}  // namespace

CFolderTree::CFolderTree(IKrUITreeView* pTreeView) : m_pTreeView(pTreeView) {}

CFolderTree::~CFolderTree() {}

HRESULT CFolderTree::InputFile(IKrUITreeViewNode* pNode, std::list<CString>& lstFiles) {
    if (pNode == nullptr || !m_pTreeView) return E_POINTER;
    KrPlatform& platform = KrCurrentPlatform();
    kr::store::Database* db = platform.Database();
    if (db == nullptr) return E_UNEXPECTED;
    CComQIPtr<IKrUIWnd> pWnd(pNode);
    if (!pWnd) return E_NOINTERFACE;
    CComPtr<IKrOtlObjectSet> pSet;
    HRESULT hr = pWnd->get_obj_set(&pSet);
    if (FAILED(hr)) return hr;
    CComPtr<IKrOtlObject> pFolder;
    if (pSet) hr = pSet->to_object(&pFolder);
    if (FAILED(hr)) return hr;
    // The folder becomes an end of every new link, so an object without a store id is refused
    // before any file is looked at.
    const kr::store::Id folder = KrIdOf(pFolder);
    if (folder == kr::store::kNoId) return E_INVALIDARG;

    // All paths are checked before the transaction opens: one missing file or one directory turns
    // the whole drop down with nothing created.
    std::vector<std::wstring> paths;
    for (const CString& file : lstFiles) {
        std::wstring path(static_cast<LPCWSTR>(file));
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        paths.push_back(std::move(path));
    }
    {
        // One transaction spans the documents and links of all files, and an early return leaves
        // the block without a commit. The block closes before the refresh, so the transaction
        // object is gone by then.
        kr::store::Transaction transaction(*db);
        if (!transaction.status()) return KrHresultOf(transaction.status());
        for (const std::wstring& path : paths) {
            std::vector<kr::store::Property> properties{{L"Name", kr::store::Value(FileNameOf(path))},
                                                        {L"FileName", kr::store::Value(path)}};
            auto document = db->CreateObject(L"Document", properties);
            if (!document) return KrHresultOf(document.status());
            // The folder stands at end A and the document at end B, which makes the document a
            // child link of the folder.
            kr::store::NewLink link;
            link.linkClass = L"FolderDocument";
            link.a = folder;
            link.roleA = L"FolderWithDocuments";
            link.b = *document;
            link.roleB = L"DocumentInFolder";
            auto made = db->CreateLink(link);
            if (!made) return KrHresultOf(made.status());
        }
        hr = KrHresultOf(transaction.Commit());
        if (FAILED(hr)) return hr;
    }
    // The documents are committed by now, so a failing refresh is reported although they exist.
    return m_pTreeView->refresh(pNode, 0);
}

CDocListCtrl::CDocListCtrl(IKrUIListView* pListView) : m_pListView(pListView) {}

CDocListCtrl::~CDocListCtrl() {}

HRESULT CDocListCtrl::GetContainedObject(IKrOtlObject** ppObject) {
    if (ppObject == nullptr) return E_POINTER;
    *ppObject = nullptr;
    CComQIPtr<IKrUIWnd> pWnd(m_pListView);
    if (!pWnd) return E_POINTER;
    CComPtr<IKrOtlObjectSet> pSet;
    HRESULT hr = pWnd->get_obj_set(&pSet);
    // A window without an object set gives S_OK and a null *ppObject, so callers have to test
    // both.
    if (FAILED(hr) || !pSet) return hr;
    return pSet->to_object(ppObject);
}
