// The entries of message maps. Handlers are ordinary member functions; each macro checks the
// handler's signature at compile time (static_cast to the signature the dispatcher calls) and
// records it in the entry (nSig), as MFC's do.
#pragma once

// Builds the rows of a message map: each ON_ macro expands to one brace-enclosed entry holding a
// message, a notification code, an id range, a signature tag and a handler pointer. KrToPmsg turns
// every handler into one common pointer type, so the tag is the record of its real parameters and
// result, and tag and cast type must be changed together. The tags are UINT_PTR wide because the
// same field holds the address of a variable in entries for registered messages. No macro here
// uses the tag 0, which leaves it free to mark an end.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    AfxSig_vv,         // void ()
    AfxSig_vw,         // void (UINT): command and control ranges
    AfxSig_bw,         // BOOL (UINT): ON_COMMAND_EX
    AfxSig_bv,         // BOOL (): ON_CONTROL_REFLECT_EX
    AfxSig_cmdui,      // void (CCmdUI*)
    AfxSig_vNMHDRpl,   // void (NMHDR*, LRESULT*)
    AfxSig_bNMHDRpl,   // BOOL (NMHDR*, LRESULT*): ON_NOTIFY_REFLECT_EX
    AfxSig_vwNMHDRpl,  // void (UINT, NMHDR*, LRESULT*): ON_NOTIFY_RANGE
    AfxSig_bwNMHDRpl,  // BOOL (UINT, NMHDR*, LRESULT*): ON_NOTIFY_EX
    AfxSig_lwl,        // LRESULT (WPARAM, LPARAM): ON_MESSAGE
    AfxSig_is,         // int (LPCREATESTRUCT)
    AfxSig_vwii,       // void (UINT, int, int)
    AfxSig_vii,        // void (int, int)
    AfxSig_vW,         // void (CWnd*)
    AfxSig_vbw,        // void (BOOL, UINT)
    AfxSig_vb,         // void (BOOL)
    AfxSig_vt,         // void (UINT_PTR)
    AfxSig_vwwS,       // void (UINT, UINT, CScrollBar*)
    AfxSig_vWp,        // void (CWnd*, CPoint)
    AfxSig_vwp,        // void (UINT, CPoint)
    AfxSig_vwww,       // void (UINT, UINT, UINT)
    AfxSig_vwl,        // void (UINT, LPARAM)
    AfxSig_bwsp,       // BOOL (UINT, short, CPoint)
    AfxSig_vMMI,       // void (MINMAXINFO*)
    AfxSig_vHDROP,     // void (HDROP)
};

// The order of the braces is the order of the entry's fields: message, code, first id, last id,
// signature, handler. The static_cast also picks the right overload and converts a derived class's
// member pointer to the base class named in type, so a class outside that base does not compile.
// The trailing comma lets entries follow each other without separators.
#define KR_MSG_ENTRY(msg, code, id, lastId, sig, type, fn) \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId), sig, KrToPmsg(static_cast<type>(fn))},
// Code and ids are 0 because a plain window message has neither. The handler's name is fixed by
// the macro and looked up through ThisClass, which must therefore be defined where the map is
// written. Naming it through the derived class also gives access to handlers that are protected in
// the base.
#define KR_WM_ENTRY(msg, sig, type, fn) KR_MSG_ENTRY(msg, 0, 0, 0, sig, type, &ThisClass::fn)

// Commands (menus, accelerators, buttons: a button's BN_CLICKED is its command).
#define ON_COMMAND(id, memberFxn) \
    KR_MSG_ENTRY(WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)id, AfxSig_vv, void (CCmdTarget::*)(), memberFxn)
// Both ends belong to the range, as the single-id macros store the same id twice. The handler
// receives the id, since otherwise it could not tell which command of the range was chosen.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                         \
    KR_MSG_ENTRY(WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)idLast, AfxSig_vw, void (CCmdTarget::*)(UINT), \
                 memberFxn)
