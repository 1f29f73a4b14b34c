// The host's own small dialogs of one shape: a prompt, an edit under or beside it, and OK and Cancel
// at the bottom right, in English, Simplified and Traditional Chinese. The kit's file dialog and
// the helper libraries' folder dialog are built from it; each registers its table while its
// binary is loaded, as a resource section would be.
#pragma once

#include <winuser.h>
#include <winuser_styles.h>

#include "host/win/resources/ResourceTable.h"

struct KrDialogBox {
    short x, y, cx, cy;  // dialog units
};

class KrPromptDialogs {
public:
    static constexpr int kLanguages = 3;
    static constexpr int kControls = 4;

    // captions and prompts: English, Simplified and Traditional Chinese, in this order. OK and
    // Cancel are 50 by 14 and stand at okX and okX + 54 on the line buttonY.
    KrPromptDialogs(UINT id, short cx, short cy, const wchar_t* const (&captions)[kLanguages],
                    const wchar_t* const (&prompts)[kLanguages], int promptId, KrDialogBox prompt, int editId,
                    KrDialogBox edit, short okX, short buttonY) {
        constexpr DWORD kDialogStyle =
            DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        constexpr DWORD kStatic = WS_CHILD | WS_VISIBLE | SS_LEFT;
        constexpr DWORD kEdit = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
        constexpr DWORD kDefButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
        constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        static constexpr WORD kLang[kLanguages] = {0x0409, 0x0804, 0x0404};
        static constexpr WORD kFontSize[kLanguages] = {8, 9, 9};
        static constexpr const wchar_t* kOk[kLanguages] = {L"OK", L"确定", L"確定"};
        static constexpr const wchar_t* kCancel[kLanguages] = {L"Cancel", L"取消", L"取消"};
        for (int i = 0; i < kLanguages; ++i) {
            KrResControl* c = m_controls[i];
            c[0] = {L"STATIC", prompts[i], promptId, kStatic, 0, prompt.x, prompt.y, prompt.cx, prompt.cy};
            c[1] = {L"EDIT", L"", editId, kEdit, 0, edit.x, edit.y, edit.cx, edit.cy};
            c[2] = {L"BUTTON", kOk[i], IDOK, kDefButton, 0, okX, buttonY, 50, 14};
            c[3] = {L"BUTTON", kCancel[i], IDCANCEL, kButton, 0, static_cast<short>(okX + 54),
                    buttonY,   50,         14};
            m_dialogs[i] = {kLang[i],     id,  captions[i], kDialogStyle, 0,  0, 0, cx, cy, L"MS Shell Dlg",
                            kFontSize[i], L"", c,           kControls,    L""};
        }
    }
    KrPromptDialogs(const KrPromptDialogs&) = delete;
    KrPromptDialogs& operator=(const KrPromptDialogs&) = delete;

    const KrResDialog* Dialogs() const { return m_dialogs; }

private:
    KrResControl m_controls[kLanguages][kControls]{};
    KrResDialog m_dialogs[kLanguages]{};
};

// Registers a resource table under the instance of the binary that holds it, for as long as that
// binary is loaded.
class KrResourceTableRegistration {
public:
    explicit KrResourceTableRegistration(const KrResourceTable* table)
        : m_table(table), m_module(KrInstanceOfAddress(table)) {
        KrRegisterResourceTable(m_module, m_table);
    }
    ~KrResourceTableRegistration() { KrUnregisterResourceTable(m_module, m_table); }
    KrResourceTableRegistration(const KrResourceTableRegistration&) = delete;
    KrResourceTableRegistration& operator=(const KrResourceTableRegistration&) = delete;

    HINSTANCE Module() const { return m_module; }

private:
    const KrResourceTable* m_table;
    HINSTANCE m_module;
};
