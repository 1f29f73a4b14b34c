// The common controls: the progress bar, property sheets and the notification codes they share.
// List view, tree view and toolbar follow in files of their own as they are needed.
#pragma once

#include "windef.h"
#include "winuser.h"

// The names without the W suffix are plain aliases of the wide ones and depend on no UNICODE
// setting, so code that uses either form passes a wide string.
#define WC_BUTTONW L"Button"
#define WC_STATICW L"Static"
#define WC_EDITW L"Edit"
#define WC_COMBOBOXW L"ComboBox"
#define WC_LISTBOXW L"ListBox"
#define WC_BUTTON WC_BUTTONW
#define WC_STATIC WC_STATICW
#define WC_EDIT WC_EDITW
#define WC_COMBOBOX WC_COMBOBOXW
#define WC_LISTBOX WC_LISTBOXW

// Both values have a non-zero top byte, which a colour made by RGB() leaves at 0, so neither can
// be mistaken for a real colour.
#define CLR_NONE 0xFFFFFFFFL
#define CLR_DEFAULT 0xFF000000L

// Notification codes shared by the common controls (NMHDR::code).
#define NM_FIRST (0U - 0U)
// The codes count down from an unsigned zero and wrap: this one is 0xFFFFFFFF and NM_CLICK is
// 0xFFFFFFFE. Compare them as UINT, the type of NMHDR::code; widened from a signed int to 64 bits
// they would no longer match.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)

#define CCM_FIRST 0x2000
// Common messages start at 0x2000, well above the WM_USER numbers that each control class uses in
// its own way, so one number can serve several classes.
#define CCM_SETBKCOLOR (CCM_FIRST + 1)

// Initialisation (nothing to do here; kept for the calls).
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_PROGRESS_CLASS 0x00000020
// Covers the bits of the five classes above (together 0x2F) but not ICC_STANDARD_CLASSES, whose
// bit 0x4000 lies outside 0xFF and has to be added separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

// Edit control cue banners.
#define ECM_FIRST 0x1500
#define EM_SETCUEBANNER (ECM_FIRST + 1)
#define EM_GETCUEBANNER (ECM_FIRST + 2)

// ---------------------------------------------------------------------------------------------
// Progress bar

#define PROGRESS_CLASSW L"msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSW

// Numbers based on WM_USER have a meaning only within one window class: WM_USER + 1 is this
// message to a progress bar and TB_ENABLEBUTTON to a toolbar. Sent to the wrong kind of window, a
// message is taken for another one.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
// Takes the two ends in wParam and lParam, while PBM_SETRANGE packs both into the 16-bit halves of
// lParam. An upper end of 100000 needs this message; packed, it would be cut to 34464.
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
#define PBM_SETBARCOLOR (WM_USER + 9)
#define PBM_SETMARQUEE (WM_USER + 10)
#define PBM_GETSTEP (WM_USER + 13)
#define PBM_GETBKCOLOR (WM_USER + 14)
#define PBM_GETBARCOLOR (WM_USER + 15)
#define PBM_SETSTATE (WM_USER + 16)
#define PBM_GETSTATE (WM_USER + 17)
// The one progress bar message outside the WM_USER numbers; its value is 0x2001.
#define PBM_SETBKCOLOR CCM_SETBKCOLOR

// The states are numbers, not bits: PBST_PAUSED (3) equals PBST_NORMAL | PBST_ERROR, so test them
// with == and not with &.
#define PBST_NORMAL 0x0001
#define PBST_ERROR 0x0002
#define PBST_PAUSED 0x0003

typedef struct {
    // Full ints, so the structure can hold the ends of a range set by PBM_SETRANGE32 without
    // cutting them.
    int iLow;
    int iHigh;
} PBRANGE, *PPBRANGE;

// ---------------------------------------------------------------------------------------------
// Property sheets

struct _PSP;
// The structure behind the handle is only declared here. Callers can pass the pointer around but
// not look inside, and the compiler refuses it where another kind of handle is expected.
typedef struct _PSP* HPROPSHEETPAGE;
// Declared ahead because the two types need each other: the callback type takes a pointer to the
// page structure, and that structure holds a callback of this type.
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

// Most of these bits say which fields of PROPSHEETPAGEW count. A field filled in without its bit
// is ignored, as pszTitle is without PSP_USETITLE or pfnCallback without PSP_USECALLBACK.
#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSP_HIDEHEADER 0x00000800
#define PSP_USEHEADERTITLE 0x00001000
#define PSP_USEHEADERSUBTITLE 0x00002000

