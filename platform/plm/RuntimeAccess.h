// RuntimeAccess: the platform's system reference (application, user, server time, global
// parameters), the folders of the client and the platform's message box.
#pragma once

#include <KrPlatform.h>
#include <afxstr.h>
#include <atlbase.h>

// The running platform. Create binds the reference; every other call needs it.
class KR_EXPORT CPlmSystemRef {
public:
    CPlmSystemRef();
    virtual ~CPlmSystemRef();

    // E_UNEXPECTED when no platform session is open.
    HRESULT Create();
    HRESULT GetApplicationName(CComBSTR& bstrName) const;
    // The user logged on; 0x83060401 when nobody is.
    HRESULT GetCurUser(IKrCslPerson** ppUser) const;
    // Now, as an OLE date in local time.
    HRESULT GetServerTime(double& dTime) const;
    // A global parameter of the platform as text (VT_BSTR); VT_EMPTY when it is not set.
    HRESULT GetQELGlobalParam(LPCWSTR pszName, VARIANT& value) const;

private:
    bool m_bCreated;
};

// The client's folders. An empty application name means the running application; another name
// than the running application's answers E_INVALIDARG. A folder the client did not set answers
// HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND). Paths come without a trailing backslash.
class KR_EXPORT CSystemPathHelper {
public:
    static HRESULT GetApplicationName(CString& strName);
    static HRESULT GetApplicationPath(LPCWSTR pszApplication, CString& strPath);
    static HRESULT GetApplicationConfigPath(LPCWSTR pszApplication, CString& strPath);
    static HRESULT GetApplicationUserDataPath(LPCWSTR pszApplication, CString& strPath);
    static HRESULT GetSystemPath(CString& strPath);
    static HRESULT GetSystemConfigPath(CString& strPath);
    static HRESULT GetSystemUserDataPath(CString& strPath);
    // The template store's server folder.
    static HRESULT GetTemplateServerPath(CString& strPath);
};

// The platform's modal message box: the text, or a string of MFC's current resource handle (so the
// caller installs its own resources first), with MB_ styles (0, 0x10 error, 0x30 warning, 0x40
// information) and a help id. Answers the button pressed (IDOK...).
KR_EXPORT int QELUIMsgBox(LPCWSTR pszText, UINT nStyle = 0, UINT nHelpId = 0);
KR_EXPORT int QELUIMsgBox(UINT nStringId, UINT nStyle = 0, UINT nHelpId = 0);