// In MFC the BOOL result says whether the command is finished: a handler that returns FALSE lets
// the search for another handler go on. The id is passed even for a single command, so one
// function can serve several entries.
#define ON_COMMAND_EX(id, memberFxn) \
    KR_MSG_ENTRY(WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)id, AfxSig_bw, BOOL (CCmdTarget::*)(UINT), memberFxn)
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                      \
    KR_MSG_ENTRY(WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)idLast, AfxSig_bw, BOOL (CCmdTarget::*)(UINT), \
                 memberFxn)
// Shares WM_COMMAND with ON_COMMAND and differs in its code, so one id can have both an action
// entry and an update entry in the same map.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                          \
    KR_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)id, (WORD)id, AfxSig_cmdui, \
                 void (CCmdTarget::*)(CCmdUI*), memberFxn)
// Uses the same signature as the single-id form: the CCmdUI object itself tells the handler which
// item is being updated.
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                \
    KR_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, (WORD)id, (WORD)idLast, AfxSig_cmdui, \
                 void (CCmdTarget::*)(CCmdUI*), memberFxn)

// Control notifications (WM_COMMAND with a code).
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                         \
    KR_MSG_ENTRY(WM_COMMAND, (WORD)wNotifyCode, (WORD)id, (WORD)id, AfxSig_vv, void (CCmdTarget::*)(), \
                 memberFxn)
// The code must match exactly while the id may vary, so a row of similar controls can share one
// handler that gets the control's id.
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                       \
    KR_MSG_ENTRY(WM_COMMAND, (WORD)wNotifyCode, (WORD)id, (WORD)idLast, AfxSig_vw, \
                 void (CCmdTarget::*)(UINT), memberFxn)
// For a control that handles its own notifications. Adding WM_REFLECT_BASE keeps the entry apart
// from WM_COMMAND messages that the control receives from its own children, and the ids are 0
// because the sender is the control itself.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                        \
    KR_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, (WORD)wNotifyCode, 0, 0, AfxSig_vv, void(CCmdTarget::*)(), \
                 memberFxn)
// In MFC, returning FALSE here lets the parent window handle the notification as well, whereas the
// plain reflect macro ends it at the control.
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                                     \
    KR_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, (WORD)wNotifyCode, 0, 0, AfxSig_bv, BOOL(CCmdTarget::*)(), \
                 memberFxn)

// BN_CLICKED is 0, like CN_COMMAND, so this yields the same entry as ON_COMMAND for that id. A map
// needs one of the two, not both.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
// Codes are unique within one kind of control and not across kinds: CBN_SELCHANGE and
// LBN_SELCHANGE are both 1. The id in the entry is what separates a combo box from a list box.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
// CBN_ERRSPACE is -1, which the WORD cast in ON_CONTROL stores as 65535, the form in which the
// code arrives in the high word of wParam.
#define ON_CBN_ERRSPACE(id, memberFxn) ON_CONTROL(CBN_ERRSPACE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_ERRSPACE(id, memberFxn) ON_CONTROL(LBN_ERRSPACE, id, memberFxn)
// STN_CLICKED is 0 too, so a click on a static control is indistinguishable from a command with
// the same id.
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// Notifications (WM_NOTIFY).
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                              \
    KR_MSG_ENTRY(WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)id, (WORD)id, AfxSig_vNMHDRpl, \
                 void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)
// WM_NOTIFY codes are negative numbers cut to 16 bits: NM_CLICK is -2 and is stored as 65534. A
// comparison with NMHDR's 32-bit code has to cut that one in the same way.
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                     \
    KR_MSG_ENTRY(WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)id, (WORD)idLast, AfxSig_vwNMHDRpl, \
                 void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)
// Takes the id as well as the BOOL result, so its signature equals that of the range form and both
// share one tag.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                            \
    KR_MSG_ENTRY(WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)id, (WORD)id, AfxSig_bwNMHDRpl, \
                 BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                  \
    KR_MSG_ENTRY(WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)id, (WORD)idLast, AfxSig_bwNMHDRpl, \
                 BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)