typedef struct _PROPSHEETPAGEW {
    // The size of the structure in bytes, to be set by the caller before the page is handed over;
    // it tells the receiver which fields the structure has.
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // PSP_DLGINDIRECT chooses the member: with it pResource points to a dialog template in memory,
    // without it pszTemplate names a resource in hInstance. The compiler can't catch a flag that
    // doesn't fit the member that was filled.
    union {
        LPCWSTR pszTemplate;
        const void* pResource;
    };
    // PSP_USEHICON selects hIcon and PSP_USEICONID selects pszIcon. Both share the same storage,
    // so set one of the two flags at most.
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    // The caller's own value for the page. The dialog procedure gets a pointer to the whole page
    // structure with WM_INITDIALOG and reads this field through it.
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    // Counts the living pages when PSP_USEREFPARENT is set, so the counter must outlive every page
    // that points to it.
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW, PROPSHEETPAGE, *LPPROPSHEETPAGE;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
typedef LPCPROPSHEETPAGEW LPCPROPSHEETPAGE;

// The PSH_ bits have their own numbering, apart from the PSP_ bits of a page: 0x00000008 is
// PSH_PROPSHEETPAGE here and PSP_USETITLE there. Keep the two families in their own dwFlags.
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000
#define PSH_AEROWIZARD 0x00004000
#define PSH_WATERMARK 0x00008000
#define PSH_HEADER 0x00080000
#define PSH_WIZARD_LITE 0x00400000
#define PSH_WIZARD97 0x01000000
#define PSH_NOCONTEXTHELP 0x02000000

typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    // Counts the elements of whichever array the page union below holds, structures or handles.
    UINT nPages;
    // A zero-based index by default; PSH_USEPSTARTPAGE makes it the name of the page instead.
    union {
        UINT nStartPage;
        LPCWSTR pStartPage;
    };
    // With PSH_PROPSHEETPAGE this is an array of page structures, without it an array of handles
    // already created. A wrong flag makes the sheet read one kind of element as the other.
    union {
        LPCPROPSHEETPAGEW ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };
    HANDLE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW, PROPSHEETHEADER, *LPPROPSHEETHEADER;

// Notifications a sheet sends its pages (WM_NOTIFY with a PSHNOTIFY).
#define PSN_FIRST (0U - 200U)
// The codes run downwards, so the last is the smaller number: PSN_FIRST is 0xFFFFFF38 and PSN_LAST
// 0xFFFFFED5. A range test therefore reads code <= PSN_FIRST && code >= PSN_LAST.
#define PSN_LAST (0U - 299U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
// A page checks its input here, since a refusal keeps the user on the page; PSN_APPLY is the point
// to store what passed.
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

// A page's dialog procedure gives these back through the dialog's message result (DWLP_MSGRESULT)
// and itself returns TRUE; a plain return of PSNRET_INVALID would say only that the message was
// handled.
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

typedef struct _PSHNOTIFY {
    // Must stay the first field: WM_NOTIFY delivers an NMHDR pointer, and the receiver casts it to
    // this structure once the code has told it which one it is.
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

// Messages to the sheet.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_SETFINISHTEXTW (WM_USER + 121)
#define PSM_SETTITLE PSM_SETTITLEW
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTW

// Bits to combine: 0x3 offers Back and Next, 0x5 Back and Finish. The new set replaces the old
// one, so a button left out is no longer available.
#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

// Indexes that name one button each, unlike the PSWIZB_ bits: Next is 1 here but 0x2 there.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// PSM_SETWIZBUTTONS is posted, as Windows' macro does.
#define PropSheet_SetWizButtons(hDlg, dwFlags) \
    PostMessageW(hDlg, PSM_SETWIZBUTTONS, 0, (LPARAM)(DWORD)(dwFlags))
// Posted, so the call returns before the button acts, and its result tells whether the message was
// queued, not what the button did.
#define PropSheet_PressButton(hDlg, iButton) PostMessageW(hDlg, PSM_PRESSBUTTON, (WPARAM)(iButton), 0)
// Sent, so the page has changed, or refused to, by the time the call returns. The macro takes the
// page handle before the index, but the message carries the index in wParam and the handle in
// lParam.
#define PropSheet_SetCurSel(hDlg, hpage, index) \
    SendMessageW(hDlg, PSM_SETCURSEL, (WPARAM)(index), (LPARAM)(hpage))
#define PropSheet_GetCurrentPageHwnd(hDlg) ((HWND)SendMessageW(hDlg, PSM_GETCURRENTPAGEHWND, 0, 0))
#define PropSheet_Changed(hDlg, hwnd) SendMessageW(hDlg, PSM_CHANGED, (WPARAM)(hwnd), 0)
#define PropSheet_UnChanged(hDlg, hwnd) SendMessageW(hDlg, PSM_UNCHANGED, (WPARAM)(hwnd), 0)

extern "C" {
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
void WINAPI InitCommonControls(void);
}

// Tree-view control: walking its items in display order, and the positions of an insert or move.
#ifndef TVM_GETNEXTITEM
#define TV_FIRST 0x1100
// The guard lets an earlier definition of this message stand and then skips the whole block. Such
// an earlier header must also supply TV_FIRST and the TVI_ values, because the definitions further
// down build on them.
#define TVM_GETNEXTITEM (TV_FIRST + 10)
// To walk a tree in display order, start at TVGN_ROOT and go to TVGN_CHILD; where there is none
// take TVGN_NEXT, and where that is missing too climb by TVGN_PARENT until an ancestor has a next
// sibling.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_CARET 0x0009
// Small negative numbers that stand in for item handles. Being LONG_PTR they keep their sign at
// pointer width, so the cast to a handle gives the same special value in 32-bit and 64-bit builds.
#define TVI_ROOT (static_cast<LONG_PTR>(-0x10000))
#define TVI_FIRST (static_cast<LONG_PTR>(-0x0FFFF))
#define TVI_LAST (static_cast<LONG_PTR>(-0x0FFFE))
#endif

// Tree-view control ("SysTreeView32"): items, their insertion, notifications and hit tests. An
// item handle is valid while its item exists; a handle of a deleted item or of another tree is
// refused (FALSE or null) by every message that takes one.
#define WC_TREEVIEWW L"SysTreeView32"
#define WC_TREEVIEW WC_TREEVIEWW
typedef struct HTREEITEM___* HTREEITEM;
// The same special values typed as handles, for hParent and hInsertAfter of TVINSERTSTRUCTW, which
// don't accept the bare integers.
#define TVI_ROOT_ITEM (reinterpret_cast<HTREEITEM>(TVI_ROOT))
#define TVI_FIRST_ITEM (reinterpret_cast<HTREEITEM>(TVI_FIRST))
#define TVI_LAST_ITEM (reinterpret_cast<HTREEITEM>(TVI_LAST))
#define TVM_INSERTITEMW (TV_FIRST + 50)
#define TVM_INSERTITEM TVM_INSERTITEMW
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_GETITEMW (TV_FIRST + 62)
#define TVM_SETITEMW (TV_FIRST + 63)
#define TVM_EDITLABELW (TV_FIRST + 65)
#define TVM_GETITEM TVM_GETITEMW
#define TVM_SETITEM TVM_SETITEMW
#define TVM_EDITLABEL TVM_EDITLABELW
#define TVGN_FIRSTVISIBLE 0x0005
// Steps to the next row not hidden under a collapsed parent, which may be a child or an ancestor's
// sibling; TVGN_NEXT stays among siblings.
#define TVGN_NEXTVISIBLE 0x0006
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so a test with & TVE_EXPAND also matches a toggle; compare the
// whole value.
#define TVE_TOGGLE 0x0003
#define TVSIL_NORMAL 0
#define TVSIL_STATE 2
// Says which fields of TVITEMW a message reads or fills. A field without its bit is left alone, so
// a forgotten TVIF_PARAM loses lParam without an error.
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIS_SELECTED 0x0002
#define TVIS_EXPANDED 0x0020
#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002
#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
// Covers icon and label only (0x06). A click on the expand button gives 0x10, and 0x10 & 0x06 is
// 0, so it doesn't count as a hit on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL)
#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGW (TVN_FIRST - 50)
#define TVN_SELCHANGEDW (TVN_FIRST - 51)
#define TVN_ITEMEXPANDEDW (TVN_FIRST - 55)
#define TVN_BEGINLABELEDITW (TVN_FIRST - 59)
#define TVN_ENDLABELEDITW (TVN_FIRST - 60)
// The last notice that names the item, with its lParam in itemOld; an owner that keeps allocated
// data there frees it now.
#define TVN_DELETEITEMW (TVN_FIRST - 58)
#define TVN_SELCHANGED TVN_SELCHANGEDW
#define TVN_SELCHANGING TVN_SELCHANGINGW
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITW
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITW
#define TVN_DELETEITEM TVN_DELETEITEMW

typedef struct tagTVITEMW {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    // Limits which bits of state are meant: to change TVIS_EXPANDED alone, set 0x0020 here, and
    // the other state bits keep their values.
    UINT stateMask;
    // For a set or insert this is the text to take; for a get it is the caller's buffer, and
    // cchTextMax gives its room in characters, including the closing null.
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    // Tells whether the item shows an expand button, not how many children it has; it can be 1
    // before a child has been inserted.
    int cChildren;
    LPARAM lParam;
} TVITEMW, *LPTVITEMW, TVITEM, *LPTVITEM;

typedef struct tagTVINSERTSTRUCTW {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMW item;
} TVINSERTSTRUCTW, *LPTVINSERTSTRUCTW, TVINSERTSTRUCT, *LPTVINSERTSTRUCT;

typedef struct tagNMTREEVIEWW {
    NMHDR hdr;
    // Its meaning depends on the notification: a TVC_ cause for a selection change, a TVE_ action
    // for an expansion.
    UINT action;
    TVITEMW itemOld;
    TVITEMW itemNew;
    POINT ptDrag;
} NMTREEVIEWW, *LPNMTREEVIEWW, NMTREEVIEW, *LPNMTREEVIEW;

// TVN_ENDLABELEDIT: item.pszText is null when the user cancelled the edit.
typedef struct tagTVDISPINFOW {
    NMHDR hdr;
    TVITEMW item;
} NMTVDISPINFOW, *LPNMTVDISPINFOW, NMTVDISPINFO, *LPNMTVDISPINFO, TV_DISPINFO;

typedef struct tagTVHITTESTINFO {
    // The caller fills in the point, in client coordinates; the control answers in flags and
    // hItem, with hItem null where no item lies.
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;


// ---------------------------------------------------------------------------------------------
// List view

#define WC_LISTVIEWW L"SysListView32"
#define WC_LISTVIEW WC_LISTVIEWW

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a two-bit number, not a set of flags: LVS_LIST (3) contains the bits of LVS_REPORT
// and LVS_SMALLICON. Mask the style with this value and compare the result with ==.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_NOSORTHEADER 0x8000

#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_FULLROWSELECT 0x00000020

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SORTITEMS (LVM_FIRST + 48)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_FINDITEMW (LVM_FIRST + 83)
#define LVM_GETCOLUMNW (LVM_FIRST + 95)
#define LVM_SETCOLUMNW (LVM_FIRST + 96)
#define LVM_INSERTCOLUMNW (LVM_FIRST + 97)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)
#define LVM_GETITEM LVM_GETITEMW
#define LVM_SETITEM LVM_SETITEMW
#define LVM_INSERTITEM LVM_INSERTITEMW
#define LVM_FINDITEM LVM_FINDITEMW
#define LVM_GETCOLUMN LVM_GETCOLUMNW
#define LVM_SETCOLUMN LVM_SETCOLUMNW
#define LVM_INSERTCOLUMN LVM_INSERTCOLUMNW
#define LVM_GETITEMTEXT LVM_GETITEMTEXTW
#define LVM_SETITEMTEXT LVM_SETITEMTEXTW

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008

#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008
#define LVIS_STATEIMAGEMASK 0xF000
// Shifts a one-based state image index into the bits of LVIS_STATEIMAGEMASK. With
// LVS_EX_CHECKBOXES an unchecked item has image 1 (0x1000) and a checked one image 2 (0x2000).
// Index 0 means no image, and 15 is the highest that fits.
#define INDEXTOSTATEIMAGEMASK(i) ((i) << 12)

#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002

#define LVFI_PARAM 0x0001
#define LVFI_STRING 0x0002
#define LVFI_PARTIAL 0x0008
#define LVFI_WRAP 0x0020

#define LVSCW_AUTOSIZE -1
#define LVSCW_AUTOSIZE_USEHEADER -2

typedef struct tagLVITEMW {
    UINT mask;
    int iItem;
    // 0 stands for the item itself, the first column; further columns count from 1.
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMW, *LPLVITEMW, LVITEM, *LPLVITEM;

typedef struct tagLVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
} LVCOLUMNW, *LPLVCOLUMNW, LVCOLUMN, *LPLVCOLUMN;

typedef struct tagLVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
} LVFINDINFOW, *LPFINDINFOW, LVFINDINFO;

// The first two arguments are the lParam values of the items for LVM_SORTITEMS, not their indexes,
// so items need a telling lParam before a sort; the third is the caller's value passed through.
typedef int(CALLBACK* PFNLVCOMPARE)(LPARAM, LPARAM, LPARAM);

#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)

typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    // Compare with uOldState to find what changed: an item has just been selected when
    // LVIS_SELECTED is set here and clear there, as with new 0x3 and old 0x0.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW;

// LVM_HITTEST: where a point (client coordinates) lies.
#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Shares 0x0008 with LVHT_ONITEMSTATEICON, so a point above the list also passes a test against
// LVHT_ONITEM (0x0E). iItem, which is -1 off the items, tells the two apart.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

typedef struct tagLVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
    int iGroup;
} LVHITTESTINFO, *LPLVHITTESTINFO;

typedef struct tagNMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    // The fields before this one match NMLISTVIEW in order and type, so code that reads only those
    // can treat both structures alike.
    UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

#define ListView_GetItemCount(hwnd) (int)SendMessageW((hwnd), LVM_GETITEMCOUNT, 0, 0)
#define ListView_DeleteAllItems(hwnd) (BOOL)SendMessageW((hwnd), LVM_DELETEALLITEMS, 0, 0)
// The search begins after item i, so -1 starts at the top and each result is passed back in to go
// on until -1 comes back. The int cast keeps the sign of -1 when it widens to WPARAM.
#define ListView_GetNextItem(hwnd, i, flags) \
    (int)SendMessageW((hwnd), LVM_GETNEXTITEM, (WPARAM)(int)(i), MAKELPARAM((flags), 0))
// The zero in wParam means no mask, so ex replaces the whole set: passing LVS_EX_GRIDLINES alone
// turns LVS_EX_FULLROWSELECT off. To add a style, get the present ones and combine them first.
#define ListView_SetExtendedListViewStyle(hwnd, ex) \
    (DWORD)SendMessageW((hwnd), LVM_SETEXTENDEDLISTVIEWSTYLE, 0, (LPARAM)(ex))

// The list view's images and scrolling.
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

// Image lists. Nothing is drawn here: a list keeps the size and the number of its images.
#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// The depth values equal their bits per pixel (0x18 is 24, 0x20 is 32); one of them is combined
// with ILC_MASK.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020
extern "C" {
HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// A bitmap resource (uType IMAGE_BITMAP) cut into images cx pixels wide; null when the instance
// has no such bitmap.
HIMAGELIST WINAPI ImageList_LoadImageW(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask,
                                       UINT uType, UINT uFlags);
// Adds an icon (i -1) or replaces image i; the index of the image, -1 on failure.
int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
// The images after i move down by one, so stored indexes above i have to be adjusted; when
// removing several, go from the highest index down.
BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
// Adds a bitmap (its mask from a colour, or a mask bitmap); the index of the image, -1 on failure.
int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
}  // extern "C"
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon((himl), -1, (hicon))

// Tooltips: the text a tool asks its owner for (TTN_NEEDTEXTW through WM_NOTIFY); idFrom is the
// tool's id (a toolbar button's command), or its window with TTF_IDISHWND.
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_NEEDTEXTW
#define TTF_IDISHWND 0x0001
typedef struct tagNMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    // Room for 79 characters and the closing null. Longer text goes through lpszText, and its
    // buffer must stay valid after the handler returns.
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
} NMTTDISPINFOW, *LPNMTTDISPINFOW, NMTTDISPINFO, TOOLTIPTEXTW, TOOLTIPTEXT;

