// Windows, messages, dialogs and the standard controls' messages and notifications (user32).
// Style constants are in winuser_styles.h, LoadString and the resource calls in winuser_res.h.
#pragma once

#include "windef.h"
#include "winuser_styles.h"
#include "winuser_res.h"

DECLARE_KR_HANDLE(HHOOK);
DECLARE_KR_HANDLE(HACCEL);
DECLARE_KR_HANDLE(HMONITOR);
// Names a registered window class by a 16-bit number. RegisterClassW returns it, with 0 meaning
// failure, and MAKEINTATOM turns it into something that fits a class name parameter.
typedef WORD ATOM;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a WNDPROC, the return value mostly says whether the message was handled. A handled
// message's real result goes into DWLP_MSGRESULT with SetWindowLongPtr before returning TRUE.
// WM_INITDIALOG and the WM_CTLCOLOR messages are exceptions whose result is returned directly.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// A negative code means the procedure must not act on the event but hand it straight to
// CallNextHookEx and return that result.
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Returning FALSE ends EnumWindows or EnumChildWindows early, so a callback that wants the whole
// list has to return TRUE.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);

// The DWORD cast in the middle stops sign extension where LONG is narrower than WPARAM.
// MAKEWPARAM(0, 0x8000) becomes 0x80000000 in 64 bits, not 0xFFFFFFFF80000000, so comparing packed
// values works for high words of 0x8000 and above.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#ifndef MAKEINTATOM
// The result is a small number in a pointer's type, not the address of text. Code that receives a
// class name must test for this form before reading characters from it.
#define MAKEINTATOM(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#endif
// The cast to short keeps coordinates left of or above the origin negative: a low word of 0xFFF6
// gives -10, where plain LOWORD would give 65526. This matters for captured mouse input and for
// monitors left of the primary one.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// The sign is the direction of rotation: a high word of 0x0078 is 120, one notch forward, and
// 0xFF88 is -120, one notch back.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))

// ---------------------------------------------------------------------------------------------
// Structures

typedef struct tagMSG {
    // Null for a message that belongs to the thread and not to a window, such as WM_QUIT.
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    // In screen coordinates, unlike the client coordinates that most mouse messages pack into
    // lParam.
    POINT pt;
} MSG, *PMSG, *LPMSG;

// The names without W stand for the wide structure too, matching the wide calls that the plain
// function names forward to.
typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Extra bytes kept for each window of the class, addressed by the non-negative indexes of
    // GetWindowLongPtrW and SetWindowLongPtrW. A class used for dialogs needs at least
    // DLGWINDOWEXTRA here, and its own data must start after that part.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Besides a real brush, this may hold a system color number plus one cast to HBRUSH. The plus
    // one keeps color 0 distinct from null, which means no background brush.
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW, WNDCLASS, *LPWNDCLASS;

