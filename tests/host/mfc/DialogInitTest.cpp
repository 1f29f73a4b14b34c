// The dialog initialisation data of a template (RT_DLGINIT): the initial entries of its combo and
// list boxes, sent before the members are exchanged; records for controls the dialog does not have,
// or with messages other than adding a string, are passed over; data cut short ends the dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <afxwin.h>

#include "host/headless/UiDriver.h"
#include "host/testing/Resources.h"

namespace {

constexpr UINT IDD_PICK = 300;
constexpr int IDC_KIND = 1101;
constexpr int IDC_ITEMS = 1102;

// One record as the resource compiler writes it: id, message, length, text with its NUL.
std::string Record(std::uint16_t id, std::uint16_t message, const std::string& text) {
    // Numbers are written low byte first, so the message 0x403 becomes the bytes 03 04. The length
    // counts the closing NUL: "One" is stored with length 4, and its record takes 2 + 2 + 4 + 4 =
    // 12 bytes.
    std::string out;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(id, 2);
    put(message, 2);
    put(static_cast<std::uint32_t>(text.size() + 1), 4);
    return out + text + '\0';
}

class CPickDlg : public CDialog {
public:
    CPickDlg() : CDialog(IDD_PICK) {}
    // DDX_CBString can select this text only if the entry is already in the list, which makes it
    // the probe for whether the initial entries came before the exchange.
    CString m_kind = L"Two";
    // Copies of the lists, taken while the controls exist; after DoModal the windows are gone.
    std::vector<std::wstring> m_kinds, m_items;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_CBString(pDX, IDC_KIND, m_kind); }
    BOOL OnInitDialog() override {
        // The base class loads the initial entries and then exchanges the members. It returns
        // FALSE when the data is broken, and both vectors then stay empty.
        if (!CDialog::OnInitDialog()) return FALSE;
        // The list messages write without knowing the buffer's size, so entries must stay below 64
        // characters.
        wchar_t text[64];
        for (int i = 0; i < static_cast<int>(SendDlgItemMessage(IDC_KIND, CB_GETCOUNT, 0, 0)); ++i) {
            SendDlgItemMessage(IDC_KIND, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            m_kinds.push_back(text);
        }
        for (int i = 0; i < static_cast<int>(SendDlgItemMessage(IDC_ITEMS, LB_GETCOUNT, 0, 0)); ++i) {
            SendDlgItemMessage(IDC_ITEMS, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            m_items.push_back(text);
        }
        return TRUE;
    }
};

KrTestDialog PickTemplate() {
    KrTestDialog d;
    d.id = IDD_PICK;
    d.caption = L"Pick";
    d.controls = {
        {L"COMBOBOX", L"", IDC_KIND, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
        {L"LISTBOX", L"", IDC_ITEMS, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        {L"BUTTON", L"OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON},
    };
    return d;
}

TEST(DialogInit, TheTemplatesEntriesAreThereBeforeTheExchange) {
    // In "entries", the record for control 9999 and the one with message 0x1234 are skipped
    // without disturbing those behind them, and two zero bytes end the data. In "cut short", the
    // second record keeps 9 of its 12 bytes, the 8 of its header and one of text, so DoModal gives
    // -1 although the first record was whole.
    struct Case {
        const char* what;
        std::string data;  // empty: no initialisation data
        INT_PTR result;
        std::vector<std::wstring> kinds, items;
        std::wstring shown;
    } cases[] = {
        {"none", "", IDOK, {}, {}, L""},
        {"entries",
         Record(IDC_KIND, 0x403, "One") + Record(IDC_KIND, 0x403, "Two") + Record(9999, 0x403, "nowhere") +
             Record(IDC_ITEMS, 0x401, "x") + Record(IDC_KIND, 0x1234, "other message") +
             Record(IDC_ITEMS, 0x401, "Ü") + std::string(2, '\0'),
         IDOK,
         {L"One", L"Two"},
         {L"x", L"Ü"},
         L"Two"},
        {"cut short",
         Record(IDC_KIND, 0x403, "One") + Record(IDC_KIND, 0x403, "Two").substr(0, 9),
         -1,
         {},
         {},
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KrTestResources resources;
        resources.Dialog(PickTemplate());
        // The data is stored under the dialog's own id, which is how it is found for this
        // template.
        if (!c.data.empty()) resources.Blob(L"DLGINIT", IDD_PICK, c.data);
        HINSTANCE saved = AfxGetResourceHandle();
        AfxSetResourceHandle(resources.Instance());
        KrScriptedDriver user;
        std::wstring shown;
        user.ExpectDialog(IDD_PICK)
            .Do(L"look",
                [&](KrUiDialog& d) {
                    shown = d.Text(IDC_KIND);
                    return true;
                })
            .PressOK();
        // The driver has to be in place before DoModal, which returns only after the dialog has
        // ended.
        KrUiDriverScope scope(user);
        CPickDlg dlg;
        EXPECT_EQ(dlg.DoModal(), c.result);
        AfxSetResourceHandle(saved);
        EXPECT_EQ(dlg.m_kinds, c.kinds);
        EXPECT_EQ(dlg.m_items, c.items);
        // A dialog that ends during its initialisation is never handed to the user, so the text
        // was not captured.
        if (c.result == IDOK) {
            EXPECT_EQ(shown, c.shown);
        }
    }
}

}  // namespace
