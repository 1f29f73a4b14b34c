/*
 * Copies a tree of template files between a template store, reached over COM, and a local folder,
 * and keeps a version file that tells when the local copy is behind. CreateTemplateQuarn has to
 * run before the store pointer m_quarn_template is used; it connects once and later calls share
 * that pointer. Store listings go through WalkStoreFolder, which hands the accepted entries to a
 * lambda, and the downloads recurse from inside those lambdas. IsNeedUpdate compares the two
 * versions, UpdateAll fetches the folders and then the version file, and IncreateVersion raises
 * the store's version before the local one.
 */
#include "DalTemplateQuarnMgr.h"

#include <afxwin.h>
#if __has_include(<afxfilefind.h>)
#include <afxfilefind.h>
#endif
#include <Crc32Aid.h>
#include <FileSystemAid.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <XmlIo.h>

#include <memory>
#include <vector>

#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"
#include "frame/ResourceHandleSwitch.h"

namespace {

const wchar_t kVersionFileName[] = L"TemplateVersion.xml";
const wchar_t kLocalVersionFile[] = L"\\update\\templateversion.xml";
const LONG kTemplateServerType = 2;
// "Now uploaded meta file. You have to restart ..." (the module's string table).
const UINT kMetaUploadedMessage = 4045;

// A CComBSTR that was never set holds a null pointer, which becomes an empty string here, so
// callers can join and test the result without a null check of their own.
CString Str(const CComBSTR& bstr) { return CString(bstr.m_str != NULL ? bstr.m_str : L""); }

// Accepts both kinds of slash. The test for an empty string comes first because the index of the
// last character would otherwise be -1.
BOOL EndsWithSeparator(const CString& str) {
    if (str.IsEmpty()) return FALSE;
    wchar_t ch = str[str.GetLength() - 1];
    return ch == L'\\' || ch == L'/';
}

// A relative folder as the store and the local root expect it: empty, or each name followed by "\".
CString AsRelFolder(const CComBSTR& bstrRelFolder) {
    // "a" becomes "a\", while "a\" and "a/" stay as they are. An empty folder must stay empty: it
    // stands for the root itself, and a lone "\" would be refused by IsSafeRelFolder.
    CString str = Str(bstrRelFolder);
    if (!str.IsEmpty() && !EndsWithSeparator(str)) str += L'\\';
    return str;
}

// Names that come from the store (or a caller) become local paths: each must be a plain name that
// stays in its folder.
BOOL IsPlainName(LPCWSTR pszName) { return CFilePathHelper::IsFileNameValid(pszName); }

// Decides whether a relative folder may be appended to the local root. Slashes are unified first
// so that "a/b" is split into the same names as "a\b"; then a leading backslash is refused, since
// such a path does not start from the root, and one bad name is enough to refuse the whole folder.
BOOL IsSafeRelFolder(const CString& strRelFolder) {
    CString strPath = strRelFolder;
    strPath.Replace(L'/', L'\\');
    if (!strPath.IsEmpty() && strPath[0] == L'\\') return FALSE;
    std::vector<CString> names;
    CStringHelper::SplitString(strPath, L"\\", names);
    for (const CString& strName : names) {
        if (!IsPlainName(strName)) return FALSE;
    }
    return TRUE;
}

// The path of an existing file or folder with every link on its way followed; empty when it
// cannot be opened.
CString FinalPath(const CString& strPath) {
    // Access 0 is enough to ask for the path and works on files that others hold open, helped by
    // the full sharing flags. FILE_FLAG_BACKUP_SEMANTICS is needed because CreateFileW does not
    // open a folder without it.
    HANDLE hFile = ::CreateFileW(strPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (hFile == INVALID_HANDLE_VALUE) return CString();
    CString strFinal;
    // Asked with no buffer, the call returns the size needed including the terminating zero. The
    // second call returns the length without that zero when the text fits, so nGot < nSize means
    // success. A path that grew in between, or a failure (0), leaves strFinal empty, which callers
    // read as "cannot be resolved".
    DWORD nSize = ::GetFinalPathNameByHandleW(hFile, NULL, 0, 0);
    if (nSize > 0) {
        DWORD nGot = ::GetFinalPathNameByHandleW(hFile, strFinal.GetBuffer(nSize), nSize, 0);
        strFinal.ReleaseBuffer(nGot < nSize ? nGot : 0);
    }
    ::CloseHandle(hFile);
    // The call returns the long form, for example "\\?\C:\T"; this leaves "C:\T". IsInsideRoot
    // passes both of its paths through here, so they are compared in the same form.
    if (strFinal.Left(4) == L"\\\\?\\") strFinal = strFinal.Mid(4);
    return strFinal;
}

// Whether a local folder (made already or still to be made) lies inside the local root once links
// are followed: the nearest of its folders that exists is the root or below it. A local folder
// may be a link (to share templates between clients, say), but what the store sends never goes
// out of the client's folder through one.
BOOL IsInsideRoot(const CString& strRoot, const CString& strFolder) {
    CString strPath = strFolder;
    while (EndsWithSeparator(strPath)) strPath = strPath.Left(strPath.GetLength() - 1);
    // Climbs one folder at a time until something exists. With root "C:\T" and folder "C:\T\a\b\",
    // it tries "C:\T\a\b", then "C:\T\a", and stops at "C:\T". Only lengths are compared, so
    // strFolder must have been built from strRoot, as the callers do.
    while (strPath.GetLength() > strRoot.GetLength()) {
        if (CFilePathHelper::FilePathExists(strPath)) {
            CString strRootFinal = FinalPath(strRoot), strFinal = FinalPath(strPath);
            // When either path cannot be resolved there is no proof that the folder lies inside,
            // so the answer is no.
            if (strRootFinal.IsEmpty() || strFinal.IsEmpty()) return FALSE;
            // The top of a drive resolves to "C:\" with its backslash. It has to go, because the
            // test below expects the separator at the position just after the root's text.
            while (EndsWithSeparator(strRootFinal))
                strRootFinal = strRootFinal.Left(strRootFinal.GetLength() - 1);
            if (strFinal.CompareNoCase(strRootFinal) == 0) return TRUE;
            // The character after the root must be a backslash, otherwise "C:\Tools" would count
            // as lying inside "C:\T". If "C:\T\a" is a link to "D:\X", the resolved path does not
            // begin with the root and the result is FALSE.
            return strFinal.GetLength() > strRootFinal.GetLength() &&
                   strFinal[strRootFinal.GetLength()] == L'\\' &&
                   strFinal.Left(strRootFinal.GetLength()).CompareNoCase(strRootFinal) == 0;
        }
        int nSep = strPath.ReverseFind(L'\\');
        if (nSep < 0) break;
        strPath = strPath.Left(nSep);
    }
    return TRUE;  // nothing below the root exists on the way: no link can be there
}

// A listing entry: the name as a string and the more flag as a boolean.
HRESULT ReadEntry(VARIANT& varName, VARIANT& varMore, CComBSTR& bstrName, BOOL& bMore) {
    // The store returns both values as variants of no fixed type, so each is converted rather than
    // read directly. The converted values belong to local CComVariants; bstrName takes its own
    // copy of the text before varText frees it. The outputs count only when the result is a
    // success.
    CComVariant varText;
    HRESULT hr = ::VariantChangeType(&varText, &varName, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    bstrName = varText.bstrVal;
    CComVariant varFlag;
    hr = ::VariantChangeType(&varFlag, &varMore, 0, VT_BOOL);
    if (FAILED(hr)) return hr;
    bMore = varFlag.boolVal != VARIANT_FALSE;
    return S_OK;
}

// How WalkStoreFolder walks: files in place of subfolders, folders beginning with "^" passed over,
// names that would leave their folder refused.
const UINT kWalkFiles = 1;
// The flags are separate bits that callers join: Download lists files with kWalkFiles |
// kWalkPlainNames (1 | 4 = 5). Its folder walk leaves this bit out and so enters folders beginning
// with "^", which UpdateAll and RecurseDownloadFolder pass over.
const UINT kWalkSkipCaret = 2;
const UINT kWalkPlainNames = 4;

// Leaves a record for the next error report up the chain: the local version file cannot be read.
void CollectUnreadableFile(const CComBSTR& bstrPath, int nLine) {
    // This is done as far as it goes: if one of the three objects cannot be created, the function
    // returns without a record and without an error, because ReadVersionFile returns its own
    // failure code either way.
    CComPtr<IKrErrorCollector> pCollector;
    CComPtr<IKrErrorRecord> pRecord;
    CComPtr<IKrStringArray> pParameters;
    if (FAILED(CObjectCreator::Create(CLSID_KrErrorCollector, pCollector))) return;
    if (FAILED(CObjectCreator::Create(CLSID_KrErrorRecord, pRecord))) return;
    if (FAILED(CObjectCreator::Create(CLSID_KrStringArray, pParameters))) return;
    pParameters->add_string(bstrPath);
    CString strSource;
    strSource.Format(L"DalTemplateQuarnMgr:%d", nLine);
    pRecord->put_code(E_PLM_FILE_UNREADABLE);
    pRecord->put_source(CComBSTR(strSource));
    pRecord->put_parameters(pParameters);
    pCollector->add_record(pRecord);
}

// The digits of a version part as a number in text, without leading zeros ("" for none), so parts
// of any length compare correctly.
CString LeadingNumber(const CString& strPart, int& nEnd) {
    // nEnd receives the number of leading digits, zeros included, so the caller can go on with the
    // text behind them. "007a" gives "7" with nEnd 3; "000" gives "" with nEnd 3; "abc" gives ""
    // with nEnd 0.
    nEnd = 0;
    while (nEnd < strPart.GetLength() && strPart[nEnd] >= L'0' && strPart[nEnd] <= L'9') ++nEnd;
    int nFirst = 0;
    while (nFirst < nEnd && strPart[nFirst] == L'0') ++nFirst;
    return strPart.Mid(nFirst, nEnd - nFirst);
}

// Compares one part of a version: first the leading numbers, then the text that follows them. An
// empty part and "0" both have the number "", which is what lets CompareVersion treat a missing
// part as zero.
int ComparePart(const CString& strFirst, const CString& strSecond) {
    int nEndFirst = 0, nEndSecond = 0;
    CString strNumFirst = LeadingNumber(strFirst, nEndFirst);
    CString strNumSecond = LeadingNumber(strSecond, nEndSecond);
    // Without leading zeros the number with more digits is the larger one: "10" beats "9" although
    // "1" sorts before "9". Equal lengths make the text comparison below agree with the numeric
    // order, and no conversion to an integer can overflow.
    if (strNumFirst.GetLength() != strNumSecond.GetLength())
        return strNumFirst.GetLength() < strNumSecond.GetLength() ? -1 : 1;
    int nResult = CStringHelper::BSTRCompare(strNumFirst, strNumSecond, 0);
    if (nResult != 0) return nResult;
    return CStringHelper::BSTRCompare(strFirst.Mid(nEndFirst), strSecond.Mid(nEndSecond), 1);
}

// Splits at the dots after trimming: "1.03.001" gives "1", "03" and "001". Empty parts are kept,
// so "1." gives "1" and "", and an empty version gives one empty part; the result is never an
// empty vector.
std::vector<CString> VersionParts(LPCWSTR pszVersion) {
    std::vector<CString> parts;
    CString strVersion = CStringHelper::TrimStringAll(pszVersion);
    int nStart = 0;
    for (;;) {
        int nDot = strVersion.Find(L'.', nStart);
        if (nDot < 0) {
            parts.push_back(strVersion.Mid(nStart));
            return parts;
        }
        parts.push_back(strVersion.Mid(nStart, nDot - nStart));
        nStart = nDot + 1;
    }
}

// Adds one to a number written in decimal digits.
CString IncrementDigits(const CString& strDigits) {
    CString strResult = strDigits;
    LPWSTR p = strResult.GetBuffer(strResult.GetLength() + 1);
    int i = strResult.GetLength() - 1;
    // Carries from the right: a 9 turns into 0 and the loop moves on, any other digit is raised
    // and ends it. "129" becomes "130". Only when every digit was 9 does i reach -1, and then a 1
    // is put in front: "999" becomes "000" and then "1000".
    for (; i >= 0; --i) {
        if (p[i] != L'9') {
            ++p[i];
            break;
        }
        p[i] = L'0';
    }
    strResult.ReleaseBuffer(strDigits.GetLength());
    if (i < 0) strResult = L"1" + strResult;
    return strResult;
}

}  // namespace

// Stores the two roots that later paths are built from. The progress control and the status window
// start as NULL, which ShowProgress takes as "not wanted".
CDalTemplateQuarnMgr::CDalTemplateQuarnMgr(const CComBSTR& bstrLocalRoot, const CComBSTR& bstrServerFolder)
    : m_local_root(bstrLocalRoot),
      m_server_folder(bstrServerFolder),
      m_progress_ctrl(NULL),
      m_status_wnd(NULL) {
    // Only one backslash goes: "C:\T\\" keeps one.
    unsigned int nLength = m_local_root.Length();
    // Paths are later built as root + "\" + relative folder, so a backslash kept here would be
    // doubled. A root that is only "\" becomes empty and is then refused by CheckLocalRoot.
    if (nLength > 0 && m_local_root.m_str[nLength - 1] == L'\\')
        m_local_root = CComBSTR(static_cast<int>(nLength - 1), m_local_root);
}

CDalTemplateQuarnMgr::~CDalTemplateQuarnMgr() { m_quarn_template.Release(); }

// Builds the connection in local smart pointers and fills m_quarn_template only at the end. A
// failure on the way therefore leaves the member empty, the local objects release themselves, and
// the next call starts again from the beginning. Once it has succeeded, further calls return at
// once, which is why the operations can call it without checking first.
HRESULT CDalTemplateQuarnMgr::CreateTemplateQuarn() {
    if (m_quarn_template) return S_OK;

    CComPtr<IKrTemplateStore> pStore;
    HRESULT hr = CObjectCreator::Create(CLSID_KrTemplateStore, pStore);
    if (FAILED(hr)) {
        g_log.Print(
            1,
            L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at CreateInstance(TemplateStore)<0x%x>\n",
            hr);
        return hr;
    }
    CComPtr<IKrSystem> pSystem;
    hr = CObjectCreator::Create(CLSID_KrSystem, pSystem);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at CreateInstance(System)<0x%x>\n",
            hr);
        return hr;
    }
    CComPtr<IKrAppDomain> pDomain;
    hr = pSystem->get_application_domain(&pDomain);
    // A call may succeed and still deliver no object. That is turned into E_POINTER, so that the
    // next step does not go through a null pointer and the failure is logged like the others.
    if (SUCCEEDED(hr) && !pDomain) hr = E_POINTER;
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at get_application_domain<0x%x>\n",
            hr);
        return hr;
    }
    CComPtr<IKrConnection> pConnection;
    hr = pDomain->get_connection(&pConnection);
    if (SUCCEEDED(hr) && !pConnection) hr = E_POINTER;
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at get_connection<0x%x>\n",
                    hr);
        return hr;
    }
    // The remote setting of the current connection is read here and copied into the communication
    // context, so the store is reached in the same way as the application's own connection.
    LONG nRemote = 0;
    hr = pConnection->get_remote_connection(&nRemote);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at get_remote_connection<0x%x>\n", hr);
        return hr;
    }
    CComPtr<IKrCommunicationContext> pContext;
    hr = CObjectCreator::Create(CLSID_KrCommunicationContext, pContext);
    if (FAILED(hr)) {
        g_log.Print(1,
                    L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at "
                    L"CreateInstance(CommunicationContext)<0x%x>\n",
                    hr);
        return hr;
    }
    hr = pContext->put_remote_flag(nRemote);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at put_remote_flag<0x%x>\n",
                    hr);
        return hr;
    }
    CComPtr<IKrDalStub> pStub;
    hr = pStore->QueryInterface(__uuidof(IKrDalStub), reinterpret_cast<void**>(&pStub));
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at QueryInterface(IKrDalStub)<0x%x>\n",
            hr);
        return hr;
    }
    CComPtr<IKrAdapterable> pAdapter;
    hr = pStore->QueryInterface(__uuidof(IKrAdapterable), reinterpret_cast<void**>(&pAdapter));
    if (FAILED(hr)) {
        g_log.Print(1,
                    L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at "
                    L"QueryInterface(IKrAdapterable)<0x%x>\n",
                    hr);
        return hr;
    }
    // The context and the server type are both set before the store is put into m_quarn_template,
    // so no operation gets to use a store that is only partly set up.
    hr = pAdapter->set_communication_context(pContext);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at set_communication_context<0x%x>\n",
            hr);
        return hr;
    }
    hr = pStub->put_server_type(kTemplateServerType);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at put_server_type<0x%x>\n",
                    hr);
        return hr;
    }
    m_quarn_template.Release();
    hr = pStore->QueryInterface(__uuidof(IKrTemplateStore), reinterpret_cast<void**>(&m_quarn_template));
    if (FAILED(hr)) {
        m_quarn_template.Release();
        g_log.Print(1,
                    L"---- CDalTemplateQuarnMgr::CreateTemplateQuarn failed at "
                    L"QueryInterface(IKrTemplateStore)<0x%x>\n",
                    hr);
        return hr;
    }
    return S_OK;
}

