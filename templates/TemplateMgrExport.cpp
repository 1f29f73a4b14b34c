/*
 * Brings the local template folders up to date from the store and opens the template manager
 * dialog. The update resolves the application name and both user data folders first, then handles
 * the platform unit and after it the application unit. For each unit the store is asked whether an
 * update is needed before anything is fetched. The first failure is logged and its HRESULT ends
 * the run, so later steps can rely on the earlier ones.
 */
#include "TemplateMgrExport.h"

#include <FileSystemAid.h>
#include <RuntimeAccess.h>
#include <afxstr.h>
#include <atlbase.h>

#include "DalTemplateQuarnMgr.h"
#include "TemplateManagerDlg.h"
#include "frame/ResourceHandleSwitch.h"
#include "frame/BehaviorGuard.h"
#include "frame/KrToolsDll.h"

namespace {

// One unit: fetch it when the store holds a newer version than the local copy.
HRESULT UpdateUnit(const CString& strLocalRoot, const CString& strServerFolder, LPCWSTR pszUnit) {
    // The extra parentheses around the first argument keep this an object definition; without them
    // the line could be parsed as a function declaration.
    CDalTemplateQuarnMgr quarnMgr((CComBSTR(strLocalRoot)), CComBSTR(strServerFolder));
    BOOL bNeed = FALSE;
    HRESULT hr = quarnMgr.IsNeedUpdate(&bNeed);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CTemplateMgrExport::LiveUpdateTemplate failed at %s.IsNeedUpdate<0x%x>\n",
                    pszUnit, hr);
        return hr;
    }
    if (!bNeed) return S_OK;
    hr = quarnMgr.UpdateAll();
    if (FAILED(hr)) {
        g_log.Print(1, L"---- CTemplateMgrExport::LiveUpdateTemplate failed at %s.UpdateAll<0x%x>\n", pszUnit,
                    hr);
        return hr;
    }
    return S_OK;
}

}  // namespace

CTemplateMgrExport::CTemplateMgrExport() {}

CTemplateMgrExport::~CTemplateMgrExport() {}

LONG CTemplateMgrExport::LiveUpdateTemplate(VARIANT* pVarIn, VARIANT* pVarOut) {
    return CBehaviorGuard::Run(L"CTemplateMgrExport::LiveUpdateTemplate", []() -> HRESULT {
        CComBSTR bstrAppName;
        CPlmSystemRef sysRef;
        HRESULT hr = sysRef.Create();
        if (SUCCEEDED(hr)) hr = sysRef.GetApplicationName(bstrAppName);
        if (FAILED(hr)) {
            g_log.Print(
                1, L"---- CTemplateMgrExport::LiveUpdateTemplate failed at GetApplicationName<0x%x>\n", hr);
            return hr;
        }
        // Without its folders a unit has no local root, and its files would land at the top of
        // the disk: such a failure ends the update.
        CString strSystemUserData, strAppUserData;
        hr = CSystemPathHelper::GetSystemUserDataPath(strSystemUserData);
        // A call that succeeds but gives an empty path is turned into a failure, 0x80070003, so
        // the check below stops it too.
        if (SUCCEEDED(hr) && strSystemUserData.IsEmpty()) hr = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        if (FAILED(hr)) {
            g_log.Print(
                1, L"---- CTemplateMgrExport::LiveUpdateTemplate failed at GetSystemUserDataPath<0x%x>\n",
                hr);
            return hr;
        }
        hr = CSystemPathHelper::GetApplicationUserDataPath(bstrAppName, strAppUserData);
        if (SUCCEEDED(hr) && strAppUserData.IsEmpty()) hr = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        if (FAILED(hr)) {
            g_log.Print(
                1,
                L"---- CTemplateMgrExport::LiveUpdateTemplate failed at GetApplicationUserDataPath<0x%x>\n",
                hr);
            return hr;
        }

        // A platform failure returns here, leaving the application unit untouched.
        hr = UpdateUnit(strSystemUserData, L"Template\\^QelClient", L"platformQuarnMgr");
        if (FAILED(hr)) return hr;
        // When both paths are the same folder, the application unit is skipped, since both units
        // would otherwise be written to one local root.
        if (CFilePathHelper::FilePathIsSame(strSystemUserData, strAppUserData)) return S_OK;
        // For an application named "Abc" the server folder is "Template\^Abc".
        return UpdateUnit(strAppUserData, CString(L"Template\\^") + bstrAppName.m_str, L"appQuarnMgr");
    });
}

// The caller receives S_OK whatever Run returns.
HRESULT CTemplateMgrExport::TemplateMgr(IKrPlmEventParameter* param) {
    CBehaviorGuard::Run(L"CTemplateMgrExport::TemplateMgr", []() -> HRESULT {
        CTemplateManagerDlg dlg(NULL);
        CResourceHandleSwitch resSwitch;
        // The qualified call bypasses the DoModal override of CTemplateManagerDlg, so the resource
        // switch for this path is the one created just above.
        dlg.CBCGPDialog::DoModal();
        return S_OK;
    });
    return S_OK;
}
