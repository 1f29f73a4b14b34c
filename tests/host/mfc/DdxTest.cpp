// Dialog data exchange of numbers and texts: what is shown for a value, and what is read back or
// refused with the framework's prompt.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <afxwin.h>

#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"

namespace {

constexpr UINT IDD_FIELD = 210;
constexpr int IDC_FIELD = 2101;

// A modeless dialog with one field, exchanged by the function under test.
class CFieldDlg : public CDialog {
public:
    // Stays empty until a test sets it, so the exchange made while the dialog is being created
    // does nothing. The lambdas stored here capture by reference, so a new one must be set before
    // UpdateData once the captured variables are gone.
    std::function<void(CDataExchange*)> exchange;

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        if (exchange) exchange(pDX);
    }
};

class DdxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template has to be in the current resources before Create, which looks the dialog up
        // there. The previous handle is kept, because it is global to the program and later tests
        // depend on it.
        KrTestDialog d;
        d.id = IDD_FIELD;
        d.caption = L"Field";
        d.controls = {{L"EDIT", L"", IDC_FIELD, WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
        m_resources.Dialog(d);
        m_saved = AfxGetResourceHandle();
        AfxSetResourceHandle(m_resources.Instance());
        ASSERT_TRUE(m_dlg.Create(IDD_FIELD));
        // Tests count events, so the log starts empty after the dialog is up.
        KrClearUiEvents();
    }
    void TearDown() override {
        m_dlg.DestroyWindow();
        AfxSetResourceHandle(m_saved);
    }

    // Reads `typed` into a fresh value through DDX_Text; the prompt shown, if any.
    template <class T>
    std::wstring Read(const wchar_t* typed, T& value) {
        // With older events cleared, the last event can only be the prompt of this read.
        KrClearUiEvents();
        m_dlg.SetDlgItemText(IDC_FIELD, typed);
        m_dlg.exchange = [&](CDataExchange* pDX) { DDX_Text(pDX, IDC_FIELD, value); };
        BOOL ok = m_dlg.UpdateData(TRUE);
        auto events = KrUiEvents();
        // Ties the two outcomes together: UpdateData succeeds exactly when no prompt was shown.
        EXPECT_EQ(ok, events.empty());
        return events.empty() ? std::wstring() : events.back().text;
    }

    // Sends the value to the field with UpdateData(FALSE) and returns the field's raw text, so the
    // formatting is checked apart from any reading back.
    template <class T>
    std::wstring Show(T value) {
        m_dlg.exchange = [&](CDataExchange* pDX) { DDX_Text(pDX, IDC_FIELD, value); };
        EXPECT_TRUE(m_dlg.UpdateData(FALSE));
        CString text;
        m_dlg.GetDlgItemText(IDC_FIELD, text);
        return std::wstring(text);
    }

    KrTestResources m_resources;
    HINSTANCE m_saved{};
    // Declared before the dialog, so the language is set before the dialog is built and lasts
    // until after it is gone. The expected prompts are in English.
    KrUILanguageScope m_english{0x0409};
    CFieldDlg m_dlg;
};

TEST_F(DdxTest, NumbersAreReadOrRefused) {
    const std::wstring notInt = L"Please enter an integer.";
    const std::wstring notUInt = L"Please enter a positive integer.";
    const std::wstring notReal = L"Please enter a number.";
    // Each text is read as three types. 4294967295 is the largest UINT and too big for an int,
    // which ends at 2147483647; one more is refused by both but is still a valid double. -12 is
    // refused as a UINT rather than wrapped around, and trailing letters as in "12abc" spoil the
    // number for all three.
    const struct {
        const wchar_t* typed;
        std::wstring intPrompt, uintPrompt, realPrompt;
        int asInt;
        UINT asUInt;
        double asReal;
    } cases[] = {
        {L"42", L"", L"", L"", 42, 42u, 42.0},
        {L"  7 ", L"", L"", L"", 7, 7u, 7.0},  // blanks around the number are fine
        {L"-12", L"", notUInt, L"", -12, 0, -12.0},
        {L"2.5", notInt, notUInt, L"", 0, 0, 2.5},
        {L"12abc", notInt, notUInt, notReal, 0, 0, 0},
        {L"", notInt, notUInt, notReal, 0, 0, 0},
        {L"4294967295", notInt, L"", L"", 0, 4294967295u, 4294967295.0},
        {L"4294967296", notInt, notUInt, L"", 0, 0, 4294967296.0},
        {L"1e3", notInt, notUInt, L"", 0, 0, 1000.0},
        {L"nan", notInt, notUInt, notReal, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed, c.typed + wcslen(c.typed)));
        int i = 0;
        UINT u = 0;
        double d = 0;
        EXPECT_EQ(Read(c.typed, i), c.intPrompt);
        EXPECT_EQ(Read(c.typed, u), c.uintPrompt);
        EXPECT_EQ(Read(c.typed, d), c.realPrompt);
        // The value is compared only where no prompt is expected; the numbers in the other rows
        // are placeholders.
        if (c.intPrompt.empty()) {
            EXPECT_EQ(i, c.asInt);
        }
        if (c.uintPrompt.empty()) {
            EXPECT_EQ(u, c.asUInt);
        }
        if (c.realPrompt.empty()) {
            EXPECT_DOUBLE_EQ(d, c.asReal);
        }
    }
    float f = 0;
    // A float ends near 3.4e38. The text would be a valid double, so it is the target type that
    // decides.
    EXPECT_EQ(Read(L"1e39", f), notReal);  // beyond a float
}