typedef struct tagWNDCLASSEXW {
    // The caller sets this to sizeof(WNDCLASSEXW) before the call; it tells the callee which
    // layout it was given. WNDCLASSW has no such field, so the two structures can't be cast to
    // each other.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXW, *LPWNDCLASSEXW, WNDCLASSEX, *LPWNDCLASSEX;

// Carries the arguments of CreateWindowExW to the window procedure, as the lParam of WM_NCCREATE
// and WM_CREATE. The fields run in exactly the reverse order of the parameters, so cy comes before
// cx and y before x; a positional initializer has to follow that.
typedef struct tagCREATESTRUCTW {
    // The lpParam of CreateWindowExW. The usual use is to pass an object's address, which the
    // procedure stores in GWLP_USERDATA during WM_NCCREATE so that later messages can find the
    // object.
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    // For a child window this is the control id cast to HMENU, not a menu.
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW, CREATESTRUCT, *LPCREATESTRUCT;

// What the lParam of HCBT_CREATEWND points to. The window exists but hasn't had its first creation
// message, so a hook can subclass it here or change position and size through lpcs.
typedef struct tagCBT_CREATEWNDW {
    LPCREATESTRUCTW lpcs;
    HWND hwndInsertAfter;
} CBT_CREATEWNDW, *LPCBT_CREATEWNDW, CBT_CREATEWND, *LPCBT_CREATEWND;

// The lParam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. A handler of the first may edit the
// fields to alter the move; by the second the change has happened. Check flags first: with
// SWP_NOMOVE set x and y mean nothing, and with SWP_NOSIZE cx and cy don't.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

// Arrives with WM_GETMINMAXINFO filled with defaults, and the handler overwrites just the limits
// it cares about. The track sizes bound what the user can drag to; the max size and position apply
// to the maximized window.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

// Common head of the structures sent with WM_NOTIFY. A handler reads code through this type first
// and then casts the same pointer to the larger structure that belongs to the code, which works
// because this head is its first member.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    // Unsigned, although the common controls number their codes downward from zero. A code written
    // as -2 arrives as 0xFFFFFFFE, so compare it as UINT.
    UINT code;
} NMHDR, *LPNMHDR;

// The lParam of WM_STYLECHANGING and WM_STYLECHANGED; wParam is GWL_STYLE or GWL_EXSTYLE and tells
// which style word is meant. Changing styleNew has an effect in the first message.
typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// The lParam of WM_HELP. iContextType decides how to read iCtrlId and hItemHandle: as a control
// and its window, or as a menu item and its menu.
typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;

// ---------------------------------------------------------------------------------------------
// Window messages

#define WM_NULL 0x0000
// Sent after WM_NCCREATE, while CreateWindowExW is still running. Returning -1 makes the creation
// fail, and the caller gets null.
#define WM_CREATE 0x0001
// Reaches a parent before its children, so the child windows can still be read here. WM_NCDESTROY
// comes later, when they are gone.
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
// wParam is the buffer size including the terminator, while WM_GETTEXTLENGTH answers without it. A
// text of length 5 needs a buffer of 6 characters.
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Ends a message loop and isn't meant for a window procedure. It is requested with
// PostQuitMessage, whose exit code becomes wParam.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_WININICHANGE 0x001A
// The same number as WM_WININICHANGE, so one switch can't have a case for both names.
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_NOTIFYFORMAT 0x0055
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
// Comes before WM_CREATE and must be answered with TRUE for creation to go on. A procedure that
// handles it without calling DefWindowProcW has to return that itself.
#define WM_NCCREATE 0x0081
// The last message a window receives, which makes it the place to free an object tied to the
// window. Freeing it in WM_DESTROY would leave later messages with a dangling pointer.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// WM_KEYFIRST and WM_KEYLAST bound the keyboard range for the filter arguments of PeekMessageW.
// WM_KEYFIRST equals WM_KEYDOWN, so use it as a bound and not as a second case label.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
// wParam is the control about to get the focus and lParam the dwInitParam of CreateDialogParamW.
// Return TRUE to let the focus go there, or FALSE after setting it elsewhere with SetFocus.
#define WM_INITDIALOG 0x0110
// The low word of wParam is the command id, the high word the notification code, and lParam the
// control. A menu command has code 0 and a null lParam; BN_CLICKED is also 0, so lParam is what
// tells a button from a menu item.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
// The WM_CTLCOLOR messages pass a device context in wParam and the control in lParam, and the
// result is the brush for the background. The receiver keeps ownership of that brush, so it must
// outlive the painting.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Goes to the window with the focus, and its lParam holds screen coordinates, so ScreenToClient is
// needed before hit testing. The key state is in the low word of wParam and the rotation in the
// high word.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_DROPFILES 0x0233
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
// From here to below WM_APP a number has meaning within one window class. Dialogs already use the
// first three for the DM_ messages, so a dialog's own message at WM_USER + 1 would be taken for
// DM_SETDEFID.
#define WM_USER 0x0400
// Start of the range for an application's own messages, free of clashes with control classes. It
// ends at 0xBFFF; RegisterWindowMessageW hands out numbers from 0xC000 up.
#define WM_APP 0x8000

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_SETICON / WM_GETICON
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2
// WM_NOTIFYFORMAT
#define NFR_ANSI 1
#define NFR_UNICODE 2
// NF_QUERY and NF_REQUERY are the question, in lParam of WM_NOTIFYFORMAT; NFR_ANSI and NFR_UNICODE
// are the answers. The answer decides which character form a common control uses in its
// notifications.
#define NF_QUERY 3
#define NF_REQUERY 4
// WM_NCHITTEST / WM_MOUSEACTIVATE
#define HTCLIENT 1
#define MA_ACTIVATE 1
// WM_SYSCOMMAND
#define SC_SIZE 0xF000
// The low four bits of wParam are used by the system, so mask before comparing: 0xF012 & 0xFFF0 is
// 0xF010, which is SC_MOVE. The codes listed here all have those bits zero.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
#define SC_CONTEXTHELP 0xF180
// WM_ACTIVATE
#define WA_INACTIVE 0
// Found in the low word of wParam; the high word says whether the window is minimized. Comparing
// the whole of wParam fails for a minimized window.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// Mouse key state (wParam of the mouse messages)
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
// One notch of a wheel. Finer wheels send smaller steps, so add them up and act at 120: four steps
// of 30 make one notch, while 30 / 120 alone is 0.
#define WHEEL_DELTA 120
// Scroll bar codes (WM_HSCROLL / WM_VSCROLL)
#define SB_HORZ 0
// Two families share these small numbers. SB_HORZ to SB_BOTH pick a bar in calls such as
// GetScrollInfo; SB_LINEUP and the following ones are actions in the low word of wParam. The 1 of
// SB_VERT is also SB_LINEDOWN, and the context decides.
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// Sent repeatedly during a drag, with the position in the high word of wParam. That has just 16
// bits, so a range beyond 65535 needs nTrackPos from GetScrollInfo instead.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

// Virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. Letter and digit keys have no names here because their codes are the characters 'A'
// to 'Z' and '0' to '9'.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
// The function keys are consecutive, so key n is VK_F1 + n - 1: F5 is 0x70 + 4 = 0x74.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B

// ---------------------------------------------------------------------------------------------
// Window long values, ShowWindow, SetWindowPos, GetWindow

#define GWLP_WNDPROC (-4)
// The system's own values have negative indexes, so they can't collide with the class's extra
// bytes, which start at offset 0.
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
// The first five GWL_ names are the same indexes as their GWLP_ forms. Their values can be
// pointers or handles, so use them with the LongPtr calls; a LONG has no room for a 64-bit
// pointer.
#define GWL_WNDPROC GWLP_WNDPROC
#define GWL_HINSTANCE GWLP_HINSTANCE
#define GWL_HWNDPARENT GWLP_HWNDPARENT
#define GWL_ID GWLP_ID
#define GWL_USERDATA GWLP_USERDATA
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

// The dialog manager's part of a dialog window's extra bytes.
#define DWLP_MSGRESULT 0
// The offsets follow from the sizes of the preceding slots, so they change with the pointer size:
// 0, 8 and 16 in a 64-bit build, 0, 4 and 8 in a 32-bit one. Writing them as plain numbers would
// break one of the two.
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))
#define DWL_MSGRESULT DWLP_MSGRESULT
#define DWL_DLGPROC DWLP_DLGPROC
#define DWL_USER DWLP_USER
// Extra bytes a window class registered for dialogs must reserve (cbWndExtra).
#define DLGWINDOWEXTRA 48

