// The template library's behaviours: the template manager and live update.
#pragma once

#include <windows.h>
#include <oaidl.h>

struct IKrPlmEventParameter;

class AFX_EXT_CLASS CTemplateMgrExport {
public:
    CTemplateMgrExport();
    ~CTemplateMgrExport();

    // Brings the platform unit and the application unit of the local templates up to date with the
    // template store where the store's version is newer. The arguments are not read (either may be
    // null). S_OK, or the HRESULT of the first step that failed.
    static LONG LiveUpdateTemplate(VARIANT* pVarIn, VARIANT* pVarOut);

    // Shows the template manager. The parameter is not read; S_OK whatever the dialog ends with.
    static HRESULT TemplateMgr(IKrPlmEventParameter* param);
};
