// The window system's calls for the rest of the host (headless MFC, the UI driver, the client
// program): things a Windows program gets from the system itself and the host has to provide.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "host/win/resources/ResourceTable.h"

// Delivers the posted messages, in order, until the queue is empty (also those posted meanwhile).
// Stops after a large number of deliveries, so that a message that posts itself again cannot hang
// the caller. Returns how many messages were delivered.
int KrPumpMessages();

// Fires every timer that is set once (WM_TIMER, or the timer's procedure): the host's way of
// letting time pass. Returns how many fired.
int KrFireTimers();

// Creates a dialog window and its controls from a template, as CreateDialogParamW does for the
// template it finds: WM_INITDIALOG is sent before the call returns. `styleMask` / `styleAdd` change
// the template's style first (a property sheet makes its pages child windows this way).
HWND KrCreateDialogFromTemplate(const KrResDialog& dialogTemplate, HINSTANCE instance, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam, DWORD styleMask = ~0u,
                                DWORD styleAdd = 0);
// The template id a dialog window was made from; 0 for other windows.
UINT KrDialogTemplateId(HWND hwnd);

// Dialog units to pixels with the fixed base units of the window system (6 x 13).
int KrDialogUnitsToPixelsX(int x);
int KrDialogUnitsToPixelsY(int y);

// MessageBoxW hands its box to this function (the host's user); without one the box ends as by
// Escape. The headless MFC library installs the UI driver's here.
using KrMessageBoxHandler = int (*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
void KrSetMessageBoxHandler(KrMessageBoxHandler handler);
// The answer Escape gives a message box of this type: IDCANCEL when it has a Cancel button, IDOK
// for MB_OK; MB_YESNO and MB_ABORTRETRYIGNORE, which Escape cannot close, give IDNO and IDABORT.
int KrMessageBoxEscapeResult(UINT type);
// Whether `answer` is one of the buttons of a message box of this type.
bool KrMessageBoxHasButton(UINT type, int answer);

// TrackPopupMenu hands its menu to this function (the host's user), with the owner and the screen
// position; the answer is the command chosen (0: none). Without one the menu is dismissed, as by
// Escape. The headless MFC library installs the UI driver's here.
using KrPopupMenuHandler = UINT (*)(HMENU menu, HWND owner, int x, int y);
void KrSetPopupMenuHandler(KrPopupMenuHandler handler);

// The messages posted to HWND_BROADCAST (WM_FONTCHANGE after a font is installed...), oldest first.
struct KrBroadcast {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
void KrRecordBroadcast(UINT message, WPARAM wParam, LPARAM lParam);
std::vector<KrBroadcast> KrBroadcasts();
void KrClearBroadcasts();

// Marks a character typed into an edit or combo box that the control refused (ES_NUMBER, the text
// limit, read-only): such a WM_CHAR returns this value, so that the user (the driver) can tell.
constexpr LRESULT KR_CHAR_REFUSED = 0x4B52;
