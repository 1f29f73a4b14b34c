// The control kit's edit with its browse button, and its list control. The browse button opens
// the kit's file dialog, a modal dialog of the kit's own resources that the user (the UI driver)
// answers like every other dialog: it types the file name, or keeps the edit's path, and presses
// OK. The dialog's flags decide what it accepts (OFN_OVERWRITEPROMPT, OFN_FILEMUSTEXIST,
// OFN_PATHMUSTEXIST); the chosen path replaces the edit's text.
#include <BCGPEdit.h>
#include <afxstate.h>

#include <string>

#include "host/kit/KitFileDialog.h"
#include "host/mfc/WndInternal.h"
#include "host/win/resources/PromptDialog.h"

// Implements the browse button's file dialog and the small overrides of the list control.
// CBCGPEdit::OnBrowse and KrKitFileDialog each build a FileDialog, run it inside a ResourceScope
// so that its template is found, and read m_chosen only after IDOK. The template comes from static
// tables registered when the module's statics are initialised.
IMPLEMENT_DYNAMIC(CBCGPEdit, CEdit)
IMPLEMENT_DYNAMIC(CBCGPListCtrl, CListCtrl)

namespace {

// The ids of the Windows file dialog's template, its "File name:" label and its edit.
constexpr UINT kFileDialogId = 1536;
constexpr int kFileNameLabelId = 1090;
constexpr int kFileNameEditId = 1152;

const KrPromptDialogs kFileDialogs(kFileDialogId, 280, 49, {L"Open", L"打开", L"開啟"},
                                   {L"File &name:", L"文件名(&N):", L"檔案名稱(&N):"}, kFileNameLabelId,
                                   {7, 9, 50, 8}, kFileNameEditId, {60, 7, 213, 14}, 169, 28);

// Reads kFileDialogs while being initialised, and registration below takes its address. Statics in
// one source file are initialised from top to bottom, so these three must keep their order.
const KrResourceTable kTable = {
    "kr_kit", nullptr, 0, kFileDialogs.Dialogs(), KrPromptDialogs::kLanguages, nullptr, 0, nullptr, 0};

const KrResourceTableRegistration registration(&kTable);

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Strips spaces and tabs from both ends. A text of blanks alone gives an empty string, which OnOK
// then refuses.
std::wstring Trimmed(const CString& text) {
    std::wstring s(text.GetString(), static_cast<size_t>(text.GetLength()));
    size_t start = 0, end = s.size();
    while (start < end && (s[start] == L' ' || s[start] == L'\t')) ++start;
    while (end > start && (s[end - 1] == L' ' || s[end - 1] == L'\t')) --end;
    return s.substr(start, end - start);
}

// Cuts at the last separator of either kind: C:\a\b.txt gives C:\a, and a plain b.txt gives an
// empty string.
std::wstring FolderOf(const std::wstring& path) {
    size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

DWORD AttributesOf(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

class FileDialog : public CDialog {
public:
    FileDialog(CWnd* pParent, std::wstring initial, std::wstring folder, std::wstring defExt, DWORD flags)
        : CDialog(kFileDialogId, pParent),
          m_initial(std::move(initial)),
          m_folder(std::move(folder)),
          m_defExt(std::move(defExt)),
          m_flags(flags) {}

    // Filled just before the dialog closes with IDOK, so it stays empty after a cancel.
    std::wstring m_chosen;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Without the overwrite flag the title from the template stays.
        if (m_flags & OFN_OVERWRITEPROMPT) SetWindowText(KrUiText(L"Save As", L"另存为", L"另存新檔"));
        SetDlgItemText(kFileNameEditId, m_initial.c_str());
        return TRUE;
    }

    // Turns the typed text into a full path, then applies the checks the flags ask for. Each
    // refusal returns without EndDialog, which leaves the dialog open for another try.
    void OnOK() override {
        CString typed;
        GetDlgItemText(kFileNameEditId, typed);
        std::wstring path = Trimmed(typed);
        if (path.empty() || IsSeparator(path.back())) return;  // Windows' dialog waits for a name
        // Later steps search for backslashes only, so forward slashes are converted first.
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        // A plain name is taken in the folder the dialog opened on.
        bool absolute = IsSeparator(path[0]) || (path.size() >= 2 && path[1] == L':');
        // With folder C:\data and extension txt, typing sub/a gives C:\data\sub\a here and
        // C:\data\sub\a.txt after the next step. A leading separator or a colon in second place
        // counts as absolute.
        if (!absolute && !m_folder.empty()) path = m_folder + L"\\" + path;
        std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
        // Only the last part of the path is searched for a dot, so a folder named v1.2 does not
        // stop the extension from being added.
        if (!m_defExt.empty() && name.find(L'.') == std::wstring::npos) path += L"." + m_defExt;
        // Read after the extension is added, so that the checks below look at the file that will
        // be returned.
        DWORD attributes = AttributesOf(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
        std::wstring folder = FolderOf(path);
        if ((m_flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folder.empty()) {
            DWORD folderAttributes = AttributesOf(folder);
            if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
                !(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                Tell(path + KrUiText(L"\nThe path does not exist.", L"\n路径不存在。", L"\n路徑不存在。"),
                     MB_ICONWARNING);
                return;
            }
        }
        if ((m_flags & OFN_FILEMUSTEXIST) && attributes == INVALID_FILE_ATTRIBUTES) {
            Tell(path + KrUiText(L"\nFile not found.", L"\n找不到文件。", L"\n找不到檔案。"), MB_ICONWARNING);
            return;
        }
        // The question is put only if the file exists, and any answer but Yes keeps the dialog
        // open.
        if ((m_flags & OFN_OVERWRITEPROMPT) && attributes != INVALID_FILE_ATTRIBUTES &&
            Tell(path + KrUiText(L" already exists.\nDo you want to replace it?", L" 已存在。\n要替换它吗？",
                                 L" 已存在。\n要取代它嗎？"),
                 MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        m_chosen = path;
        EndDialog(IDOK);
    }

private:
    int Tell(const std::wstring& text, UINT style) { return AfxMessageBox(text.c_str(), style); }

    std::wstring m_initial, m_folder, m_defExt;
    DWORD m_flags;
};

// The dialog's template is found in the kit's resources while it is shown.
class ResourceScope {
public:
    // Saves the caller's resource handle, which the destructor puts back on every way out of the
    // scope.
    ResourceScope() : m_saved(AfxGetResourceHandle()) { AfxSetResourceHandle(registration.Module()); }
    ~ResourceScope() { AfxSetResourceHandle(m_saved); }
    ResourceScope(const ResourceScope&) = delete;
    ResourceScope& operator=(const ResourceScope&) = delete;

private:
    HINSTANCE m_saved;
};

}  // namespace

CBCGPEdit::CBCGPEdit() : m_Mode(BrowseMode_None), m_dwFileDialogFlags(0) {}
CBCGPEdit::~CBCGPEdit() = default;

// Null strings are stored as empty ones. Until this has been called, OnBrowse returns at once.
void CBCGPEdit::EnableFileBrowseButton(LPCTSTR lpszDefExt, LPCTSTR lpszFilter, LPCTSTR lpszInitialDir,
                                       DWORD dwFlags) {
    m_Mode = BrowseMode_File;
    m_strDefFileExt = lpszDefExt ? lpszDefExt : L"";
    m_strFileFilter = lpszFilter ? lpszFilter : L"";
    m_strInitialFolder = lpszInitialDir ? lpszInitialDir : L"";
    m_dwFileDialogFlags = dwFlags;
}

void CBCGPEdit::OnBrowse() {
    if (m_Mode != BrowseMode_File || !m_hWnd) return;
    CString text;
    GetWindowText(text);
    std::wstring current = Trimmed(text);
    std::wstring folder =
        m_strInitialFolder.IsEmpty() ? FolderOf(current) : std::wstring(m_strInitialFolder.GetString());
    std::wstring initial = current.substr(
        current.find_last_of(L"\\/") == std::wstring::npos ? 0 : current.find_last_of(L"\\/") + 1);
    FileDialog dlg(GetParent(), initial, folder, m_strDefFileExt.GetString(), m_dwFileDialogFlags);
    INT_PTR result;
    {
        // The block ends right after DoModal, so the resource handle is restored before the edit
        // is touched.
        ResourceScope resources;
        result = dlg.DoModal();
    }
    // The modal loop handles messages, so the edit's window may have been destroyed by the time it
    // returns.
    if (result != IDOK || !::IsWindow(m_hWnd)) return;
    SetWindowText(dlg.m_chosen.c_str());
    // Text set by code does not count as a user's change, so the flag is raised by hand.
    SetModify(TRUE);
}

CBCGPListCtrl::CBCGPListCtrl() = default;
CBCGPListCtrl::~CBCGPListCtrl() = default;

COLORREF CBCGPListCtrl::OnGetCellTextColor(int, int) { return 0x00000000; }
COLORREF CBCGPListCtrl::OnGetCellBkColor(int, int) { return 0x00FFFFFF; }

// Runs the same dialog without an edit. Any result other than IDOK, a failed DoModal included,
// returns IDCANCEL and leaves chosen as it was.
INT_PTR KrKitFileDialog(CWnd* pParent, const std::wstring& initial, const std::wstring& folder,
                        const std::wstring& defExt, DWORD flags, std::wstring& chosen) {
    FileDialog dlg(pParent, initial, folder, defExt, flags);
    INT_PTR result;
    {
        ResourceScope resources;
        result = dlg.DoModal();
    }
    if (result != IDOK) return IDCANCEL;
    chosen = dlg.m_chosen;
    return IDOK;
}
