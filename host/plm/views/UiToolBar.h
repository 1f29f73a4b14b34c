// The client's clipboard-content toolbar item ("TOOLBAR_DOCTREE_SHOWCOPYCONTENT"): a toolbar item
// window (IKrUIWnd, IKrUIToolBarItem) whose combo box (IKrUIComboBox) is a "ComboBox" window of the
// main frame. Its own configuration binds "ClearClipboardItems" (empty the list, no selection) and
// "ShowClipboardItems" (the name of each clipboard item's object, in clipboard order, the first
// selected); either can be bound to something else (KrMethodWnd::Bind).
#pragma once

#include <KrPlatform.h>

inline constexpr wchar_t kKrClipboardToolBarName[] = L"TOOLBAR_DOCTREE_SHOWCOPYCONTENT";

// The combo box window below the frame.
HWND KrCreateToolBarCombo(HWND hFrame);
// The toolbar item over that combo box, one reference.
HRESULT KrNewClipboardToolBarItem(HWND hCombo, IKrUIWnd** ppItem);
// Cuts the item off its combo box when the main window closes: its calls then fail with E_UNEXPECTED.
void KrDetachClipboardToolBarItem(IKrUIWnd* pItem);