// These are states to ask for, not bits, so they can't be combined. Equal values such as
// SW_SHOWNORMAL and SW_NORMAL are two names for one state.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// Many of these bits switch something off, so flags of 0 ask for a move, a resize, a new z-order
// place and activation all at once. To apply a changed frame style alone, pass SWP_NOSIZE |
// SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED, which is 0x27, and add SWP_NOACTIVATE to leave
// activation alone.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER

// These are markers in a handle's type, not windows, and must be recognized before a handle is
// looked up. HWND_DESKTOP and HWND_TOP are both null: MapWindowPoints reads null as the screen,
// SetWindowPos as the top of the z-order.
#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_BROADCAST ((HWND)0xffff)

// To walk children, start with GW_CHILD on the parent, which gives the topmost one, and repeat
// GW_HWNDNEXT until null. A callback or loop body that destroys the current window must fetch the
// next one first.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6
// For GetAncestor. GA_PARENT gives the real parent and not the owner, whereas GetParent returns
// the owner for an owned popup; GA_ROOTOWNER follows both kinds of link.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// The smallest int, -2147483648, chosen from outside the range of real coordinates. Test for it
// before doing arithmetic on a position or size.
#define CW_USEDEFAULT ((int)0x80000000)

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
// Without this style a window gets a second WM_LBUTTONDOWN for a double click and no
// WM_LBUTTONDBLCLK.
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