// Lists one level of a store folder and calls visit for each entry that passes the flags. It does
// not connect, so m_quarn_template must be set already. A failure from visit ends the walk and is
// returned without a log line here; the visitor has to log what it wants known. Descending into
// subfolders is left to the visitor.
HRESULT CDalTemplateQuarnMgr::WalkStoreFolder(const wchar_t* pszMethod, const CComBSTR& bstrFolder,
                                              UINT nFlags, const EntryVisitor& visit) {
    const BOOL bFiles = (nFlags & kWalkFiles) != 0;
    const wchar_t* pszCount = bFiles ? L"how_many_file" : L"how_many";
    const wchar_t* pszNext = bFiles ? L"enum_next_file" : L"enum_next";
    LONG nCount = 0;
    HRESULT hr = bFiles ? m_quarn_template->how_many_file(bstrFolder, &nCount)
                        : m_quarn_template->how_many(bstrFolder, &nCount);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at m_quarn_template->%s<0x%x>\n", pszMethod,
                    pszCount, hr);
        return hr;
    }
    // The count is asked once and bounds the loop, while the more flag can end it earlier. A
    // folder with a count of 0 gives S_OK with no visit.
    for (LONG i = 0; i < nCount; ++i) {
        CComVariant varName, varMore;
        hr = bFiles ? m_quarn_template->enum_next_file(bstrFolder, i, &varName, &varMore)
                    : m_quarn_template->enum_next(bstrFolder, i, &varName, &varMore);
        CComBSTR bstrName;
        BOOL bMore = FALSE;
        // An entry that cannot be converted counts as a failed listing and shares the log line
        // below with a failed call.
        if (SUCCEEDED(hr)) hr = ReadEntry(varName, varMore, bstrName, bMore);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at m_quarn_template->%s<0x%x>\n", pszMethod,
                        pszNext, hr);
            return hr;
        }
        CString strName = Str(bstrName);
        // Passed over without a look at the more flag: the next index is asked all the same.
        if ((nFlags & kWalkSkipCaret) != 0 && !strName.IsEmpty() && strName[0] == L'^') continue;
        // A refused name stops the whole walk instead of being skipped, so a download cannot
        // report success with an entry left out. Entries visited before it stay as they are.
        if ((nFlags & kWalkPlainNames) != 0 && !IsPlainName(strName)) {
            hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
            g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at %s<%s 0x%x>\n", pszMethod, pszNext,
                        (LPCWSTR)strName, hr);
            return hr;
        }
        hr = visit(bstrName, strName);
        if (FAILED(hr)) return hr;
        // The flag that came with this entry is looked at only after the visit, so the last entry
        // is still handed over.
        if (!bMore) break;
    }
    return S_OK;
}

