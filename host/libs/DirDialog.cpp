// CDirDialog: a modal dialog made from the helper libraries' own template, answered by the user
// (the UI driver) like every other dialog. The user types the folder, or keeps the one it opens
// on, and presses OK; only an existing folder is accepted.
#include <FileSystemAid.h>
#include <afxstate.h>

#include <string>

#include "host/libs/DirDialogTemplate.h"
#include "host/libs/LibsText.h"
#include "host/win/kernel/Utf.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAbsolute(const std::wstring& path) {
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == L':');
}

// "C:\data\" -> "C:\data"; roots ("C:\", "\") keep their separator.
std::wstring WithoutTrailingSeparator(std::wstring path) {
    while (path.size() > 1 && path.back() == L'\\' && !(path.size() == 3 && path[1] == L':')) path.pop_back();
    return path;
}

std::wstring Trimmed(const CString& text) {
    std::wstring s(text.GetString(), static_cast<size_t>(text.GetLength()));
    size_t start = 0, end = s.size();
    while (start < end && KrIsSpace(s[start])) ++start;
    while (end > start && KrIsSpace(s[end - 1])) --end;
    return s.substr(start, end - start);
}

class FolderDialog : public CDialog {
public:
    FolderDialog(CDirDialog& owner, CWnd* pParent) : CDialog(kKrFolderDialogId, pParent), m_owner(owner) {}

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (!m_owner.m_strWindowTitle.IsEmpty()) SetWindowText(m_owner.m_strWindowTitle);
        if (!m_owner.m_strTitle.IsEmpty()) SetDlgItemText(kKrFolderPromptId, m_owner.m_strTitle);
        SetDlgItemText(kKrFolderEditId, m_owner.m_strInitDir);
        return TRUE;
    }

    void OnOK() override {
        CString typed;
        GetDlgItemText(kKrFolderEditId, typed);
        std::wstring folder = Trimmed(typed);
        for (wchar_t& c : folder)
            if (c == L'/') c = L'\\';
        if (folder.empty()) {
            AfxMessageBox(KrLibsText(L"Choose a folder.", L"请选择一个文件夹。", L"請選擇一個資料夾。"),
                          MB_ICONWARNING);
            return;
        }
        // A relative name is taken in the folder the dialog opened on, as the Windows dialog does.
        std::wstring base = Trimmed(m_owner.m_strInitDir);
        if (!IsAbsolute(folder) && !base.empty()) folder = WithoutTrailingSeparator(base) + L"\\" + folder;
        folder = WithoutTrailingSeparator(folder);
        if (CFileHelper::IsDirectoryOrFile(folder.c_str()) != 1) {
            std::wstring text = KrLibsText(L"The folder \"", L"文件夹“", L"資料夾「") + folder +
                                KrLibsText(L"\" does not exist.", L"”不存在。", L"」不存在。");
            AfxMessageBox(text.c_str(), MB_ICONWARNING);
            return;
        }
        m_owner.m_strSelDir = CString(folder.data(), static_cast<int>(folder.size()));
        EndDialog(IDOK);
    }

private:
    CDirDialog& m_owner;
};

// The dialog's template is found in the helper libraries' resources while it is shown.
class ResourceScope {
public:
    explicit ResourceScope(HINSTANCE instance) : m_saved(AfxGetResourceHandle()) {
        AfxSetResourceHandle(instance);
    }
    ~ResourceScope() { AfxSetResourceHandle(m_saved); }
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    HINSTANCE m_saved;
};

}  // namespace

CDirDialog::CDirDialog() = default;
CDirDialog::~CDirDialog() = default;

int CDirDialog::DoBrowse(CWnd* pwndParent) {
    ResourceScope resources(KrLibsResourceInstance());
    FolderDialog dlg(*this, pwndParent);
    return dlg.DoModal() == IDOK ? 1 : 0;
}