// The dialog window class.
#define WC_DIALOG (MAKEINTATOM(0x8002))

// RedrawWindow
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400

// PeekMessage
#define PM_NOREMOVE 0x0000
// PM_NOREMOVE is 0, so removal is tested with this bit. A loop that peeks without it sees the same
// message again.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Hooks
#define WH_CBT 5
#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
// A nonzero result from the hook makes the creation fail, so a hook that just observes returns
// what CallNextHookEx gives.
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_SETFOCUS 9

// ---------------------------------------------------------------------------------------------
// Dialogs

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// Marks a valid answer to DM_GETDEFID: it is the high word and the id is the low word. For IDOK
// the result is 0x534B0001, and 0 means there is no default button, which the id alone couldn't
// express.
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE
#define DLGC_WANTARROWS 0x0001
// A control answers WM_GETDLGCODE with these bits to keep keys that IsDialogMessageW would
// otherwise use for navigation. DLGC_WANTALLKEYS and DLGC_WANTMESSAGE are the same bit.
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Dialog box command ids
#define IDOK 1
// The same numbers serve as button ids in dialogs and as results of MessageBoxW. IsDialogMessageW
// turns Escape into this command, even in a dialog that has no such button.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#define IDTIMEOUT 32000

// ---------------------------------------------------------------------------------------------
// Message boxes

#define MB_OK 0x00000000L
// The button sets are numbers in the lowest four bits, not separate flags. MB_YESNOCANCEL is 3,
// which has the bits of both 1 and 2, so mask with MB_TYPEMASK and compare for equality.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
#define MB_SERVICE_NOTIFICATION 0x00200000L
// The masks split uType into its fields. For MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, which is
// 0x124, they give 4, 0x20 and 0x100. The icons need this as well, since MB_ICONEXCLAMATION is
// 0x30 and contains the bits of two others.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

// ---------------------------------------------------------------------------------------------
// Buttons

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BM_SETDONTCLICK 0x00F8

#define BST_UNCHECKED 0x0000
// The check state is a value from 0 to 2 and is what BM_GETCHECK returns. BM_GETSTATE adds the
// BST_PUSHED and BST_FOCUS bits, so its result must be masked before it is compared with
// BST_CHECKED.
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define BN_PUSHED BN_HILITE
#define BN_UNPUSHED BN_UNHILITE
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// ---------------------------------------------------------------------------------------------
// Edit controls

#define EM_GETSEL 0x00B0
// Start 0 with end -1 selects the whole text; a start of -1 removes the selection.
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SETRECT 0x00B3
#define EM_SETRECTNP 0x00B4
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
// wParam is a character index, not a line number. For the length of line n, first ask EM_LINEINDEX
// for its first character and pass that.
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
// The first WORD of the buffer has to hold its size in characters before the call. The copied line
// gets no terminator, so use the returned count to end it.
#define EM_GETLINE 0x00C4
// Limits what the user can type or paste. Text set with WM_SETTEXT may be longer and isn't cut.
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_FMTLINES 0x00C8
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETTABSTOPS 0x00CB
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_GETLIMITTEXT 0x00D5

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
// EN_UPDATE comes before the changed text is drawn and EN_CHANGE after. A handler that itself
// changes the text can trigger both again and needs a guard against recursion.
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// ---------------------------------------------------------------------------------------------
// Static controls

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// ---------------------------------------------------------------------------------------------
// Combo boxes

#define CB_OKAY 0
// Also the answer of CB_GETCURSEL when nothing is selected, so it has to be ruled out before the
// index is used. CB_SETCURSEL with -1 clears the selection and returns this value although it
// worked.
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
// The result is the index the string ended up at, which in a sorted box need not be the last. Use
// it for CB_SETITEMDATA. CB_INSERTSTRING doesn't sort.
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_DIR 0x0145
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
// Takes no buffer size, so the caller must ask CB_GETLBTEXTLEN first and add one for the
// terminator.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
// Matches the beginning of an item, so "ab" finds "abc"; CB_FINDSTRINGEXACT wants the whole
// string. wParam is the item before the first one searched, and -1 searches from the top.
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
// Selecting from code sends no CBN_SELCHANGE, so whatever depends on the selection must be updated
// by the caller.
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_SETLOCALE 0x0159
#define CB_GETLOCALE 0x015A
#define CB_GETTOPINDEX 0x015B
#define CB_SETTOPINDEX 0x015C
#define CB_GETHORIZONTALEXTENT 0x015D
#define CB_SETHORIZONTALEXTENT 0x015E
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160
#define CB_INITSTORAGE 0x0161

