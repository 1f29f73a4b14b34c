// The template text editor: the file read as UTF-8 (CR LF lines become LF) and written back as
// UTF-8 without byte-order mark, Cancel and Escape writing nothing, the caption, no horizontal
// scroll bar, and the failures: a save that fails keeps the dialog and its text, and a file that
// could not be read is replaced only after the user's answer.
#include "templates/TemplateEditTextDlg.h"

#include <functional>
#include <utility>

#include "TemplateFixture.h"
#include "host/headless/UiDriver.h"
#include "resource.h"

namespace {

class EditUser : public KrUiDriver {
public:
    std::function<void(KrUiDialog&)> act;
    std::vector<std::pair<std::wstring, UINT>> boxes;
    int answer = IDOK;

    void OnDialog(KrUiDialog& dlg) override {
        if (auto run = std::exchange(act, nullptr)) run(dlg);
    }
    int OnMessageBox(const std::wstring& text, const std::wstring&, UINT type) override {
        boxes.emplace_back(text, type);
        return answer;
    }
};

// The editor as the user sees it.
std::optional<KrUiControl> Editor(const KrUiDialog& dlg) {
    for (const KrUiControl& c : dlg.Controls())
        if (c.className == L"BCGPEditCtrl") return c;
    return std::nullopt;
}

class EditTextTest : public TemplateTest {
protected:
    INT_PTR Run(const std::wstring& path, std::function<void(KrUiDialog&)> act) {
        CTemplateEditTextDlg dlg;
        dlg.m_strFilePath = path.c_str();
        m_user.act = std::move(act);
        KrUiDriverScope scope(m_user);
        return dlg.DoModal();
    }
    EditUser m_user;
};

std::string Utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

TEST_F(EditTextTest, ChineseTextWithCrLfLinesRoundTripsThroughSave) {
    // Larger than any single read, three bytes a character.
    std::wstring line = L"<模板 名称=\"零件清单\">明细表第一行</模板>";
    std::wstring text;
    for (int i = 0; i < 2000; ++i) text += line + L"\n";
    std::string bytes;
    for (int i = 0; i < 2000; ++i) bytes += Utf8(line) + "\r\n";
    // A line far wider than the editor brings up no horizontal scroll bar.
    text += std::wstring(400, L'长') + L"\n";
    bytes += Utf8(std::wstring(400, L'长')) + "\r\n";
    Write("app/t.xml", bytes);

    std::wstring caption, shown;
    DWORD style = 0;
    INT_PTR result = Run(W("app/t.xml"), [&](KrUiDialog& dlg) {
        caption = dlg.Caption();
        auto editor = Editor(dlg);
        ASSERT_TRUE(editor);
        shown = editor->text;
        style = editor->style;
        EXPECT_TRUE(dlg.PressOK());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, W("app/t.xml"));
    EXPECT_EQ(shown, text);  // one line per line, every character intact
    EXPECT_EQ(style & WS_HSCROLL, 0u);
    EXPECT_EQ(Read("app/t.xml"), bytes);
    EXPECT_TRUE(m_user.boxes.empty());
}

TEST_F(EditTextTest, TypedTextIsSavedAndCancelOrEscapeWriteNothing) {
    Write("app/t.xml", "<a/>\n");
    struct Case {
        const char* what;
        std::function<bool(KrUiDialog&)> end;
        INT_PTR result;
        const char* after;
    } cases[] = {
        {"Cancel", [](KrUiDialog& d) { return d.PressCancel(); }, IDCANCEL, "<a/>\n"},
        {"Escape", [](KrUiDialog& d) { return d.PressEscape(); }, IDCANCEL, "<a/>\n"},
        {"Save", [](KrUiDialog& d) { return d.PressOK(); }, IDOK, "<b>\xE4\xB8\xAD</b>"},
    };
    for (const Case& c : cases) {
        INT_PTR result = Run(W("app/t.xml"), [&](KrUiDialog& dlg) {
            EXPECT_TRUE(dlg.Type(IDOK, L"<b>中</b>")) << dlg.LastError();
            EXPECT_EQ(Editor(dlg)->text, L"<b>中</b>");
            EXPECT_TRUE(c.end(dlg));
        });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(Read("app/t.xml"), c.after) << c.what;
    }
}

TEST_F(EditTextTest, EmptyAndMissingFiles) {
    Write("app/empty.xml", "");
    std::wstring shown = L"?";
    Run(W("app/empty.xml"), [&](KrUiDialog& dlg) {
        shown = Editor(dlg)->text;
        dlg.PressOK();
    });
    EXPECT_EQ(shown, L"");
    EXPECT_TRUE(Exists("app/empty.xml"));
    EXPECT_EQ(Read("app/empty.xml"), "");

    // A path without a file: the editor opens empty and Save makes the file.
    Run(W("app/new.xml"), [&](KrUiDialog& dlg) {
        EXPECT_TRUE(dlg.Type(IDOK, L"<n/>"));
        dlg.PressOK();
    });
    EXPECT_EQ(Read("app/new.xml"), "<n/>");
    EXPECT_TRUE(m_user.boxes.empty());
}

TEST_F(EditTextTest, AFailedSaveIsReportedAndTheDialogKeepsTheText) {
    bool openAfter = false;
    std::wstring textAfter;
    INT_PTR result = Run(W("app/missing/t.xml"), [&](KrUiDialog& dlg) {
        EXPECT_TRUE(dlg.Type(IDOK, L"<keep/>"));
        dlg.PressOK();
        openAfter = dlg.IsOpen();
        if (auto editor = Editor(dlg)) textAfter = editor->text;
        dlg.PressCancel();
    });
    EXPECT_TRUE(openAfter);
    EXPECT_EQ(textAfter, L"<keep/>");
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(m_user.boxes.size(), 1u);
    EXPECT_NE(m_user.boxes[0].first.find(W("app/missing/t.xml")), std::wstring::npos);
    EXPECT_EQ(m_user.boxes[0].second, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(EditTextTest, AFileThatCouldNotBeReadIsReplacedOnlyAfterTheUsersAnswer) {
    // A folder stands for a file that is there but cannot be read.
    std::filesystem::create_directories(m_root.PathOf("app/t.xml"));
    for (int answer : {IDNO, IDYES}) {
        m_user.boxes.clear();
        m_user.answer = answer;
        bool openAfter = false;
        Run(W("app/t.xml"), [&](KrUiDialog& dlg) {
            EXPECT_EQ(Editor(dlg)->text, L"");
            EXPECT_TRUE(dlg.Type(IDOK, L"<x/>"));
            dlg.PressOK();
            openAfter = dlg.IsOpen();
        });
        EXPECT_TRUE(openAfter) << answer;  // No keeps the dialog; Yes tries and fails to write
        ASSERT_GE(m_user.boxes.size(), 1u);
        EXPECT_EQ(m_user.boxes[0].second, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(m_user.boxes.size(), answer == IDYES ? 2u : 1u);
        EXPECT_TRUE(std::filesystem::is_directory(m_root.PathOf("app/t.xml")));
    }
}

}  // namespace