// Wraps get_file with its log line for the walks and for the download of a single file. The folder
// of strLocal is the caller's concern: the callers try to make it first.
HRESULT CDalTemplateQuarnMgr::FetchFile(const wchar_t* pszMethod, const CString& strLocal,
                                        const CComBSTR& bstrStoreFolder, const CComBSTR& bstrName) {
    HRESULT hr = m_quarn_template->get_file(CComBSTR(strLocal), bstrStoreFolder, bstrName);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at m_quarn_template->get_file<%s 0x%x>\n",
                    pszMethod, (LPCWSTR)Str(bstrName), hr);
    }
    return hr;
}

// Appends plain names, not paths, of one level. The lists are not cleared first, and if the file
// walk fails, lstFolder already holds the folders. Folders beginning with "^" are left out; files
// are listed whatever their names.
HRESULT CDalTemplateQuarnMgr::GetAllFolderAndFile(const CComBSTR& bstrFolder, std::list<CComBSTR>& lstFolder,
                                                  std::list<CComBSTR>& lstFile) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = WalkStoreFolder(L"GetAllFolderAndFile", bstrFolder, kWalkSkipCaret,
                         [&](const CComBSTR& bstrName, const CString&) {
                             lstFolder.push_back(bstrName);
                             return S_OK;
                         });
    if (FAILED(hr)) return hr;
    return WalkStoreFolder(L"GetAllFolderAndFile", bstrFolder, kWalkFiles,
                           [&](const CComBSTR& bstrName, const CString&) {
                               lstFile.push_back(bstrName);
                               return S_OK;
                           });
}