// Comes as the high word of wParam, where -1 reads as 0xFFFF; cast that word to short before
// comparing. The list box code for the same condition is -2.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// ---------------------------------------------------------------------------------------------
// List boxes

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
// For multiple-selection boxes, with lParam -1 meaning all items. LB_SETCURSEL is the counterpart
// for single-selection boxes.
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_DIR 0x018D
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTABSTOPS 0x0192
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETCOLUMNWIDTH 0x0195
#define LB_ADDFILE 0x0196
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETANCHORINDEX 0x019C
#define LB_GETANCHORINDEX 0x019D
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_SETLOCALE 0x01A5
#define LB_GETLOCALE 0x01A6
#define LB_SETCOUNT 0x01A7
#define LB_INITSTORAGE 0x01A8

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---------------------------------------------------------------------------------------------
// Calls

extern "C" {

// Window classes. Class names compare without regard to case; the standard controls ("Button",
// "Edit", "Static", "ComboBox", "ListBox", the common controls) and the dialog class "#32770"
// (WC_DIALOG) are always registered.
ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpWndClass);
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
BOOL WINAPI GetClassInfoW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass);
BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSEXW lpWndClass);
// nMaxCount counts characters including the terminator, and a longer name is cut to fit.
int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

// Windows. A window of a class nobody registered is created as a plain window (DefWindowProcW).
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
HWND WINAPI GetParent(HWND hWnd);
HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent);
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
HWND WINAPI GetTopWindow(HWND hWnd);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow);
BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Used by a subclass procedure to pass a message to the one it replaced, with the WNDPROC that
// SetWindowLongPtrW returned. Calling DefWindowProcW there would skip the control's own behavior.
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
// Returns the previous value, so 0 can mean failure or simply that the old value was 0.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);

// Messages. SendMessageW calls the window procedure at once; PostMessageW queues the message
// until the queue is pumped (by a modal loop between the user's actions, or PeekMessageW).
LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The caller goes on before the message is handled, so lParam must not point to a local variable.
BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Filter bounds of 0 and 0 let all messages through. FALSE means that none was waiting, and lpMsg
// then holds nothing to dispatch.
BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Turns key messages into WM_CHAR messages that are queued separately. A loop calls it before
// DispatchMessageW; leaving it out means that edit controls get keys but no characters.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
BOOL WINAPI WaitMessage(void);
void WINAPI PostQuitMessage(int nExitCode);
// The same string gives the same number, which is how separate components agree on a message. The
// value is known at run time, so it needs an if and not a case label.
UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString);
LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI InSendMessage(void);

// Timers: kept per window; the host fires them (time does not pass by itself in a headless run).
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Text and state.
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int WINAPI GetWindowTextLengthW(HWND hWnd);
// The result is the previous state, nonzero if the window was disabled, and not a sign of success.
// ShowWindow likewise returns whether the window was visible before.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
// Takes the parents into account: a child with WS_VISIBLE in a hidden dialog counts as not
// visible.
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI IsIconic(HWND hWnd);
BOOL WINAPI IsZoomed(HWND hWnd);
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetFocus(void);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND hWnd);
HWND WINAPI GetForegroundWindow(void);
// The thread that made the window (and, when asked, its process).
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
BOOL WINAPI AttachThreadInput(DWORD idAttach, DWORD idAttachTo, BOOL fAttach);
BOOL WINAPI SetForegroundWindow(HWND hWnd);
BOOL WINAPI BringWindowToTop(HWND hWnd);
HWND WINAPI GetCapture(void);
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture(void);

