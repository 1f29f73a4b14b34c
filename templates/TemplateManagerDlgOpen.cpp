// The template manager's two sub-dialogs: the comparison of a server folder with its local
// counterpart, and the text editor of local XML files.
#include "TemplateManagerDlg.h"

#include <RuntimeAccess.h>

#include "TemplateEditTextDlg.h"
#include "TemplatePathDiffDlg.h"
#include "frame/BehaviorGuard.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

// IsHierarchicalSame both gates the command and reports through nKind which unit the selection
// belongs to; when it returns zero, nothing opens.
void CTemplateManagerDlg::OnTemplatemanagerBtnPathdiff() {
    CBehaviorGuard::Run(L"CTemplateManagerDlg::OnTemplatemanagerBtnPathdiff", [&]() -> HRESULT {
        unsigned long nKind = 0;
        if (!IsHierarchicalSame(nKind)) return S_OK;
        // The platform roots are the starting values, so a kind other than application or fonts
        // keeps them.
        CString strLocalRoot = m_strPlatformLocal, strServerRoot = m_strPlatformServer;
        if (nKind == KIND_APPLICATION_ROOT) {
            strLocalRoot = m_strAppLocal;
            strServerRoot = m_strAppServer;
        } else if (nKind == KIND_FONTS_ROOT) {
            strLocalRoot = m_strFontsLocal;
            strServerRoot = m_strFontsServer;
        }
        CString strLocalRel, strServerRel;
        // Each GetSelPath call yields two things: the returned label, used for the name check
        // below, and the relative path, filled in through the last argument.
        const CString strLocalLabel = GetSelPath(m_treeLocal, m_treeLocal.GetSelectedItem(), strLocalRel);
        const CString strServerLabel = GetSelPath(m_treeServer, m_treeServer.GetSelectedItem(), strServerRel);
        // A root "C:\Data" with "A\B" gives "C:\Data\A\B"; an empty root leaves "A\B" without a
        // leading backslash.
        const CString strLocalPath =
            strLocalRoot.IsEmpty() ? strLocalRel : strLocalRoot + L"\\" + strLocalRel;
        const CString strServerPath =
            strServerRoot.IsEmpty() ? strServerRel : strServerRoot + L"\\" + strServerRel;
        // Case is ignored, so "Parts" and "PARTS" count as the same folder name.
        if (strServerLabel.CompareNoCase(strLocalLabel) != 0) {
            QELUIMsgBox(IDS_TPD_SAME, 0);
            return S_OK;
        }
        CTemplatePathDiffDlg dlg;
        dlg.m_strLocalPath = strLocalPath;
        dlg.m_strServerPath = strServerPath;
        // The modal result is ignored: m_bUploaded decides, however the dialog was closed.
        dlg.DoModal();
        // What the comparison uploaded is published on Close like the manager's own uploads.
        if (dlg.m_bUploaded) MarkChanged(nKind);
        return S_OK;
    });
}

void CTemplateManagerDlg::EditXmlFile(const CString& strPath) {
    CTemplateEditTextDlg dlg;
    dlg.m_strFilePath = strPath;
    // Declared before the modal call so that it lives until the dialog has closed.
    CResourceHandleSwitch resSwitch;
    dlg.CBCGPDialog::DoModal();
}
