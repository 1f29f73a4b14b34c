// The resources of the helper libraries: the folder dialog in English, Simplified and Traditional
// Chinese.
#include "host/libs/DirDialogTemplate.h"

#include <winuser.h>
#include <winuser_styles.h>

#include "host/win/resources/ResourceTable.h"

namespace {

constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kStatic = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kDefButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const KrResControl kEnglish[] = {
    {L"STATIC", L"Select a folder:", kKrFolderPromptId, kStatic, 0, 7, 7, 226, 8},
    {L"EDIT", L"", kKrFolderEditId, kEdit, 0, 7, 19, 226, 14},
    {L"BUTTON", L"OK", IDOK, kDefButton, 0, 129, 40, 50, 14},
    {L"BUTTON", L"Cancel", IDCANCEL, kButton, 0, 183, 40, 50, 14},
};
const KrResControl kSimplified[] = {
    {L"STATIC", L"选择文件夹:", kKrFolderPromptId, kStatic, 0, 7, 7, 226, 8},
    {L"EDIT", L"", kKrFolderEditId, kEdit, 0, 7, 19, 226, 14},
    {L"BUTTON", L"确定", IDOK, kDefButton, 0, 129, 40, 50, 14},
    {L"BUTTON", L"取消", IDCANCEL, kButton, 0, 183, 40, 50, 14},
};
const KrResControl kTraditional[] = {
    {L"STATIC", L"選擇資料夾:", kKrFolderPromptId, kStatic, 0, 7, 7, 226, 8},
    {L"EDIT", L"", kKrFolderEditId, kEdit, 0, 7, 19, 226, 14},
    {L"BUTTON", L"確定", IDOK, kDefButton, 0, 129, 40, 50, 14},
    {L"BUTTON", L"取消", IDCANCEL, kButton, 0, 183, 40, 50, 14},
};

const KrResDialog kDialogs[] = {
    {0x0409, kKrFolderDialogId, L"Browse For Folder", kDialogStyle, 0, 0, 0, 240, 61, L"MS Shell Dlg", 8, L"",
     kEnglish, 4, L""},
    {0x0804, kKrFolderDialogId, L"浏览文件夹", kDialogStyle, 0, 0, 0, 240, 61, L"MS Shell Dlg", 9, L"",
     kSimplified, 4, L""},
    {0x0404, kKrFolderDialogId, L"瀏覽資料夾", kDialogStyle, 0, 0, 0, 240, 61, L"MS Shell Dlg", 9, L"",
     kTraditional, 4, L""},
};

const KrResourceTable kTable = {"kr_libs", nullptr, 0, kDialogs, 3, nullptr, 0, nullptr, 0};

// Registered while the library is loaded, as its resource section would be.
struct Registration {
    HINSTANCE module = KrInstanceOfAddress(&kTable);
    Registration() { KrRegisterResourceTable(module, &kTable); }
    ~Registration() { KrUnregisterResourceTable(module, &kTable); }
} registration;

}  // namespace

HINSTANCE KrLibsResourceInstance() { return registration.module; }
