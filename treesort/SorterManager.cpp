// CSorterManager: the sort data's lifetime and the sort store file.
#include "SorterManager.h"

#include <FileSystemAid.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <UiObjectAccess.h>
#include <afxwin.h>

#include "frame/KrToolsDll.h"
#include "frame/ListAutoClean.h"

CSorterManager::CSorterManager() : m_bLoaded(FALSE), m_bOwner(true), m_bUnreadable(false), m_nVersion(0) {}

// The copy borrows the entries: both lists hold the same pointers, and m_bOwner false keeps the
// copy from deleting them. It must not use them once the owner has deleted its entries, as a
// reload does.
CSorterManager::CSorterManager(const CSorterManager& other)
    : m_bLoaded(other.m_bLoaded),
      m_lstSortItem(other.m_lstSortItem),
      m_bOwner(false),
      m_bUnreadable(other.m_bUnreadable),
      m_nVersion(0) {}

CSorterManager& CSorterManager::operator=(const CSorterManager& other) {
    if (this == &other) return *this;
    // Runs under the old m_bOwner, so entries this object owned are freed before the list is
    // overwritten with borrowed ones.
    DeleteAll();
    m_bLoaded = other.m_bLoaded;
    m_lstSortItem = other.m_lstSortItem;
    m_bOwner = false;
    m_bUnreadable = other.m_bUnreadable;
    ++m_nVersion;
    return *this;
}

CSorterManager::~CSorterManager() { DeleteAll(); }

void CSorterManager::DeleteAll() {
    ++m_nVersion;
    m_memo = CCompareMemo();
    ++m_nMemoGeneration;
    // Borrowed entries belong to another manager, so only the pointers are dropped.
    if (!m_bOwner) {
        m_lstSortItem.clear();
        return;
    }
    CListAutoClean<CSortItem> clean(m_lstSortItem);
}

long CSorterManager::GetStorePath(CString& strPath) {
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strPath);
    if (FAILED(hr)) return hr;
    strPath += L"\\bufdata\\sort.xml";
    return S_OK;
}

long CSorterManager::Load() {
    CString strPath;
    HRESULT hr = GetStorePath(strPath);
    if (FAILED(hr)) {
        DeleteAll();
        return hr;
    }
    if (!CFilePathHelper::FilePathExists(strPath)) {
        // A store file that does not exist is a valid empty state: memory is emptied and counts as
        // loaded.
        DeleteAll();
        m_bUnreadable = false;
        m_bLoaded = TRUE;
        return S_OK;
    }

    // Read into a list of its own: only a complete reading replaces what memory holds, so a file
    // that cannot be read does not take the user's unsaved moves with it.
    std::list<CSortItem*> lstRead;
    // Frees the entries read so far on the ways out before the swap; after it, lstRead no longer
    // holds them.
    CListAutoClean<CSortItem> cleanRead(lstRead);
    try {
        CXmlReader reader;
        reader.LoadFile(strPath);
        CXmlNodeList trees = reader.ReadNodeListByTagName(L"TREESORT");
        for (LONG i = 0; i < trees.GetLength(); ++i) {
            CXmlNode tree = trees.GetNode(i);
            CSortItem* pSortItem = new CSortItem;
            hr = pSortItem->Load(tree);
            if (FAILED(hr)) {
                // Not in lstRead yet, so the guard would miss it.
                delete pSortItem;
                g_log.Print(1, L"---- CSorterManager::Load failed at pSortItem->Load<0x%x>\n", hr);
                return hr;
            }
            lstRead.push_back(pSortItem);
        }
    } catch (CXmlException* e) {
        // MFC exceptions caught by pointer are freed with Delete. S_FALSE tells the caller that
        // nothing was replaced: the list and m_bLoaded stay as they were, and m_bUnreadable makes
        // the next Save keep a copy of the file.
        e->Delete();
        m_bUnreadable = true;
        return S_FALSE;
    } catch (CException* e) {
        e->Delete();
        m_bUnreadable = true;
        return S_FALSE;
    }

    DeleteAll();
    // Ownership changes only after DeleteAll: set earlier, it would make DeleteAll free entries
    // borrowed from another manager.
    m_bOwner = true;
    m_lstSortItem.swap(lstRead);
    m_bUnreadable = false;
    m_bLoaded = TRUE;
    return S_OK;
}