// The result for the control goes through the LRESULT pointer, because the handler itself returns
// nothing.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                              \
    KR_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(wNotifyCode), 0, 0, AfxSig_vNMHDRpl, \
                 void(CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                           \
    KR_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, (WORD)(int)(wNotifyCode), 0, 0, AfxSig_bNMHDRpl, \
                 BOOL(CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)

// Any message, by number or registered (RegisterWindowMessage: the entry keeps the variable).
#define ON_MESSAGE(message, memberFxn) \
    KR_MSG_ENTRY(message, 0, 0, 0, AfxSig_lwl, LRESULT (CWnd::*)(WPARAM, LPARAM), memberFxn)
// The number of a registered message is known at run time, so the entry stores 0xC000 as a marker
// and the variable's address in the signature field. The value can then be read when a message
// arrives, even if the map was built before the registration. The variable must be a UINT, because
// the C-style cast would accept other types, and must live as long as the map.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {0xC000,                                               \
     0,                                                    \
     0,                                                    \
     0,                                                    \
     (UINT_PTR)(const UINT*)(&nMessageVariable),           \
     KrToPmsg(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(memberFxn))},

// Window messages with their usual handlers.
#define ON_WM_CREATE() KR_WM_ENTRY(WM_CREATE, AfxSig_is, int (CWnd::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_DESTROY() KR_WM_ENTRY(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() KR_WM_ENTRY(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_CLOSE() KR_WM_ENTRY(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() KR_WM_ENTRY(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_SIZE() KR_WM_ENTRY(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() KR_WM_ENTRY(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
// The timer id is pointer-sized. A handler declared with a UINT parameter fails the cast where the
// two types differ, as on 64-bit platforms.
#define ON_WM_TIMER() KR_WM_ENTRY(WM_TIMER, AfxSig_vt, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_SHOWWINDOW() KR_WM_ENTRY(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ENABLE() KR_WM_ENTRY(WM_ENABLE, AfxSig_vb, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_SETFOCUS() KR_WM_ENTRY(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() KR_WM_ENTRY(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_VSCROLL() \
    KR_WM_ENTRY(WM_VSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_HSCROLL() \
    KR_WM_ENTRY(WM_HSCROLL, AfxSig_vwwS, void (CWnd::*)(UINT, UINT, CScrollBar*), OnHScroll)
// In Win32 the point is in screen coordinates and is (-1, -1) when the menu was asked for by
// keyboard.
#define ON_WM_CONTEXTMENU() \
    KR_WM_ENTRY(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_LBUTTONDOWN() \
    KR_WM_ENTRY(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() KR_WM_ENTRY(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() \
    KR_WM_ENTRY(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() \
    KR_WM_ENTRY(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP() KR_WM_ENTRY(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() \
    KR_WM_ENTRY(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MOUSEMOVE() KR_WM_ENTRY(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
// The wheel distance is a signed short, as turning the wheel towards the user gives negative
// values such as -120.
#define ON_WM_MOUSEWHEEL() \
    KR_WM_ENTRY(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_KEYDOWN() KR_WM_ENTRY(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP() KR_WM_ENTRY(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() KR_WM_ENTRY(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
// In Win32 the low four bits of the command are used by the system, so a handler compares nID &
// 0xFFF0 with the SC_ values.
#define ON_WM_SYSCOMMAND() KR_WM_ENTRY(WM_SYSCOMMAND, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
// The handler answers by changing the structure in place, hence the void result.
#define ON_WM_GETMINMAXINFO() \
    KR_WM_ENTRY(WM_GETMINMAXINFO, AfxSig_vMMI, void (CWnd::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_DROPFILES() KR_WM_ENTRY(WM_DROPFILES, AfxSig_vHDROP, void (CWnd::*)(HDROP), OnDropFiles)