// The answer is preset to FALSE, so a failed call never leaves an old value behind. A folder that
// is not there is no error: the result is S_OK with FALSE.
HRESULT CDalTemplateQuarnMgr::FolderExists(const CComBSTR& bstrFolder, BOOL* pbExists) {
    if (pbExists == NULL) return E_POINTER;
    *pbExists = FALSE;
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    VARIANT_BOOL bExists = VARIANT_FALSE;
    hr = m_quarn_template->exists(bstrFolder, &bExists);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::FolderExists failed at m_quarn_template->exists<0x%x>\n",
                    hr);
        return hr;
    }
    *pbExists = bExists != VARIANT_FALSE;
    return S_OK;
}

// Both names are taken relative to m_server_folder, unlike those of CreateFolder, RemoveFolder and
// FolderExists, which pass their folder to the store as it was given.
HRESULT CDalTemplateQuarnMgr::RenameFolder(const CComBSTR& bstrOldFolder, const CComBSTR& bstrNewFolder) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    CComBSTR bstrOld(Str(m_server_folder) + Str(bstrOldFolder));
    CComBSTR bstrNew(Str(m_server_folder) + Str(bstrNewFolder));
    hr = m_quarn_template->rename(bstrOld, bstrNew);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::RenameFolder failed at m_quarn_template->rename<0x%x>\n",
                    hr);
        return hr;
    }
    return S_OK;
}

HRESULT CDalTemplateQuarnMgr::CreateFolder(const CComBSTR& bstrParentFolder, const CComBSTR& bstrName) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = m_quarn_template->create(bstrParentFolder, bstrName);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::CreateFolder failed at m_quarn_template->create<0x%x>\n",
                    hr);
        return hr;
    }
    return S_OK;
}

// Makes a folder below m_server_folder with all the levels above it that are not there yet. It
// first searches upward for the deepest level that exists and then creates downward from it, since
// CreateFolder adds a single name to a given parent.
HRESULT CDalTemplateQuarnMgr::CreateWholeFolder(const CComBSTR& bstrRelFolder) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;

    CString strServer = Str(m_server_folder);
    CString strFull;
    if (strServer.IsEmpty()) {
        strFull = Str(bstrRelFolder);
    } else {
        strFull = strServer;
        // The backslash is added only when the server folder lacks one, so "T" and "T\" lead to
        // the same path. With no server folder, the relative folder is the whole path.
        if (strFull[strFull.GetLength() - 1] != L'\\') strFull += L'\\';
        strFull += Str(bstrRelFolder);
    }
    if (strFull.IsEmpty()) return S_OK;

    std::vector<CString> names;
    CStringHelper::SplitString(strFull, L"\\", names);
    int nCount = static_cast<int>(names.size());
    // The first nLevels names, each followed by a backslash: for "T\a\b", 2 gives "T\a\" and 0
    // gives an empty string, the top of the store.
    auto prefixOf = [&](int nLevels) {
        CString strPrefix;
        for (int i = 0; i < nLevels; ++i) strPrefix += names[i] + L"\\";
        return strPrefix;
    };

    // The deepest level that exists already.
    int nExisting = nCount;
    // Starts at the full path, so a folder that exists already costs one question and creates
    // nothing. For "T\a\b" with only "T" in the store, nExisting goes 3, 2, 1 and stops there. A
    // failed question ends the work: it must not be taken for "does not exist".
    for (; nExisting > 0; --nExisting) {
        BOOL bExists = FALSE;
        hr = FolderExists(CComBSTR(prefixOf(nExisting)), &bExists);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CDalTemplateQuarnMgr::CreateWholeFolder failed at FolderExists<0x%x>\n",
                        hr);
            return hr;
        }
        if (bExists) break;
    }

    CString strPrefix = prefixOf(nExisting);
    // Continues the example: "a" is created in "T\", then "b" in "T\a\". strPrefix grows only
    // after a level was made, so it names an existing parent each time. After a failure the levels
    // made so far remain.
    for (int i = nExisting; i < nCount; ++i) {
        hr = CreateFolder(CComBSTR(strPrefix), CComBSTR(names[i]));
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CDalTemplateQuarnMgr::CreateWholeFolder failed at CreateFolder<0x%x>\n",
                        hr);
            return hr;
        }
        strPrefix += names[i] + L"\\";
    }
    return S_OK;
}

HRESULT CDalTemplateQuarnMgr::RemoveFolder(const CComBSTR& bstrFolder) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = m_quarn_template->remove(bstrFolder, VARIANT_TRUE);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::RemoveFolder failed at m_quarn_template->remove<0x%x>\n",
                    hr);
        return hr;
    }
    return S_OK;
}

HRESULT CDalTemplateQuarnMgr::RemoveFile(const CComBSTR& bstrFolder, const CComBSTR& bstrFileName) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = m_quarn_template->delete_file(bstrFolder, bstrFileName);
    if (FAILED(hr)) {
        g_log.Print(
            1, L"---- CDalTemplateQuarnMgr::RemoveFile failed at m_quarn_template->delete_file<0x%x>\n", hr);
        return hr;
    }
    return S_OK;
}

// Makes the folder of a local path. bHasFileName says that the last name is a file, so
// "C:\T\a\x.xml" leads to "C:\T\a\". A refusal because of the root check is logged here and
// returned as access denied; a folder that could not be made returns E_PLM_FOLDER_NOT_MADE without
// a log line. Callers rely on telling the two apart.
HRESULT CDalTemplateQuarnMgr::MakeLocalFolder(const wchar_t* pszMethod, const CString& strPath,
                                              int bHasFileName) {
    CString strFolder = strPath;
    if (bHasFileName && !EndsWithSeparator(strFolder))
        strFolder = strFolder.Left(strFolder.ReverseFind(L'\\') + 1);
    // An existing folder is left to the file calls that write into it.
    if (!CFilePathHelper::FilePathExists(strFolder) && !IsInsideRoot(Str(m_local_root), strFolder)) {
        HRESULT hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at local folder<%s 0x%x>\n", pszMethod,
                    (LPCWSTR)strFolder, hr);
        return hr;
    }
    return CFileHelper::CreateFolder(strPath, bHasFileName, 1) ? S_OK : E_PLM_FOLDER_NOT_MADE;
}

// Called before a local path is built. Since the paths are made as root + "\" + folder, an empty
// root would turn "a" into "\a".
HRESULT CDalTemplateQuarnMgr::CheckLocalRoot(const wchar_t* pszMethod) {
    // Without a local root every path would start at the top of the disk.
    if (m_local_root.Length() > 0) return S_OK;
    g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at m_local_root<0x%x>\n", pszMethod, E_INVALIDARG);
    return E_INVALIDARG;
}

// Both windows are optional and independent of each other. The transfers call this once per
// finished entry, which is what moves the bar through the range they set.
void CDalTemplateQuarnMgr::ShowProgress(LPCWSTR pszText) {
    if (m_progress_ctrl != NULL) m_progress_ctrl->StepIt();
    if (m_status_wnd != NULL) m_status_wnd->SetWindowText(pszText);
}

