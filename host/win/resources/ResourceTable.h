// The compiled form of a module's resource scripts. tools/rc turns resources/*.rc into one C++
// source that defines a KrResourceTable and registers it, at static construction, under the
// instance handle of the binary it is linked into (the base address of that binary, as dladdr
// reports it). This is what the resource section of a Windows binary is here.
#pragma once

#include <cstdint>
#include <string>

#include "../../../platform/win/windef.h"

struct KrResString {
    WORD lang;  // LANGID of the STRINGTABLE block
    UINT id;
    const wchar_t* text;
};

struct KrResControl {
    const wchar_t* className;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "SysListView32", ...
    const wchar_t* text;       // control text (may be empty)
    int id;
    DWORD style;  // full style, WS_CHILD/WS_VISIBLE and the control's defaults included
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units
};

struct KrResDialog {
    WORD lang;
    UINT id;
    const wchar_t* caption;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const wchar_t* fontName;
    WORD fontSize;
    const wchar_t* menuName;  // empty when none
    const KrResControl* controls;
    int controlCount;
    const wchar_t* className;  // the script's CLASS; empty or null when none
};

// A menu is stored flat, in the order of the script; depth gives the nesting level (0 = top).
struct KrResMenuItem {
    int depth;
    bool popup;  // a POPUP (has children following with depth + 1)
    bool separator;
    UINT id;  // command id (0 for popups and separators)
    const wchar_t* text;
    UINT flags;  // MF_GRAYED, MF_CHECKED, ... as given in the script
};

struct KrResMenu {
    WORD lang;
    UINT id;
    const KrResMenuItem* items;
    int itemCount;
};

// Anything else (VERSIONINFO, manifest, BITMAP, TOOLBAR, ICON...): kept by type and id with the
// script's text or the referenced file's bytes.
struct KrResBlob {
    WORD lang;
    const wchar_t* type;  // "VERSION", "MANIFEST", "BITMAP", "TOOLBAR", "ICON", ...
    UINT id;
    const unsigned char* data;
    size_t size;
};

struct KrResourceTable {
    const char* moduleName;  // the binary's name, for messages
    const KrResString* strings;
    int stringCount;
    const KrResDialog* dialogs;
    int dialogCount;
    const KrResMenu* menus;
    int menuCount;
    const KrResBlob* blobs;
    int blobCount;
};

// Registration of a compiled table under an instance handle; several tables may be registered
// under one handle. Unregistered again when the binary is unloaded.
void KrRegisterResourceTable(HINSTANCE module, const KrResourceTable* table);
void KrUnregisterResourceTable(HINSTANCE module, const KrResourceTable* table);

// The instance handle of the binary that contains the given address (its base address), NULL for
// an address outside every loaded binary.
HINSTANCE KrInstanceOfAddress(const void* address);
// The main program's instance handle: what a NULL module stands for in the Windows calls.
HINSTANCE KrMainProgramInstance();

// Lookup in one module's tables (NULL: the main program's), in the host's UI language with the
// Windows fallback: exact language, then the same primary language (Hong Kong and Macau Chinese
// prefer Traditional, Singapore Chinese Simplified), then neutral, then English (United States),
// then any. Blob types are compared without regard to case.
const KrResString* KrFindString(HINSTANCE module, UINT id);
const KrResDialog* KrFindDialog(HINSTANCE module, UINT id);
const KrResMenu* KrFindMenu(HINSTANCE module, UINT id);
const KrResBlob* KrFindBlob(HINSTANCE module, const wchar_t* type, UINT id);

// The host's UI language (a host setting; tests pin it). Default: English (United States).
LANGID KrGetUILanguage();
void KrSetUILanguage(LANGID lang);

// What FindResource/LoadResource hand out: the bytes of a resource, valid while the module's tables
// stay registered. typeNumber is the RT_ number (RT_STRING: id is the block number, id / 16 + 1);
// 0 means the type is given by name (as stored in KrResBlob::type, compared without regard to case).
struct KrResRaw {
    const void* data;
    DWORD size;
};
const KrResRaw* KrFindRawResource(HINSTANCE module, UINT typeNumber, const wchar_t* typeName, UINT id);

// The blob type name of an RT_ number ("VERSION" for 16, "MANIFEST" for 24, "#300" for unknown ones).
std::wstring KrResourceTypeName(UINT typeNumber);

// The value of a VERSIONINFO string (L"FileVersion", L"ProductVersion", L"CompanyName"...) from the
// block's text; false when the block has no such value.
bool KrReadVersionValue(const KrResBlob& version, const wchar_t* name, std::wstring& value);