// Geometry. Windows have no frame here: the client area is the whole window rectangle.
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
// In the window's own coordinates, so left and top are 0. With no frame, a window at (100,
// 50)-(400, 250) has the client rectangle (0, 0)-(300, 200), and client point (10, 10) is screen
// point (110, 60).
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A RECT can be passed as two points with cPoints 2. Null for either window means screen
// coordinates.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HANDLE hrgnUpdate, UINT flags);
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
BOOL WINAPI SetCursorPos(int X, int Y);
// A key held down sets the top bit, which makes the SHORT negative; the lowest bit is the toggle
// state of keys like Caps Lock. So test for < 0 and not for nonzero.
SHORT WINAPI GetKeyState(int nVirtKey);
SHORT WINAPI GetAsyncKeyState(int vKey);
BOOL WINAPI MessageBeep(UINT uType);

// Icons loaded from files (LoadImageW with IMAGE_ICON and LR_LOADFROMFILE); null when no file
// is there.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define LR_SHARED 0x8000
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
BOOL WINAPI DestroyIcon(HICON hIcon);
// A macro, unlike the inline functions further down, so in files that include this header it also
// renames methods called LoadImage. Declaration and use must both see it to agree on the name.
#define LoadImage LoadImageW

// Menus: loaded from a module's resources or built item by item; a popup menu is tracked by the
// user (TrackPopupMenu), who picks one of its enabled commands or none.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
// The flags with value 0, such as MF_STRING and MF_ENABLED, are the absence of others and can't be
// tested with &. MF_REMOVE and MF_DEFAULT share 0x1000, and the call decides which is meant.
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_STRING 0x00000000L
#define MF_POPUP 0x00000010L
#define MF_DEFAULT 0x00001000L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_NONOTIFY 0x0080L
// Makes TrackPopupMenu return the chosen command id through its BOOL result, 0 for none. Compare
// it with ids, not with TRUE.
#define TPM_RETURNCMD 0x0100L
HMENU WINAPI CreateMenu(void);
HMENU WINAPI CreatePopupMenu(void);
BOOL WINAPI DestroyMenu(HMENU hMenu);
BOOL WINAPI IsMenu(HMENU hMenu);
HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName);
// The submenu belongs to its parent and goes away with it, so the caller must not destroy it
// separately.
HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
int WINAPI GetMenuItemCount(HMENU hMenu);
// A popup item has no id and gives (UINT)-1, as an invalid position does.
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
// With MF_POPUP, uIDNewItem is the submenu's handle cast to an integer, hence UINT_PTR. The menu
// then owns that submenu.
BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect);
#define LoadMenu LoadMenuW
#define GetMenuString GetMenuStringW
#define AppendMenu AppendMenuW

// GDI objects: bitmaps loaded from files stand for the file they came from (nothing is drawn).
BOOL WINAPI DeleteObject(HANDLE ho);

// Fonts: a font file made known to the system (its TrueType or OpenType header is checked); the
// number of fonts added, 0 when the file is not a font.
int WINAPI AddFontResourceW(LPCWSTR lpszFilename);
BOOL WINAPI RemoveFontResourceW(LPCWSTR lpFileName);
#define AddFontResource AddFontResourceW
#define RemoveFontResource RemoveFontResourceW

// The registry: keys and values kept in one hive file of the client's data root.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
// Here the sign extension is wanted: the LONG cast turns this key into 0xFFFFFFFF80000001 in a
// 64-bit build. A predefined key written without that cast would compare as a different handle.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
// Combined rights: KEY_WRITE, 0x20006, is KEY_SET_VALUE, KEY_CREATE_SUB_KEY and 0x20000. KEY_READ
// has that last bit too, so a nonzero samDesired & KEY_READ doesn't prove that reading was asked
// for; test a single right such as KEY_QUERY_VALUE.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_OPTION_NON_VOLATILE 0
typedef DWORD REGSAM;
// An error code with 0 for success, the reverse of the BOOL calls, so if (RegOpenKeyExW(...))
// enters the branch on failure.
typedef LONG LSTATUS;
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY* phkResult);
LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, void* lpSecurityAttributes, HKEY* phkResult,
                               DWORD* lpdwDisposition);
