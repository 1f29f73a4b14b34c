// The template manager's two sub-dialogs: the comparison of a server folder with its local
// counterpart, and the text editor of local XML files.
#include "TemplateManagerDlg.h"

#include "frame/BehaviorGuard.h"
#include "frame/ResourceHandleSwitch.h"

void CTemplateManagerDlg::OnTemplatemanagerBtnPathdiff() {}

void CTemplateManagerDlg::EditXmlFile(const CString& strPath) {}