TEST_F(DdxTest, ValuesAreShownAsTheFrameworkFormatsThem) {
    // 4000000000 is above the largest int and would come out negative if formatted as signed. 1e20
    // switches to exponent form.
    EXPECT_EQ(Show(-5), L"-5");
    EXPECT_EQ(Show(4000000000u), L"4000000000");
    EXPECT_EQ(Show(0.1), L"0.1");
    EXPECT_EQ(Show(1e20), L"1e+20");
    EXPECT_EQ(Show(2.5f), L"2.5");
    EXPECT_EQ(Show(CString(L"text")), L"text");
}

TEST_F(DdxTest, RangeChecksNameTheRangeInTheUILanguage) {
    int value = 0;
    m_dlg.SetDlgItemText(IDC_FIELD, L"0");
    // The range check comes after the transfer because it tests the value just read. The text "0"
    // is a valid integer, so it passes DDX_Text and is refused by DDV_MinMaxInt.
    m_dlg.exchange = [&](CDataExchange* pDX) {
        DDX_Text(pDX, IDC_FIELD, value);
        DDV_MinMaxInt(pDX, value, 1, 1000);
    };
    EXPECT_FALSE(m_dlg.UpdateData(TRUE));
    {
        // The prompt's language is the one in force at the moment of the exchange; it reverts at
        // the end of the block.
        KrUILanguageScope chinese(0x0804);
        EXPECT_FALSE(m_dlg.UpdateData(TRUE));
    }
    // The upper limit itself is allowed. This third exchange succeeds and adds no event, so two
    // remain.
    m_dlg.SetDlgItemText(IDC_FIELD, L"1000");
    EXPECT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(value, 1000);
    auto events = KrUiEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, L"Please enter an integer between 1 and 1000.");
    EXPECT_EQ(events[1].text, L"请输入介于 1 和 1000 之间的整数。");
}

TEST_F(DdxTest, AnExchangeWithAMissingControlFailsAndSaysSo) {
    CString text;
    m_dlg.exchange = [&](CDataExchange* pDX) { DDX_Text(pDX, 9999, text); };
    // The failure surfaces as a FALSE result with a prompt, not as an exception that the caller
    // has to catch.
    EXPECT_FALSE(m_dlg.UpdateData(FALSE));
    ASSERT_EQ(KrUiEvents().size(), 1u);
    EXPECT_EQ(KrUiEvents()[0].text, L"An unsupported operation was attempted.");
}

// The dialog's own handler of the field's changes hears the user, not UpdateData.
class CWatchingDlg : public CFieldDlg {
public:
    int m_changes = 0;
    afx_msg void OnChange() { ++m_changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CWatchingDlg, CFieldDlg)
ON_EN_CHANGE(IDC_FIELD, &CWatchingDlg::OnChange)
END_MESSAGE_MAP()

TEST_F(DdxTest, ShowingValuesDoesNotReachTheDialogsHandlers) {
    CWatchingDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_FIELD));
    dlg.ShowWindow(SW_SHOW);  // a modeless dialog the user can see
    CString value = L"shown";
    dlg.exchange = [&](CDataExchange* pDX) { DDX_Text(pDX, IDC_FIELD, value); };
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    // Setting the text does make the edit send EN_CHANGE, but MFC blocks a dialog's control
    // notifications while UpdateData runs.
    EXPECT_EQ(dlg.m_changes, 0);
    // Two typed characters give two changes. The old text is replaced, as the value read back
    // afterwards shows.
    KrUiDialog(dlg.m_hWnd).Type(IDC_FIELD, L"ab");
    EXPECT_EQ(dlg.m_changes, 2);
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(value, L"ab");
    dlg.DestroyWindow();
}

}  // namespace
