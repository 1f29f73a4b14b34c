// ExcelAutomation: wrappers of the spreadsheet application's automation objects (Microsoft Excel or
// WPS), in the style of MFC's dispatch drivers.
//
// - Every getter returns a new wrapper that the caller owns and deletes.
// - Each wrapper holds one reference on the automation object it wraps (m_lpDispatch). GetDispatch
//   hands that object out without adding a reference; two wrappers of one sheet give the same pointer.
// - An omitted argument is a VARIANT of type VT_ERROR holding DISP_E_PARAMNOTFOUND.
// - A call that the application refuses (a sheet name it does not accept, a workbook it cannot open
//   or save, an object that no longer exists) throws a COleDispatchException* made with new: the
//   catcher reads m_scError and m_strDescription (or calls ReportError) and then Delete()s it.
#pragma once

#include <afx.h>
#include <oleauto.h>

// MFC's exception for a failed automation call (afxdisp.h on Windows).
class KR_EXPORT COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;

    WORD m_wCode;     // 0 when m_scError carries the error
    SCODE m_scError;  // the HRESULT of the failure
    DWORD m_dwHelpContext;
    CString m_strDescription;  // what went wrong, for the user
    CString m_strSource;       // the application that failed ("Microsoft Excel")
    CString m_strHelpFile;
};

[[noreturn]] KR_EXPORT void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription,
                                                                UINT nHelpID = 0);

class KrExcelWorkbooks;
class KrExcelWorkbook;
class KrExcelWorksheets;
class KrExcelWorksheet;
class KrExcelRange;

// What every wrapper is: the automation object it drives.
class KR_EXPORT KrExcelDispatchDriver {
public:
    virtual ~KrExcelDispatchDriver();
    // The wrapped automation object; no reference is added. Null when there is none.
    virtual LPDISPATCH GetDispatch() const;

    KrExcelDispatchDriver(const KrExcelDispatchDriver&) = delete;
    KrExcelDispatchDriver& operator=(const KrExcelDispatchDriver&) = delete;

    LPDISPATCH m_lpDispatch;  // holds one reference

protected:
    KrExcelDispatchDriver();
    // Takes over one reference on pDispatch.
    explicit KrExcelDispatchDriver(LPDISPATCH pDispatch);
};

// The spreadsheet application. Kind 0 starts Microsoft Excel, 1 WPS; with a folder, kind 2 starts
// whichever of the two is installed. The destructor releases the application; without Quit its
// open workbooks are closed without saving.
class KR_EXPORT KrExcelApplication : public KrExcelDispatchDriver {
public:
    explicit KrExcelApplication(int nAppType);
    KrExcelApplication(LPCTSTR lpszFolder, int nAppType);
    ~KrExcelApplication() override;

    // Whether an application was started (FALSE: no spreadsheet program is available).
    BOOL IsRunning() const;

    void SetVisible(BOOL bVisible);
    void SetDisplayAlerts(BOOL bDisplayAlerts);
    KrExcelWorkbooks* GetWorkbooks();
    // Closes every open workbook without saving and ends the application; the wrappers that are
    // left throw when they are used.
    void Quit();
};

class KR_EXPORT KrExcelWorkbooks : public KrExcelDispatchDriver {
public:
    explicit KrExcelWorkbooks(LPDISPATCH pDispatch);

    LONG GetCount();
    // Opens the workbook at a Windows path. ReadOnly (VT_BOOL true) opens it so that Save refuses;
    // the other arguments are accepted and not used.
    KrExcelWorkbook* OpenFile(LPCTSTR lpszFileName, const VARIANT& UpdateLinks, const VARIANT& ReadOnly,
                              const VARIANT& Format, const VARIANT& Password, const VARIANT& WriteResPassword,
                              const VARIANT& IgnoreReadOnlyRecommended, const VARIANT& Origin,
                              const VARIANT& Delimiter, const VARIANT& Editable, const VARIANT& Notify,
                              const VARIANT& Converter, const VARIANT& AddToMru, const VARIANT& Local);
};

class KR_EXPORT KrExcelWorkbook : public KrExcelDispatchDriver {
public:
    explicit KrExcelWorkbook(LPDISPATCH pDispatch);

    KrExcelWorksheets* GetWorksheets();
    CString GetName();
    CString GetFullName();
    void Save();
    // SaveChanges VT_BOOL true saves first (to Filename when given as text), false or omitted
    // discards the changes. RouteWorkbook is not used.
    void Close(const VARIANT& SaveChanges, const VARIANT& Filename, const VARIANT& RouteWorkbook);
};

class KR_EXPORT KrExcelWorksheets : public KrExcelDispatchDriver {
public:
    explicit KrExcelWorksheets(LPDISPATCH pDispatch);

    LONG GetCount();
    // Index: a position from 1 (any integer VARIANT) or a sheet name (VT_BSTR, letter case ignored).
    KrExcelWorksheet* GetItem(const VARIANT& Index);
};

class KR_EXPORT KrExcelWorksheet : public KrExcelDispatchDriver {
public:
    explicit KrExcelWorksheet(LPDISPATCH pDispatch);

    CString GetName();
    // Refused names (empty, longer than 31 characters, one of : \ / ? * [ ], a leading or trailing
    // apostrophe, or the name of another sheet in any letter case) throw.
    void SetName(LPCTSTR lpszNewValue);
    LONG GetIndex();
    // Before or After: a sheet's automation object as VT_DISPATCH; the other one omitted. The copy
    // is named as the application names copies ("BOM (2)").
    void Copy(const VARIANT& Before, const VARIANT& After);
    void Delete();
    // Cell1: an address text ("B2", "$B$2", "A5:H30"); Cell2: omitted or a second address, the range
    // then spans both.
    KrExcelRange* GetRange(const VARIANT& Cell1, const VARIANT& Cell2);
    // The sheet's Hyperlinks collection, with a reference for the caller; its method "Add"
    // (Anchor, Address, [SubAddress], [ScreenTip], [TextToDisplay]) is called by name.
    LPDISPATCH GetHyperlinks();
};

class KR_EXPORT KrExcelRange : public KrExcelDispatchDriver {
public:
    explicit KrExcelRange(LPDISPATCH pDispatch);

    // Writes newValue into the cell at RowIndex and ColumnIndex (from 1, counted from the range's
    // top left cell; the column may also be given as letters) with its type: text, integers and
    // reals, dates, booleans; VT_EMPTY clears the value. The cell keeps its format.
    void SetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex, const VARIANT& newValue);
    // The value of the range's top left cell (dates as VT_DATE where the cell shows a date); the
    // caller clears it.
    VARIANT GetValue();
    void SetValue(const VARIANT& newValue);
};
