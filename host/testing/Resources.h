// Test resources: tables registered for the life of an object, and the UI language pinned for a scope.
//
//   KrTestResources res;                          // a fresh fake instance handle
//   res.String(100, L"Hello").String(100, L"你好", 0x0804);
//   res.Dialog({.id = 200, .caption = L"Options", .controls = {{L"BUTTON", L"OK", IDOK}}});
//   KrUILanguageScope chinese(0x0804);
//   KrFindString(res.Instance(), 100)->text      // L"你好"
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windef.h>
#include <winuser_styles.h>

#include "host/win/resources/ResourceTable.h"

struct KrTestControl {
    std::wstring className;  // L"BUTTON", L"EDIT", L"STATIC", L"COMBOBOX", ...
    std::wstring text;
    int id = 0;
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 50, cy = 14;
};

struct KrTestDialog {
    UINT id = 0;
    std::wstring caption;
    std::vector<KrTestControl> controls;
    LANGID lang = 0x0409;
    DWORD style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 200, cy = 100;
    std::wstring fontName = L"MS Shell Dlg";
    WORD fontSize = 8;
    std::wstring menuName;
};

struct KrTestMenuItem {
    int depth = 0;
    bool popup = false;
    bool separator = false;
    UINT id = 0;
    std::wstring text;
    UINT flags = 0;
};

// Registers its resources under its instance handle until it is destroyed. Each call adds at once
// (the texts are copied), and what was found before stays valid.
class KrTestResources {
public:
    KrTestResources();                           // under a fake instance handle of its own
    explicit KrTestResources(HINSTANCE module);  // under a given one (e.g. KrMainProgramInstance())
    ~KrTestResources();
    KrTestResources(const KrTestResources&) = delete;
    KrTestResources& operator=(const KrTestResources&) = delete;

    HINSTANCE Instance() const;

    KrTestResources& String(UINT id, std::wstring text, LANGID lang = 0x0409);
    KrTestResources& Dialog(KrTestDialog dialog);
    KrTestResources& Menu(UINT id, std::vector<KrTestMenuItem> items, LANGID lang = 0x0409);
    KrTestResources& Blob(std::wstring type, UINT id, std::string bytes, LANGID lang = 0x0409);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Pins the host's UI language for the scope and puts the previous one back at its end.
class KrUILanguageScope {
public:
    explicit KrUILanguageScope(LANGID lang) : m_saved(KrGetUILanguage()) { KrSetUILanguage(lang); }
    ~KrUILanguageScope() { KrSetUILanguage(m_saved); }
    KrUILanguageScope(const KrUILanguageScope&) = delete;
    KrUILanguageScope& operator=(const KrUILanguageScope&) = delete;

private:
    LANGID m_saved;
};