// Fetches one file when bstrFileName is given, or else the whole folder with everything below it.
// The relative folder ends in a backslash after AsRelFolder, so for root "C:\T" and folder "a" the
// files go to "C:\T\a\".
HRESULT CDalTemplateQuarnMgr::Download(const CComBSTR& bstrRelFolder, const CComBSTR& bstrFileName) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = CheckLocalRoot(L"Download");
    if (FAILED(hr)) return hr;

    CString strRel = AsRelFolder(bstrRelFolder);
    CString strFile = Str(bstrFileName);
    // The test stands before any path is built from the names. An empty file name is let through
    // because it selects the whole folder.
    if (!IsSafeRelFolder(strRel) || (!strFile.IsEmpty() && !IsPlainName(strFile))) {
        hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::Download failed at name<%s%s 0x%x>\n", (LPCWSTR)strRel,
                    (LPCWSTR)strFile, hr);
        return hr;
    }
    CComBSTR bstrStoreFolder(Str(m_server_folder) + strRel);
    CString strLocalFolder = Str(m_local_root) + L"\\" + strRel;

    if (!strFile.IsEmpty()) {
        CString strLocal = strLocalFolder + strFile;
        hr = MakeLocalFolder(L"Download", strLocal, 1);
        if (FAILED(hr)) return hr;
        return FetchFile(L"Download", strLocal, bstrStoreFolder, bstrFileName);
    }

    // Counts the files and folders of this level only. Each recursive call sets the range again
    // for its own folder, so the bar describes the folder in work and not the whole tree.
    int nCount = GetFileCountFromServer(CString(bstrStoreFolder.m_str));
    if (m_progress_ctrl != NULL) m_progress_ctrl->SetRange(1, static_cast<short>(nCount));

    // The local folder is made once, before its first file.
    BOOL bFolderMade = FALSE;
    // Files come first, then subfolders. Names beginning with "^" are not passed over here, which
    // agrees with the count above.
    hr = WalkStoreFolder(L"Download", bstrStoreFolder, kWalkFiles | kWalkPlainNames,
                         [&](const CComBSTR& bstrName, const CString& strName) {
                             CString strLocal = strLocalFolder + strName;
                             HRESULT hrMake = bFolderMade ? S_OK : MakeLocalFolder(L"Download", strLocal, 1);
                             // A refused folder has been logged by MakeLocalFolder and keeps its
                             // own code, while a folder that could not be made gets its log line
                             // here.
                             if (hrMake == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return hrMake;
                             if (FAILED(hrMake)) {
                                 g_log.Print(1,
                                             L"---- CDalTemplateQuarnMgr::Download failed at "
                                             L"CFileHelper::CreateFolder<0x%x>\n",
                                             E_PLM_FOLDER_NOT_MADE);
                                 return E_PLM_FOLDER_NOT_MADE;
                             }
                             bFolderMade = TRUE;
                             HRESULT hrGet = FetchFile(L"Download", strLocal, bstrStoreFolder, bstrName);
                             if (FAILED(hrGet)) return hrGet;
                             ShowProgress(strName);
                             return S_OK;
                         });
    if (FAILED(hr)) return hr;

    return WalkStoreFolder(
        L"Download", bstrStoreFolder, kWalkPlainNames, [&](const CComBSTR&, const CString& strName) {
            CString strLocal = strLocalFolder + strName + L"\\";
            // The subfolder is made before going into it, so one without files also appears
            // locally; inside the recursive call a folder is made only when a first file needs it.
            if (!CFilePathHelper::FilePathExists(strLocal)) {
                HRESULT hrMake = MakeLocalFolder(L"Download", strLocal, 0);
                if (FAILED(hrMake))
                    return hrMake == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) ? hrMake : E_PLM_FOLDER_NOT_MADE;
            }
            ShowProgress(strName);
            // The path passed on is relative again, since the callee puts both roots in front
            // itself. The empty file name makes it take the whole folder.
            HRESULT hrDown = Download(CComBSTR(strRel + strName + L"\\"), CComBSTR(L""));
            if (FAILED(hrDown)) {
                g_log.Print(1, L"---- CDalTemplateQuarnMgr::Download failed at Download<%s 0x%x>\n",
                            (LPCWSTR)strName, hrDown);
                return hrDown;
            }
            return S_OK;
        });
}

// The counterpart of Download: with a file name it sends that one file, without one it sends the
// folder and everything below it. In both cases the store folder is completed first, so put_file
// has a place to write to. After a failure, what was sent before it stays in the store.
HRESULT CDalTemplateQuarnMgr::Upload(const CComBSTR& bstrRelFolder, const CComBSTR& bstrFileName) {
    // Message 4045 comes from the module's string table.
    CResourceHandleSwitch resSwitch;

    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = CheckLocalRoot(L"Upload");
    if (FAILED(hr)) return hr;

    CString strRel = AsRelFolder(bstrRelFolder);
    CString strFile = Str(bstrFileName);
    CComBSTR bstrRel(strRel);
    hr = CreateWholeFolder(bstrRel);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::Upload failed at CreateWholeFolder<0x%x>\n", hr);
        return hr;
    }
    if (strRel.Find(L"template\\meta") >= 0) QELUIMsgBox(kMetaUploadedMessage, 0, 0);

    CString strServer = Str(m_server_folder);
    CString strLocalFolder = Str(m_local_root) + L"\\" + strRel;
    if (!strFile.IsEmpty()) {
        hr = m_quarn_template->put_file(CComBSTR(strLocalFolder + strFile), CComBSTR(strServer + strRel),
                                        bstrFileName);
        if (FAILED(hr)) {
            g_log.Print(1,
                        L"---- CDalTemplateQuarnMgr::Upload failed at m_quarn_template->put_file<%s 0x%x>\n",
                        (LPCWSTR)strFile, hr);
            return hr;
        }
        return S_OK;
    }

    CString strPattern = strLocalFolder + L"*.*";
    // Uses the same pattern as the search below, so the range fits the number of times
    // ShowProgress is called for this folder.
    int nCount = GetFileCountFromLocal(strPattern);
    if (m_progress_ctrl != NULL) m_progress_ctrl->SetRange(1, static_cast<short>(nCount));

    CString strParent = strServer.IsEmpty() ? strRel : strServer + L"\\" + strRel;
    CFileFind finder;
    BOOL bWorking = finder.FindFile(strPattern);
    while (bWorking) {
        // FindFile only starts the search; the first entry can be read after the first
        // FindNextFile. That call returns zero on the last entry while its data is still valid, so
        // the result is kept for the loop condition and the body runs once more. Testing it right
        // away would lose the last entry.
        bWorking = finder.FindNextFile();
        if (finder.IsDots()) continue;
        CString strPath = finder.GetFilePath();
        CString strName = strPath.Mid(strPath.ReverseFind(L'\\') + 1);
        // Hidden and system entries are not sent, and a hidden folder is not entered. They still
        // reach ShowProgress, with an empty text, because GetFileCountFromLocal counted them.
        BOOL bSkipped = finder.IsHidden() || finder.IsSystem();
        if (!bSkipped && finder.IsDirectory()) {
            BOOL bExists = FALSE;
            // Asked first so that a folder already in the store is kept and filled rather than
            // created again; an upload can therefore be repeated.
            hr = FolderExists(CComBSTR(strServer + strRel + strName + L"\\"), &bExists);
            if (FAILED(hr)) {
                g_log.Print(1, L"---- CDalTemplateQuarnMgr::Upload failed at FolderExists<%s 0x%x>\n",
                            (LPCWSTR)strName, hr);
                return hr;
            }
            if (!bExists) {
                hr = CreateFolder(CComBSTR(strParent), CComBSTR(strName));
                if (FAILED(hr)) {
                    g_log.Print(1, L"---- CDalTemplateQuarnMgr::Upload failed at CreateFolder<%s 0x%x>\n",
                                (LPCWSTR)strName, hr);
                    return hr;
                }
            }
            // Passes the path relative to both roots and an empty file name, so the subfolder is
            // handled as a whole with its own count and range.
            hr = Upload(CComBSTR(strRel + strName + L"\\"), CComBSTR(L""));
            if (FAILED(hr)) {
                g_log.Print(1, L"---- CDalTemplateQuarnMgr::Upload failed at Upload<%s 0x%x>\n",
                            (LPCWSTR)strName, hr);
                return hr;
            }
        } else if (!bSkipped) {
            hr = m_quarn_template->put_file(CComBSTR(strPath), CComBSTR(strServer + L"\\" + strRel),
                                            CComBSTR(strName));
            if (FAILED(hr)) {
                g_log.Print(
                    1, L"---- CDalTemplateQuarnMgr::Upload failed at m_quarn_template->put_file<%s 0x%x>\n",
                    (LPCWSTR)strName, hr);
                return hr;
            }
        }
        ShowProgress(bSkipped ? L"" : (LPCWSTR)strName);
    }
    return S_OK;
}

