// The shared modal entries: the module's resources for the whole modal loop, the caller's after it.
// (The guard that restores the handle when an exception passes is tested in EntryTest.)
#include <bit>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "frame/KrToolsDll.h"
#include "frame/ModalEntry.h"
#include "frame/ResourceHandleSwitch.h"
#include "host/testing/Resources.h"
#include "host/headless/UiDriver.h"

namespace {

constexpr UINT kDialogId = 9001;

// A dialog whose initialisation may fail with an exception, which leaves the modal loop.
template <class Base>
class FailingDialog : public Base {
public:
    explicit FailingDialog(bool fail) : Base(kDialogId), m_fail(fail) {}
    BOOL OnInitDialog() override {
        if (m_fail) throw std::runtime_error("initialisation failed");
        return Base::OnInitDialog();
    }
    bool m_fail;
};

class PlainDialog : public FailingDialog<CDialog> {
public:
    using FailingDialog::FailingDialog;
    INT_PTR DoModal() override { return CModalEntry::DoModalPlain(*this); }
};

class KitDialog : public FailingDialog<CBCGPDialog> {
public:
    using FailingDialog::FailingDialog;
    INT_PTR DoModal() override { return CModalEntry::DoModalKit(*this); }
};

// Records which resource handle was current while the dialog was open, then presses OK.
class Observer : public KrUiDriver {
public:
    void OnDialog(KrUiDialog& dlg) override {
        m_caption = dlg.Caption();
        m_during = AfxGetResourceHandle();
        dlg.PressOK();
    }
    std::wstring m_caption;
    HINSTANCE m_during = nullptr;
};

class ModalEntry : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        ASSERT_TRUE(DllMain(m_module, DLL_PROCESS_ATTACH, nullptr));
        m_saved = AfxGetResourceHandle();
        AfxSetResourceHandle(m_client.Instance());
    }
    void TearDown() override {
        AfxSetResourceHandle(m_saved);
        DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    }

    template <class Dialog>
    void Check() {
        // The client's table has a dialog of the same id; the module's must be the one shown.
        m_client.Dialog({.id = kDialogId, .caption = L"client dialog", .controls = {{L"BUTTON", L"OK", IDOK}}});
        KrTestResources module(m_module);
        module.Dialog({.id = kDialogId, .caption = L"module dialog", .controls = {{L"BUTTON", L"OK", IDOK}}});

        Observer ok;
        {
            KrUiDriverScope scope(ok);
            Dialog dlg(false);
            CResourceHandleSwitch outer;  // a behaviour's own guard around the dialog
            EXPECT_EQ(dlg.DoModal(), IDOK);
            EXPECT_EQ(AfxGetResourceHandle(), m_module);
        }
        EXPECT_EQ(ok.m_caption, L"module dialog");
        EXPECT_EQ(ok.m_during, m_module);
        EXPECT_EQ(AfxGetResourceHandle(), m_client.Instance());

        // A handler that fails inside the modal loop: the host reports it to the user, as MFC
        // does, and the loop ends; the caller's handle is back.
        KrClearUiEvents();
        Dialog dlg(true);
        dlg.DoModal();
        EXPECT_EQ(AfxGetResourceHandle(), m_client.Instance());
        auto events = KrUiEvents();
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const KrUiEvent& e) {
            return e.kind == KrUiEvent::Kind::MessageBox && e.text.find(L"initialisation failed") != std::wstring::npos;
        }));
    }

    HINSTANCE m_module = nullptr;
    HINSTANCE m_saved = nullptr;
    KrTestResources m_client;
};

TEST_F(ModalEntry, PlainBodyShowsTheModulesDialogAndRestoresTheHandleOnEveryExit) { Check<PlainDialog>(); }

TEST_F(ModalEntry, KitBodyShowsTheModulesDialogAndRestoresTheHandleOnEveryExit) { Check<KitDialog>(); }

}  // namespace
