// CSystemPathHelper: the folders of the client's data root that the session was given.
#include <DialogFrame.h>
#include <RuntimeAccess.h>

#include "host/plm/session/Platform.h"
#include "host/plm/store/StoreText.h"

namespace {

HRESULT Folder(const std::wstring& folder, CString& strPath) {
    // On failure strPath keeps its old content, here and in the methods that pass it through.
    if (folder.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // Works on a copy, as the folder belongs to the session. Trailing separators go, so /srv/app//
    // gives /srv/app, but a lone / stays.
    std::wstring path = folder;
    while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    strPath = path.c_str();
    return S_OK;
}

// Only the running application's folders are known.
HRESULT OfApplication(LPCWSTR pszApplication, const std::wstring& folder, CString& strPath) {
    // A null or empty name stands for the running application. The name of another application
    // fails before the folder is looked at, so it gives E_INVALIDARG even when that folder is not
    // set.
    if (pszApplication && *pszApplication &&
        !kr::store::SameName(pszApplication, KrCurrentPlatform().ApplicationName()))
        return E_INVALIDARG;
    return Folder(folder, strPath);
}

}  // namespace

HRESULT CSystemPathHelper::GetApplicationName(CString& strName) {
    strName = KrCurrentPlatform().ApplicationName().c_str();
    return S_OK;
}

HRESULT CSystemPathHelper::GetApplicationPath(LPCWSTR pszApplication, CString& strPath) {
    return OfApplication(pszApplication, KrCurrentPlatform().Folders().application, strPath);
}

HRESULT CSystemPathHelper::GetApplicationConfigPath(LPCWSTR pszApplication, CString& strPath) {
    return OfApplication(pszApplication, KrCurrentPlatform().Folders().appConfig, strPath);
}

HRESULT CSystemPathHelper::GetApplicationUserDataPath(LPCWSTR pszApplication, CString& strPath) {
    return OfApplication(pszApplication, KrCurrentPlatform().Folders().appUserData, strPath);
}

HRESULT CSystemPathHelper::GetSystemPath(CString& strPath) {
    return Folder(KrCurrentPlatform().Folders().system, strPath);
}

HRESULT CSystemPathHelper::GetSystemConfigPath(CString& strPath) {
    return Folder(KrCurrentPlatform().Folders().systemConfig, strPath);
}

HRESULT CSystemPathHelper::GetSystemUserDataPath(CString& strPath) {
    return Folder(KrCurrentPlatform().Folders().systemUserData, strPath);
}

HRESULT CSystemPathHelper::GetTemplateServerPath(CString& strPath) {
    return Folder(KrCurrentPlatform().Folders().templateServer, strPath);
}

HRESULT CQELUICfgPathHelper::GetApplicationIcon(CString& strPath) {
    CString folder;
    // The empty name passes the check in OfApplication as the running application; the local
    // string keeps strPath untouched on failure.
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", folder);
    if (FAILED(hr)) return hr;
    // Folder has trimmed trailing separators, so /data/cfg gives
    // /data/cfg\..\UICfg\Images\application.ico, beside the configuration folder. The path is not
    // resolved, nor is the icon looked for.
    strPath = folder + L"\\..\\UICfg\\Images\\application.ico";
    return S_OK;
}