// Returns files plus folders of one level, nothing deeper. A failure comes back through the same
// int as a failing HRESULT, which is negative, so a result below zero is an error code and not a
// count.
int CDalTemplateQuarnMgr::GetFileCountFromServer(const CString& strFolder) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    CComBSTR bstrFolder(strFolder);
    LONG nFolders = 0, nFiles = 0;
    hr = m_quarn_template->how_many(bstrFolder, &nFolders);
    if (FAILED(hr)) {
        g_log.Print(
            1,
            L"---- CDalTemplateQuarnMgr::GetFileCountFromServer failed at m_quarn_template->how_many<0x%x>\n",
            hr);
        return hr;
    }
    hr = m_quarn_template->how_many_file(bstrFolder, &nFiles);
    if (FAILED(hr)) {
        g_log.Print(1,
                    L"---- CDalTemplateQuarnMgr::GetFileCountFromServer failed at "
                    L"m_quarn_template->how_many_file<0x%x>\n",
                    hr);
        return hr;
    }
    return nFolders + nFiles;
}

// Counts the entries of one folder except "." and "..", with subfolders, hidden and system entries
// included, as the loop in Upload steps through them. A pattern that matches nothing gives 0.
int CDalTemplateQuarnMgr::GetFileCountFromLocal(const CString& strPattern) {
    int nCount = 0;
    CFileFind finder;
    BOOL bWorking = finder.FindFile(strPattern);
    while (bWorking) {
        bWorking = finder.FindNextFile();
        if (!finder.IsDots()) ++nCount;
    }
    return nCount;
}

// The file name comes first and the folder second, the reverse of RemoveFile. Both are strings, so
// the compiler does not notice a swap.
HRESULT CDalTemplateQuarnMgr::GetCRC(const CComBSTR& bstrFileName, const CComBSTR& bstrFolder, ULONG* pCrc) {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = m_quarn_template->get_file_crc(bstrFileName, bstrFolder, pCrc);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::GetCRC failed at m_quarn_template->get_file_crc<0x%x>\n",
                    hr);
        return hr;
    }
    return S_OK;
}

// Gives only the part below the local root, with its leading backslash; the caller has to put the
// root in front.
CString CDalTemplateQuarnMgr::GetLocalVersionFile() { return CString(kLocalVersionFile); }

// Tells three cases apart: a failure, no version file (S_OK with FALSE and an empty version), and
// a file that was read. The existence flag is set before the attribute is read, so it can be TRUE
// together with a failure; callers must check the result first. The store must be connected
// already.
HRESULT CDalTemplateQuarnMgr::ReadStoreVersion(const wchar_t* pszMethod, BOOL* pbExists,
                                               CComBSTR& bstrVersion) {
    *pbExists = FALSE;
    // The address of this string is passed to the store below as a plain BSTR pointer, which would
    // overwrite an old value without freeing it. Emptying it here releases that value and also
    // covers the early returns.
    bstrVersion.Empty();
    VARIANT_BOOL bExists = VARIANT_FALSE;
    HRESULT hr = m_quarn_template->exists_file(m_server_folder, CComBSTR(kVersionFileName), &bExists);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at m_quarn_template->exists_file<0x%x>\n",
                    pszMethod, hr);
        return hr;
    }
    if (bExists == VARIANT_FALSE) return S_OK;
    *pbExists = TRUE;
    hr = m_quarn_template->get_xml_attribute(m_server_folder, CComBSTR(kVersionFileName),
                                             CComBSTR(L"liveupdate"), CComBSTR(L"version"), &bstrVersion);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::%s failed at m_quarn_template->get_xml_attribute<0x%x>\n",
                    pszMethod, hr);
        return hr;
    }
    return S_OK;
}

// Compares the store's version with the local one. A store without a version file offers nothing
// to update to, so the answer is then FALSE with S_OK.
HRESULT CDalTemplateQuarnMgr::IsNeedUpdate(BOOL* pbNeed) {
    if (pbNeed == NULL) return E_POINTER;
    *pbNeed = FALSE;
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;

    BOOL bExists = FALSE;
    CComBSTR bstrServerVersion;
    hr = ReadStoreVersion(L"IsNeedUpdate", &bExists, bstrServerVersion);
    if (FAILED(hr) || !bExists) return hr;

    CComBSTR bstrLocalPath(Str(m_local_root) + kLocalVersionFile);
    CComBSTR bstrLocalVersion;
    // CComBSTR overloads the & operator to give a BSTR*, so std::addressof is needed to pass a
    // pointer to the object itself. The FALSE asks for no message: a broken file is handled below
    // and does not interrupt the user.
    hr = ReadVersionFile(bstrLocalPath, std::addressof(bstrLocalVersion), FALSE);
    if (FAILED(hr)) {
        // A broken local copy must not block every later update: it counts as no version.
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::IsNeedUpdate failed at ReadVersionFrom<%s 0x%x>\n",
                    (LPCWSTR)bstrLocalPath.m_str, hr);
        bstrLocalVersion.Empty();
    }
    // Only a higher store version asks for an update. Store "1.03.010" against local "1.03.009"
    // gives TRUE; equal versions or a newer local copy give FALSE. A missing local file has an
    // empty version, which is older than any text, so a first update happens by itself.
    if (CompareVersion(bstrServerVersion, bstrLocalVersion) > 0) *pbNeed = TRUE;
    return S_OK;
}