// Toolbars ("ToolbarWindow32"): buttons by command id, each with its image and state. A click on
// an enabled button sends WM_COMMAND (BN_CLICKED) with its id to the parent.
#define TOOLBARCLASSNAMEW L"ToolbarWindow32"
// This and TBSTYLE_SEP describe one button and go into TBBUTTON::fsStyle. The styles from 0x0100
// up belong to the toolbar window; they wouldn't fit into that BYTE.
#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_WRAPABLE 0x0200
#define TBSTYLE_FLAT 0x0800
#define TBSTYLE_LIST 0x1000
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
// Has to be set for a button to react: a state of 0 is a disabled button, and a checked one that
// works is 0x05. TB_SETSTATE replaces the whole state, so include this bit there.
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
// Turns a command id into a position. TB_GETBUTTON, TB_DELETEBUTTON and TB_GETITEMRECT go by
// position, while TB_ENABLEBUTTON, TB_CHECKBUTTON and the state messages go by command id.
#define TB_COMMANDTOINDEX (WM_USER + 25)
// Sent before buttons are added, so that the toolbar knows how large each element of the TBBUTTON
// array is.
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_ADDBUTTONSW (WM_USER + 68)
#define TB_ADDBUTTONS TB_ADDBUTTONSW
typedef struct _TBBUTTON {
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    // Fills the first part up to 16 bytes (4 + 4 + 1 + 1 + 6), which puts dwData on an 8-byte
    // boundary.
    BYTE bReserved[6];
    DWORD_PTR dwData;
    // Pointer-sized because it holds either the index of a string in the toolbar or a pointer to
    // the text.
    INT_PTR iString;
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;