// cbData is in bytes. For a REG_SZ value that is (length + 1) * sizeof(WCHAR), with the terminator
// counted.
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData);
// lpcbData goes in as the buffer's size in bytes and comes out as the value's size. With a null
// lpData it just reports the size, so callers ask twice when the length is unknown.
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD* lpReserved, DWORD* lpType, BYTE* lpData,
                                DWORD* lpcbData);
LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
LSTATUS WINAPI RegCloseKey(HKEY hKey);
#define RegOpenKeyEx RegOpenKeyExW
#define RegCreateKeyEx RegCreateKeyExW
#define RegSetValueEx RegSetValueExW
#define RegQueryValueEx RegQueryValueExW

// Rectangles.
BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
BOOL WINAPI SetRectEmpty(LPRECT lprc);
BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
// A rectangle is empty if its width or height is zero or negative, not just when all four sides
// are 0.
BOOL WINAPI IsRectEmpty(const RECT* lprc);
// Left and top belong to the rectangle, right and bottom don't: in (0, 0)-(10, 10) the point (9,
// 9) is inside and (10, 10) is outside. Neighboring rectangles thus never share a point.
BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
// Moves both opposite sides, so the width grows by twice dx: (10, 10)-(20, 20) inflated by 1 and 2
// is (9, 8)-(21, 22). Negative values shrink it.
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
// Returns FALSE and sets the target to all zeros when the two don't overlap. UnionRect ignores an
// empty source instead of stretching to it.
BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);

// Hooks (WH_CBT with HCBT_CREATEWND: called for every window before its WM_NCCREATE).
HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);

// Dialogs, made from the dialog templates of a binary's resources. Dialog units are converted
// with fixed base units of 6 x 13 pixels (an 8 point dialog font at 96 dpi): x * 6 / 4, y * 13 / 8.
HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
// For classes with their own window procedure used as dialogs. It calls the dialog procedure
// first, so a dialog procedure that calls it back would recurse without end.
LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);
// TRUE means that the message has been processed, and the loop must then skip TranslateMessage and
// DispatchMessageW or the key would act twice.
BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
// Converts a rectangle in place from dialog units to pixels: 40 x 16 units become 40 * 6 / 4 = 60
// by 16 * 13 / 8 = 26 pixels.
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
LONG WINAPI GetDialogBaseUnits(void);
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hWnd);
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// 0 is both a valid number and the result for text that isn't one; lpTranslated tells them apart.
// With bSigned set, cast the result to int to get negative values back.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Clears the buttons from the first to the last id and checks the one given, so the ids of a group
// should be consecutive with no other button's id in between.
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// Message boxes are answered by the host's user (the UI driver); without one, as by Escape.
int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
int WINAPI MessageBoxExW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD wLanguageId);

}  // extern "C"