// Brings the local copy up to the store without asking whether that is needed; IsNeedUpdate
// answers that separately. It stops at the first failure and leaves the folders fetched so far in
// place.
HRESULT CDalTemplateQuarnMgr::UpdateAll() {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = CheckLocalRoot(L"UpdateAll");
    if (FAILED(hr)) return hr;

    std::list<CComBSTR> lstFolder, lstFile;
    hr = GetAllFolderAndFile(m_server_folder, lstFolder, lstFile);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::UpdateAll failed at GetAllFolderAndFile<0x%x>\n", hr);
        return hr;
    }
    for (const CComBSTR& bstrFolder : lstFolder) {
        hr = RecurseDownloadFolder(CComBSTR(Str(bstrFolder) + L"\\"));
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CDalTemplateQuarnMgr::UpdateAll failed at RecurseDownloadFolder<%s 0x%x>\n",
                        (LPCWSTR)bstrFolder.m_str, hr);
            return hr;
        }
    }
    // The version file last: after a failure above the local copy keeps its old version, and the
    // next live update fetches the unit again.
    for (const CComBSTR& bstrFile : lstFile) {
        // Of the files that lie directly in the server folder, only the version file is fetched;
        // the others are passed over. Its local place is below "update" rather than at the same
        // relative path.
        if (CStringHelper::BSTRCompare(bstrFile, kVersionFileName, 1) != 0) continue;
        CString strLocal = Str(m_local_root) + kLocalVersionFile;
        hr = MakeLocalFolder(L"UpdateAll", strLocal, 1);
        if (hr == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return hr;
        if (FAILED(hr)) {
            g_log.Print(
                1, L"---- CDalTemplateQuarnMgr::UpdateAll failed at CFileHelper::CreateFolder<%s 0x%x>\n",
                (LPCWSTR)strLocal, E_PLM_FOLDER_NOT_MADE);
            return E_PLM_FOLDER_NOT_MADE;
        }
        hr = m_quarn_template->get_file(CComBSTR(strLocal), m_server_folder, bstrFile);
        if (FAILED(hr)) {
            g_log.Print(
                1, L"---- CDalTemplateQuarnMgr::UpdateAll failed at m_quarn_template->get_file<0x%x>\n", hr);
            return hr;
        }
    }
    return S_OK;
}

// Fetches one folder of the store with everything below it for UpdateAll. In contrast to Download
// it passes over subfolders beginning with "^", shows no progress and has no form for a single
// file.
HRESULT CDalTemplateQuarnMgr::RecurseDownloadFolder(const CComBSTR& bstrRelFolder) {
    HRESULT hr = CheckLocalRoot(L"RecurseDownloadFolder");
    if (FAILED(hr)) return hr;
    if (!m_quarn_template) return E_POINTER;  // only called inside an operation that connected

    CString strRel = AsRelFolder(bstrRelFolder);
    if (!IsSafeRelFolder(strRel)) {
        hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::RecurseDownloadFolder failed at name<%s 0x%x>\n",
                    (LPCWSTR)strRel, hr);
        return hr;
    }
    CComBSTR bstrStoreFolder(Str(m_server_folder) + L"\\" + strRel);
    CString strLocalFolder = Str(m_local_root) + L"\\" + strRel;

    // The local folder is made once, before its first file (a failure shows at the file).
    BOOL bFolderMade = FALSE;
    hr = WalkStoreFolder(L"RecurseDownloadFolder", bstrStoreFolder, kWalkFiles | kWalkPlainNames,
                         [&](const CComBSTR& bstrName, const CString& strName) {
                             // Built from a name that the walk has already accepted as plain and a
                             // folder checked above, so both parts of the local path were tested
                             // before anything is written.
                             CString strLocal = strLocalFolder + strName;
                             if (!bFolderMade) {
                                 HRESULT hrMake = MakeLocalFolder(L"RecurseDownloadFolder", strLocal, 1);
                                 // Only the refusal stops the walk at this point, since going on
                                 // would write outside the root.
                                 if (hrMake == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return hrMake;
                             }
                             bFolderMade = TRUE;
                             return FetchFile(L"RecurseDownloadFolder", strLocal, bstrStoreFolder, bstrName);
                         });
    if (FAILED(hr)) return hr;

    return WalkStoreFolder(
        L"RecurseDownloadFolder", bstrStoreFolder, kWalkSkipCaret | kWalkPlainNames,
        [&](const CComBSTR&, const CString& strName) {
            CString strLocal = strLocalFolder + strName + L"\\";
            // An existing folder is entered directly. A new one is made before the recursion, so
            // folders without files are created as well.
            if (!CFilePathHelper::FilePathExists(strLocal)) {
                HRESULT hrMake = MakeLocalFolder(L"RecurseDownloadFolder", strLocal, 0);
                if (FAILED(hrMake))
                    return hrMake == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) ? hrMake : E_FAIL;
            }
            HRESULT hrDown = RecurseDownloadFolder(CComBSTR(strRel + strName + L"\\"));
            if (FAILED(hrDown)) {
                // Logged again at each level on the way up, so the log shows the chain of folders
                // that led to the failure. The code itself is passed on unchanged.
                g_log.Print(1,
                            L"---- CDalTemplateQuarnMgr::RecurseDownloadFolder failed at "
                            L"RecurseDownloadFolder<%s 0x%x>\n",
                            (LPCWSTR)strName, hrDown);
            }
            return hrDown;
        });
}

