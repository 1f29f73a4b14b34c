// The host's user: the stack of installed UI drivers, the modal loops that hand control to them,
// and the record of what was shown.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <afxwin.h>

#include "host/mfc/WndInternal.h"
#include "host/headless/UiDriver.h"
#include "host/win/kernel/Utf.h"
#include "host/win/user/WindowHost.h"

namespace {

struct UiState {
    std::vector<KrUiDriver*> drivers;
    std::vector<KrUiEvent> events;
    std::vector<unsigned long long> ids;  // of the events, to find them again when they end
    unsigned long long nextId = 1;
};

UiState& Ui() {
    static auto* state = new UiState;
    return *state;
}

std::wstring WindowText(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), length + 1)));
    return text;
}

// A driver's own failure must not leave a dialog open: it is reported and the dialog ends as by
// Escape.
template <class F>
void RunDriver(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "UI driver failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "UI driver failed\n");
    }
}

// Records what is shown; the event's result is filled in when it ends (the record may have been
// cleared meanwhile, by whoever reads it while the dialog is open).
unsigned long long Record(KrUiEvent event) {
    UiState& ui = Ui();
    ui.events.push_back(std::move(event));
    ui.ids.push_back(ui.nextId);
    return ui.nextId++;
}

void RecordResult(unsigned long long id, INT_PTR result) {
    UiState& ui = Ui();
    for (size_t i = 0; i < ui.ids.size(); ++i) {
        if (ui.ids[i] == id) ui.events[i].result = result;
    }
}

int ShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // A message box's own loop delivers what was posted before it.
    KrPumpMessages();
    unsigned long long id = Record(KrUiEvent{KrUiEvent::Kind::MessageBox, text, caption, type, 0, 0});
    int answer = KrMessageBoxEscapeResult(type);
    if (KrUiDriver* driver = KrCurrentUiDriver()) {
        int chosen = answer;
        RunDriver([&] { chosen = driver->OnMessageBox(text, caption, type); });
        // A button the box does not have cannot be pressed.
        if (KrMessageBoxHasButton(type, chosen)) answer = chosen;
    }
    RecordResult(id, answer);
    return answer;
}

UINT ShowPopupMenu(HMENU menu, HWND owner, int x, int y) {
    KrPumpMessages();
    KrUiMenu shown = KrUiMenuOf(menu);
    unsigned long long id = Record(KrUiEvent{KrUiEvent::Kind::Menu, shown.Describe(), L"", 0, 0, 0});
    UINT command = 0;
    if (KrUiDriver* driver = KrCurrentUiDriver()) RunDriver([&] { command = driver->OnPopupMenu(shown); });
    RecordResult(id, command);
    return command;
}

void RunModal(const KrModalRun& run);

const bool kMenusGoToTheDriver = (KrSetPopupMenuHandler(&ShowPopupMenu), true);
const bool kMessageBoxesGoToTheDriver = (KrSetMessageBoxHandler(&ShowMessageBox), true);
const bool kModalLoopsGoToTheDriver = (KrSetModalUser(&RunModal), true);

}  // namespace

KrUiMenu KrUiMenuOf(HMENU menu) {
    KrUiMenu shown;
    shown.handle = menu;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        KrUiMenuItem item;
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        item.separator = (state & MF_SEPARATOR) != 0;
        item.enabled = (state & (MF_GRAYED | MF_DISABLED)) == 0;
        const UINT id = ::GetMenuItemID(menu, i);
        item.id = id == static_cast<UINT>(-1) ? 0 : id;
        wchar_t text[256] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        item.text = text;
        shown.items.push_back(std::move(item));
    }
    return shown;
}

std::wstring KrUiMenu::Describe() const {
    std::wstring text;
    for (const KrUiMenuItem& item : items) {
        if (!text.empty()) text += L"|";
        if (item.separator) {
            text += L"-";
        } else {
            text += item.enabled ? item.text : L"[" + item.text + L"]";
        }
    }
    return text;
}

int KrUiDriver::OnMessageBox(const std::wstring& text, const std::wstring& caption, UINT type) {
    return KrMessageBoxEscapeResult(type);
}

KrUiDriverScope::KrUiDriverScope(KrUiDriver& driver) : m_driver(&driver) { Ui().drivers.push_back(m_driver); }

KrUiDriverScope::~KrUiDriverScope() {
    auto& drivers = Ui().drivers;
    for (auto it = drivers.rbegin(); it != drivers.rend(); ++it) {
        if (*it == m_driver) {
            drivers.erase(std::next(it).base());
            break;
        }
    }
}

KrUiDriver* KrCurrentUiDriver() {
    auto& drivers = Ui().drivers;
    return drivers.empty() ? nullptr : drivers.back();
}

std::vector<KrUiEvent> KrUiEvents() { return Ui().events; }
void KrClearUiEvents() {
    Ui().events.clear();
    Ui().ids.clear();
}

namespace {

void RunModal(const KrModalRun& run) {
    (void)kMessageBoxesGoToTheDriver;
    (void)kMenusGoToTheDriver;
    (void)kModalLoopsGoToTheDriver;
    KrMfcThreadState& state = KrMfcState();
    ++state.modalDepth;
    KrMfcPumpMessages();

    unsigned long long id = Record(
        KrUiEvent{KrUiEvent::Kind::Dialog, L"", WindowText(run.hwnd), 0, KrDialogTemplateId(run.hwnd), 0});

    if (run.isOpen()) {
        if (KrUiDriver* driver = KrCurrentUiDriver()) {
            KrUiDialog dialog(run.hwnd, run.isOpen);
            RunDriver([&] { driver->OnDialog(dialog); });
        }
        KrMfcPumpMessages();
    }
    // What the user leaves open ends as by Escape; what even Escape does not close is ended.
    if (run.isOpen()) {
        KrUiDialog(run.hwnd, run.isOpen).Close();
        KrMfcPumpMessages();
    }
    if (run.isOpen()) run.forceEnd();

    RecordResult(id, run.result());
    if (--state.modalDepth == 0) CWnd::DeleteTempMap();
}

}  // namespace