// The names without W, as with UNICODE defined. Functions rather than macros: a macro would also
// rename every method of that name (CWnd::SendMessage, a model's FindWindow) in some files only.
inline ATOM RegisterClass(const WNDCLASSW* lpWndClass) { return RegisterClassW(lpWndClass); }
inline ATOM RegisterClassEx(const WNDCLASSEXW* lpWndClass) { return RegisterClassExW(lpWndClass); }
inline BOOL UnregisterClass(LPCWSTR lpClassName, HINSTANCE hInstance) {
    return UnregisterClassW(lpClassName, hInstance);
}
inline BOOL GetClassInfo(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSW lpWndClass) {
    return GetClassInfoW(hInstance, lpClassName, lpWndClass);
}
inline BOOL GetClassInfoEx(HINSTANCE hInstance, LPCWSTR lpClassName, LPWNDCLASSEXW lpWndClass) {
    return GetClassInfoExW(hInstance, lpClassName, lpWndClass);
}
inline int GetClassName(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
    return GetClassNameW(hWnd, lpClassName, nMaxCount);
}
inline HWND CreateWindowEx(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                           int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                           LPVOID lpParam) {
    return CreateWindowExW(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent,
                           hMenu, hInstance, lpParam);
}
// Has no extended style parameter and passes 0 for it. The rest keep their order.
inline HWND CreateWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                          int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    return CreateWindowExW(0, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu,
                           hInstance, lpParam);
}
inline HWND CreateWindow(LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                         int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
    return CreateWindowExW(0, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight, hWndParent, hMenu,
                           hInstance, lpParam);
}
inline HWND FindWindow(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
    return FindWindowW(lpClassName, lpWindowName);
}
inline HWND FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass, LPCWSTR lpszWindow) {
    return FindWindowExW(hWndParent, hWndChildAfter, lpszClass, lpszWindow);
}
// Declared without a calling convention, so a WNDPROC field should be given DefWindowProcW itself;
// this wrapper is for direct calls.
inline LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, Msg, wParam, lParam);
}
inline LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcW(lpPrevWndFunc, hWnd, Msg, wParam, lParam);
}
inline LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex) { return GetWindowLongPtrW(hWnd, nIndex); }
inline LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    return SetWindowLongPtrW(hWnd, nIndex, dwNewLong);
}
inline LONG GetWindowLong(HWND hWnd, int nIndex) { return GetWindowLongW(hWnd, nIndex); }
inline LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    return SetWindowLongW(hWnd, nIndex, dwNewLong);
}
// Inside a class with its own SendMessage method the unqualified name finds the method. Such code
// writes ::SendMessage to reach this function with its explicit window handle.
inline LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(hWnd, Msg, wParam, lParam);
}
inline BOOL PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(hWnd, Msg, wParam, lParam);
}
inline BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    return PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
}
inline LRESULT DispatchMessage(const MSG* lpMsg) { return DispatchMessageW(lpMsg); }
inline UINT RegisterWindowMessage(LPCWSTR lpString) { return RegisterWindowMessageW(lpString); }
inline LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageW(hDlg, nIDDlgItem, Msg, wParam, lParam);
}
inline BOOL SetWindowText(HWND hWnd, LPCWSTR lpString) { return SetWindowTextW(hWnd, lpString); }
inline int GetWindowText(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    return GetWindowTextW(hWnd, lpString, nMaxCount);
}
inline int GetWindowTextLength(HWND hWnd) { return GetWindowTextLengthW(hWnd); }
inline HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
    return SetWindowsHookExW(idHook, lpfn, hmod, dwThreadId);
}
inline HWND CreateDialogParam(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                              DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return CreateDialogParamW(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam);
}
// A dialog without an initial parameter: its WM_INITDIALOG gets an lParam of 0.
inline HWND CreateDialogW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                          DLGPROC lpDialogFunc) {
    return CreateDialogParamW(hInstance, lpTemplateName, hWndParent, lpDialogFunc, 0);
}
inline HWND CreateDialog(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc) {
    return CreateDialogParamW(hInstance, lpTemplateName, hWndParent, lpDialogFunc, 0);
}
inline LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return DefDlgProcW(hDlg, Msg, wParam, lParam);
}
inline BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg) { return IsDialogMessageW(hDlg, lpMsg); }
inline BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    return SetDlgItemTextW(hDlg, nIDDlgItem, lpString);
}
inline UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    return GetDlgItemTextW(hDlg, nIDDlgItem, lpString, cchMax);
}
inline int MessageBox(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    return MessageBoxW(hWnd, lpText, lpCaption, uType);
}
inline int MessageBoxEx(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType, WORD wLanguageId) {
    return MessageBoxExW(hWnd, lpText, lpCaption, uType, wLanguageId);
}

// Scroll bars of a window (the standard ones, SB_HORZ and SB_VERT). A control that scrolls keeps
// its range and position here; GetScrollInfo reads what it set.
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// The four readable parts, 0x17 together. SIF_DISABLENOSCROLL is left out because it is an
// instruction to SetScrollInfo and not a value to read.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
    // Both calls expect sizeof(SCROLLINFO) here and the wanted parts in fMask. Fields whose bit
    // isn't set are neither read nor filled in.
    UINT cbSize;
    UINT fMask;
    int nMin;
    // Inclusive, and with a page size the position stops earlier, at nMax - nPage + 1. A range of
    // 0 to 99 with a page of 10 scrolls to 90 at most, where the last page shows 90 to 99.
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
// Asks the windows it is sent to for the states of their commands (MFC's control bars answer it).
#define WM_IDLEUPDATECMDUI 0x0363
extern "C" {
BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
// Returns the resulting position, which can differ from the requested one because it is clamped to
// the range.
int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
int WINAPI GetScrollPos(HWND hWnd, int nBar);
BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
}  // extern "C"