// Raises the version that tells clients to update. The order is: read the store's version, write
// the raised one to a ".new" file, send that to the store, and last put it in place of the local
// version file.
HRESULT CDalTemplateQuarnMgr::IncreateVersion() {
    HRESULT hr = CreateTemplateQuarn();
    if (FAILED(hr)) return hr;
    hr = CheckLocalRoot(L"IncreateVersion");
    if (FAILED(hr)) return hr;

    // A store version that cannot be read must not be replaced by a first version: the clients
    // that hold a higher one would never update again.
    BOOL bExists = FALSE;
    CComBSTR bstrOldVersion;
    hr = ReadStoreVersion(L"IncreateVersion", &bExists, bstrOldVersion);
    if (FAILED(hr)) return hr;
    // "1.03.009" becomes "1.03.010". A store without a version file gives an empty old version
    // here and so starts at "1.03.001".
    CString strVersion = NextVersion(Str(bstrOldVersion));
    CString strOld = CStringHelper::TrimStringAll(Str(bstrOldVersion));
    if (!strOld.IsEmpty() && strOld.Find(L'.') < 0) {
        // A version without parts cannot keep its form; say what it became.
        g_log.Print(1,
                    L"---- CDalTemplateQuarnMgr::IncreateVersion version<%s> has no parts, raised to<%s>\n",
                    (LPCWSTR)strOld, (LPCWSTR)strVersion);
    }

    CString strLocal = Str(m_local_root) + kLocalVersionFile;
    // Written beside the real file, so the later move is a rename within one folder, and a failed
    // save or upload leaves the old local version untouched.
    CString strNew = strLocal + L".new";
    CString strUpdate = strLocal.Left(strLocal.ReverseFind(L'\\') + 1);
    // MakeLocalFolder leaves out this test for a folder that exists; here it is made in either
    // case, because the file is written into the folder right after.
    if (!IsInsideRoot(Str(m_local_root), strUpdate)) {
        hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::IncreateVersion failed at local folder<%s 0x%x>\n",
                    (LPCWSTR)strUpdate, hr);
        return hr;
    }
    CFileHelper::CreateFolder(strLocal, 1, 1);
    try {
        CXmlWriter writer;
        writer.WriteStartDocument();
        writer.WriteStartElement(L"SERVER_SETTING");
        writer.WriteStartElement(L"liveupdate");
        writer.WriteAttributeString(L"name", L"template");
        writer.WriteAttributeString(L"version", strVersion);
        writer.WriteEndElement();
        writer.WriteEndElement();
        writer.WriteEndDocument();
        writer.Save(strNew);
    } catch (CXmlException* e) {
        // The exception arrives as a pointer that the handler owns, in the manner of MFC: it is
        // shown first and then deleted, and must not be touched afterwards. Nothing has been sent
        // to the store at this point.
        e->ReportError(MB_ICONINFORMATION);
        e->Delete();
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::IncreateVersion failed at CXmlWriter::Save<%s 0x%x>\n",
                    (LPCWSTR)strNew, E_PLM_FOLDER_NOT_MADE);
        return E_PLM_FOLDER_NOT_MADE;
    }

    // The local copy takes the new version only once the store has it; otherwise this client
    // would claim a version the store never reached and miss the next real one.
    hr = m_quarn_template->put_file(CComBSTR(strNew), m_server_folder, CComBSTR(kVersionFileName));
    if (FAILED(hr)) {
        ::DeleteFileW(strNew);
        g_log.Print(1,
                    L"---- CDalTemplateQuarnMgr::IncreateVersion failed at "
                    L"m_quarn_template->put_file<hr=0x%x source=%s target=%s>\n",
                    hr, (LPCWSTR)strNew, (LPCWSTR)m_server_folder.m_str);
        return hr;
    }
    if (!::MoveFileExW(strNew, strLocal, MOVEFILE_REPLACE_EXISTING)) {
        // The store is raised; the old local copy only makes the next live update fetch the unit again.
        g_log.Print(1, L"---- CDalTemplateQuarnMgr::IncreateVersion failed at MoveFileExW<%s 0x%x>\n",
                    (LPCWSTR)strLocal, HRESULT_FROM_WIN32(::GetLastError()));
        ::DeleteFileW(strNew);
    }
    return S_OK;
}

// The form that tells the user: an unreadable file shows a message and leaves an error record.
// IsNeedUpdate calls ReadVersionFile directly to stay silent.
HRESULT CDalTemplateQuarnMgr::ReadVersionFrom(const CComBSTR& bstrPath, CComBSTR* pbstrVersion) {
    return ReadVersionFile(bstrPath, pbstrVersion, TRUE);
}

// Reads the version out of a local version file. bReport decides only whether the user is told;
// the returned code is the same in both cases.
HRESULT CDalTemplateQuarnMgr::ReadVersionFile(const CComBSTR& bstrPath, CComBSTR* pbstrVersion,
                                              BOOL bReport) {
    if (pbstrVersion == NULL) return E_POINTER;
    *pbstrVersion = L"";
    CString strPath = Str(bstrPath);
    // A file that is not there is no error: the version stays empty, which CompareVersion ranks
    // below every other one.
    if (!CFilePathHelper::FilePathExists(strPath)) return S_OK;
    try {
        CXmlReader reader;
        reader.LoadFile(strPath);
        CXmlNodeList nodes = reader.ReadNodeListByTagName(L"liveupdate");
        for (LONG i = 0; i < nodes.GetLength(); ++i) {
            CXmlNode node = nodes.GetNode(i);
            CString strName, strVersion;
            node.ReadAttributeByNoCase(L"name", strName);
            node.ReadAttributeByNoCase(L"version", strVersion);
            *pbstrVersion = strVersion;
        }
    } catch (CXmlException* e) {
        // The message has to come before Delete, which ends the life of the exception object. The
        // error record needs only the path and so can follow.
        if (bReport) e->ReportError(MB_ICONINFORMATION);
        e->Delete();
        if (bReport) CollectUnreadableFile(bstrPath, __LINE__);
        return E_PLM_FILE_UNREADABLE;
    }
    return S_OK;
}

// The result is negative when the first version is older, positive when it is newer and 0 when
// they are equal. The first part that differs decides, so "1.10" is newer than "1.9" (10 against
// 9) and "2.0" is newer than "1.99".
int CDalTemplateQuarnMgr::CompareVersion(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    CString strFirst = CStringHelper::TrimStringAll(pszFirst);
    CString strSecond = CStringHelper::TrimStringAll(pszSecond);
    // An empty version is older than any other, and two empty ones are equal. This must be settled
    // before the parts are compared: there "" would count as 0 and be equal to "0".
    if (strFirst.IsEmpty() || strSecond.IsEmpty()) {
        if (strFirst.IsEmpty() == strSecond.IsEmpty()) return 0;
        return strFirst.IsEmpty() ? -1 : 1;
    }
    std::vector<CString> first = VersionParts(strFirst);
    std::vector<CString> second = VersionParts(strSecond);
    // Runs to the longer of the two, so extra parts still count: "1.3.1" against "1.3" compares 1
    // with an empty part in the last round and is newer.
    size_t nParts = first.size() > second.size() ? first.size() : second.size();
    for (size_t i = 0; i < nParts; ++i) {
        // A missing part counts as 0: "2.0" is "2".
        int nResult =
            ComparePart(i < first.size() ? first[i] : CString(), i < second.size() ? second[i] : CString());
        if (nResult != 0) return nResult;
    }
    return 0;
}

// Raises the last part by one and keeps the text in front of the last dot as it is. The result
// must compare as newer than the input, because clients fetch only when the store's version is
// higher.
CString CDalTemplateQuarnMgr::NextVersion(LPCWSTR pszVersion) {
    CString strOld(pszVersion != NULL ? pszVersion : L"");
    int nDot = strOld.ReverseFind(L'.');
    if (nDot < 0) {
        // No parts to raise: the first version, unless that would be older than the text (as
        // "1.03.001" is older than "11"); then the text gets a part of its own.
        CString strFirst(L"1.03.001");
        CString strText = CStringHelper::TrimStringAll(strOld);
        // For an empty text or "1", "1.03.001" is newer and is returned. For "11" the first parts
        // 1 and 11 decide against it, so the result is "11.001", which is newer than "11" because
        // a missing part counts as 0.
        if (CompareVersion(strFirst, strText) > 0) return strFirst;
        return strText + L".001";
    }
    int nEnd = 0;
    // Only the leading digits of the last part are raised and text behind them is dropped:
    // "1.03.009b" gives "9", then "10", and ends as "1.03.010". A part without digits counts as 0,
    // so "1.03." leads to "1.03.001".
    CString strNumber = LeadingNumber(strOld.Mid(nDot + 1), nEnd);
    CString strNext = IncrementDigits(strNumber.IsEmpty() ? CString(L"0") : strNumber);
    while (strNext.GetLength() < 3) strNext = L"0" + strNext;
    // The number was padded to at least three digits, since LeadingNumber took its zeros away.
    // Longer numbers keep their length: "1.03.999" becomes "1.03.1000", which ComparePart ranks
    // higher because it has more digits.
    return strOld.Left(nDot) + L"." + strNext;
}
