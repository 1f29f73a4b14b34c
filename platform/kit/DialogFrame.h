// DialogFrame: the paths of the client's dialog look (the application icon).
#pragma once

#include <windows.h>
#include <afxstr.h>

class KR_EXPORT CQELUICfgPathHelper {
public:
    // The application's icon file, "UICfg\Images\application.ico" beside the application
    // configuration folder (whether the file exists is not tested); a failure when the
    // application configuration folder is not known.
    static HRESULT GetApplicationIcon(CString& strPath);
};