long CSorterManager::Save() {
    CWaitCursor waitCursor;

    // Step 1: the by-hand orders as the open trees show them now.
    CComMainWnd* pMainWnd = CQuarnApp::m_app.GetMainWnd();
    // Without a main window or tree bar this step is skipped and the recorded orders are written
    // as they are.
    CComTreeBar* pTreeBar = pMainWnd != nullptr ? pMainWnd->GetTreeBar() : nullptr;
    if (pTreeBar != nullptr) {
        for (CSortItem* pSortItem : m_lstSortItem) {
            CComTree* pTree = nullptr;
            HRESULT hr = pTreeBar->FindTree(pSortItem->m_strName, pTree);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- CSorterManager::Save failed at FindTree<0x%x>\n", hr);
                return hr;
            }
            // A tree that is not found keeps the order already recorded and is still written
            // below.
            if (pTree == nullptr) continue;
            CComPtr<IKrUITreeView> pTreeView;
            hr = pTree->GetTreeView(pTreeView);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- CSorterManager::Save failed at GetTreeView<0x%x>\n", hr);
                return hr;
            }
            if (!pTreeView) continue;
            for (CSortItemByHand* pItem : pSortItem->m_lstByHand) {
                // Whether the parent was found is not looked at afterwards; only a failing call
                // ends the save, before the file is touched.
                int bFound = 0;
                unsigned uObjID = pItem->m_uObjID;
                hr = LocateSortItemByHand(pSortItem->m_strName, pTreeView, nullptr, uObjID,
                                          pItem->m_strMoniker, pItem->m_strWndName, bFound);
                if (FAILED(hr)) {
                    g_log.Print(1, L"---- CSorterManager::Save failed at LocateSortItemByHand<0x%x>\n", hr);
                    return hr;
                }
            }
        }
    }

    CString strPath;
    try {
        // The whole document is built before the store is touched, so a failing entry leaves the
        // old file as it was.
        CXmlWriter writer;
        writer.WriteStartDocument();
        writer.WriteStartElement(L"ALLSORT");
        for (CSortItem* pSortItem : m_lstSortItem) {
            HRESULT hr = pSortItem->Save(writer);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- CSorterManager::Save failed at pSortItem->Save<0x%x>\n", hr);
                return hr;
            }
        }
        writer.WriteEndElement();
        writer.WriteEndDocument();

        HRESULT hr = GetStorePath(strPath);
        if (FAILED(hr)) return hr;
        if (!CFileHelper::CreateFolder(strPath, TRUE, TRUE)) {
            g_log.Print(1, L"---- CSorterManager::Save failed at CreateFolder<0x%x>\n", E_ACCESSDENIED);
            return E_ACCESSDENIED;
        }
        // A file that could not be read may still hold the user's orders: keep it beside the new one.
        if (m_bUnreadable && CFilePathHelper::FilePathExists(strPath)) {
            CString strKept = strPath + L".unreadable";
            // FALSE lets the copy replace one kept earlier.
            if (CopyFileW(strPath, strKept, FALSE))
                g_log.Print(1, L"---- CSorterManager::Save kept the unreadable sort file as %s\n", strKept);
            else
                g_log.Print(1, L"---- CSorterManager::Save failed at CopyFile<0x%x>\n", E_FAIL);
        }
        // The writer saves to a temporary file and renames it over the old one.
        writer.Save(strPath);
    } catch (CXmlException* e) {
        e->ReportError(MB_ICONINFORMATION);
        e->Delete();
        return E_FAIL;
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return E_FAIL;
    }
    // Reset only after the file is written: a failed save still makes the copy on the next try,
    // and a later save does not replace the kept file with a readable one.
    m_bUnreadable = false;
    return S_OK;
}

long CSorterManager::Clear() {
    DeleteAll();
    // Entries added from now on belong to this manager; Save then writes an ALLSORT element
    // without trees.
    m_bOwner = true;
    return Save();
}

CSortItem* CSorterManager::FindTree(const CString& strView) {
    // The first match wins and case is ignored, so "Parts" finds "PARTS".
    for (CSortItem* pSortItem : m_lstSortItem)
        if (pSortItem != nullptr && pSortItem->m_strName.CompareNoCase(strView) == 0) return pSortItem;
    return nullptr;
}

CSortItem* CSorterManager::FindOrAddTree(const CString& strView) {
    CSortItem* pSortItem = FindTree(strView);
    if (pSortItem != nullptr) return pSortItem;
    pSortItem = new CSortItem;
    pSortItem->m_strName = strView;
    m_lstSortItem.push_back(pSortItem);
    ++m_nVersion;
    return pSortItem;
}
