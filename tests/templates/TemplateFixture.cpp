/*
 * Gives the template tests two ways to see what happened: a snapshot of the files below a folder,
 * and a log of what a transfer did to its progress controls. The log comes from real, hidden
 * windows whose window procedures are replaced by one that notes selected messages and then
 * forwards every message to the original.
 */
#include "TemplateFixture.h"

#include <commctrl.h>

#include <filesystem>

namespace fs = std::filesystem;

std::map<std::string, std::string> TemplateTest::Tree(const std::string& rel) const {
    std::map<std::string, std::string> files;
    fs::path base = m_root.PathOf(rel);
    // A folder that does not exist gives an empty map, the same result as one without files.
    if (!fs::exists(base)) return files;
    for (auto& e : fs::recursive_directory_iterator(base))
        if (e.is_regular_file())
            files[fs::relative(e.path(), base).string()] =
                m_root.Read(fs::relative(e.path(), m_root.Native()).string());
    return files;
}

ProgressSpy::ProgressSpy() {
    HWND bar =
        CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_POPUP, 0, 0, 200, 10, nullptr, nullptr, nullptr, nullptr);
    HWND status =
        CreateWindowExW(0, WC_STATICW, L"", WS_POPUP, 0, 0, 200, 10, nullptr, nullptr, nullptr, nullptr);
    m_bar.Attach(bar);
    m_status.Attach(status);
    // Must come before the procedures are replaced, since Proc takes the spy from this slot and
    // uses it without a null check.
    for (HWND h : {bar, status}) SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_barProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    m_statusProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
}

// The order matters: detaching leaves this destructor as the only one to destroy the windows, and
// restoring the original procedures first keeps the destruction messages away from Proc, which
// could no longer tell the bar by its handle.
ProgressSpy::~ProgressSpy() {
    HWND bar = m_bar.Detach();
    HWND status = m_status.Detach();
    SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_barProc));
    SetWindowLongPtrW(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_statusProc));
    DestroyWindow(bar);
    DestroyWindow(status);
}

LRESULT CALLBACK ProgressSpy::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* spy = reinterpret_cast<ProgressSpy*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    bool isBar = hwnd == spy->m_bar.m_hWnd;
    // The message packs both limits into lParam, minimum in the low word and maximum in the high
    // word, so 0x00040001 is logged as "range 1..4".
    if (isBar && msg == PBM_SETRANGE)
        spy->events.push_back(L"range " + std::to_wstring(LOWORD(lParam)) + L".." +
                              std::to_wstring(HIWORD(lParam)));
    if (isBar && msg == PBM_STEPIT) spy->events.push_back(L"step");
    if (!isBar && msg == WM_SETTEXT)
        spy->events.push_back(L"text " + std::wstring(reinterpret_cast<LPCWSTR>(lParam)
                                                          ? reinterpret_cast<LPCWSTR>(lParam)
                                                          : L""));
    return CallWindowProcW(isBar ? spy->m_barProc : spy->m_statusProc, hwnd, msg, wParam, lParam);
}
