// The control kit's grid: a window of rows and columns whose cells are objects (plain text cells,
// check cells, and cells with a list of options). The grid owns its rows and a row owns its cells.
#pragma once

#include <comdef.h>

#include <vector>

#include <afxwin.h>

#ifndef BCGCBPRODLLEXPORT
#define BCGCBPRODLLEXPORT KR_EXPORT
#endif

class CBCGPGridCtrl;
class CBCGPGridRow;

// The window class of the grid.
#define BCGPGRIDCTRL_CLASS L"BCGPGridCtrl"

// Sent to the grid's parent (WM_NOTIFY-free form, as the kit does) when the user changed a cell:
// wParam is the grid's control id, lParam the changed cell (CBCGPGridItem*).
#define BCGM_GRID_ITEM_CHANGED (WM_USER + 0x1C0)

class BCGCBPRODLLEXPORT CBCGPGridItem : public CObject {
    DECLARE_DYNCREATE(CBCGPGridItem)
public:
    CBCGPGridItem();
    explicit CBCGPGridItem(const _variant_t& varValue, DWORD_PTR dwData = 0);
    virtual ~CBCGPGridItem();

    virtual void SetValue(const _variant_t& varValue, BOOL bRedraw = TRUE);
    const _variant_t& GetValue() const { return m_varValue; }

    // The text the cell shows.
    virtual CString FormatItem();

    void Enable(BOOL bEnable = TRUE) { m_bEnabled = bEnable; }
    BOOL IsEnabled() const { return m_bEnabled; }
    void AllowEdit(BOOL bAllow = TRUE) { m_bAllowEdit = bAllow; }
    BOOL IsAllowEdit() const { return m_bAllowEdit; }

    // Options the user can pick from; an equal text is added once when bInsertUnique is TRUE.
    BOOL AddOption(LPCTSTR lpszOption, BOOL bInsertUnique = TRUE, DWORD_PTR dwData = 0);
    void RemoveAllOptions();
    int GetOptionCount() const { return static_cast<int>(m_options.size()); }
    LPCTSTR GetOption(int nIndex) const;
    DWORD_PTR GetOptionData(int nIndex) const;

    void SetData(DWORD_PTR dwData) { m_dwData = dwData; }
    DWORD_PTR GetData() const { return m_dwData; }

    CBCGPGridRow* GetParentRow() const { return m_pRow; }
    CBCGPGridCtrl* GetOwnerList() const;
    int GetColumnId() const { return m_nColumn; }

    // What the user does to the cell: a click on its value (a check cell toggles), and the choice
    // of one of its options. Both tell the grid's parent when the value changed.
    virtual BOOL OnClickValue(UINT uiMsg, CPoint point);
    virtual BOOL OnSelectOption(int nIndex);
    // Typing a text into an editable cell.
    virtual BOOL OnEditText(LPCTSTR lpszText);

protected:
    friend class CBCGPGridRow;
    friend class CBCGPGridCtrl;
    // Tells the grid (OnItemChanged) and then the grid's parent (BCGM_GRID_ITEM_CHANGED) that the
    // user changed the cell. The parent may delete the cell while it hears of it.
    void NotifyChanged();
    // The user's new value: taken (converted to the cell's type when it has one) and notified when
    // it differs. FALSE when the cell does not take it (disabled, read-only, not convertible).
    BOOL ApplyUserValue(const _variant_t& varValue);

    _variant_t m_varValue;
    DWORD_PTR m_dwData = 0;
    BOOL m_bEnabled = TRUE;
    BOOL m_bAllowEdit = TRUE;
    struct Option {
        CString text;
        DWORD_PTR data = 0;
    };
    std::vector<Option> m_options;
    CBCGPGridRow* m_pRow = nullptr;
    int m_nColumn = -1;
};

// A check cell: its value is a VT_BOOL.
class BCGCBPRODLLEXPORT CBCGPGridCheckItem : public CBCGPGridItem {
    DECLARE_DYNCREATE(CBCGPGridCheckItem)
public:
    CBCGPGridCheckItem();
    explicit CBCGPGridCheckItem(bool bValue, DWORD_PTR dwData = 0);

    // The value stays a VT_BOOL: other values are converted, or refused when they cannot be.
    void SetValue(const _variant_t& varValue, BOOL bRedraw = TRUE) override;
    // A check box shows no text.
    CString FormatItem() override;
    BOOL OnClickValue(UINT uiMsg, CPoint point) override;
    BOOL OnSelectOption(int nIndex) override;
    BOOL OnEditText(LPCTSTR lpszText) override;
};

class BCGCBPRODLLEXPORT CBCGPGridRow : public CObject {
    DECLARE_DYNAMIC(CBCGPGridRow)
public:
    explicit CBCGPGridRow(int nColumnsNum = 0, DWORD_PTR dwData = 0, int nHeight = -1);
    virtual ~CBCGPGridRow();

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CBCGPGridItem* GetItem(int nColumn) const;
    // The row owns pItem from now on; the cell it replaces is deleted. When nColumn is no cell of the
    // row, pItem is deleted and FALSE returned; a cell of another row is refused (and left there).
    BOOL ReplaceItem(int nColumn, CBCGPGridItem* pItem, BOOL bRedraw = FALSE, BOOL bRepos = FALSE);

    void SetData(DWORD_PTR dwData) { m_dwData = dwData; }
    DWORD_PTR GetData() const { return m_dwData; }

    CBCGPGridCtrl* GetOwnerList() const { return m_pWndList; }
    int GetRowId() const { return m_nIdRow; }

protected:
    friend class CBCGPGridCtrl;
    friend class CBCGPGridItem;
    std::vector<CBCGPGridItem*> m_items;
    DWORD_PTR m_dwData = 0;
    CBCGPGridCtrl* m_pWndList = nullptr;
    int m_nIdRow = -1;
};

class BCGCBPRODLLEXPORT CBCGPGridCtrl : public CWnd {
    DECLARE_DYNAMIC(CBCGPGridCtrl)
public:
    CBCGPGridCtrl();
    ~CBCGPGridCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void EnableHeader(BOOL bEnable = TRUE, DWORD dwFlags = 0);
    BOOL IsHeaderEnabled() const { return m_bHeader; }

    // nPos out of range appends; rows already there get a plain cell in the new column.
    int InsertColumn(int nPos, LPCTSTR lpszColumn, int nWidth, int iImage = -1,
                     BOOL bHideNameWithImage = TRUE);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    CString GetColumnName(int nColumn) const;
    int GetColumnWidth(int nColumn) const;
    BOOL DeleteAllColumns();

    // A new row with nColumns plain cells, not yet in the grid.
    virtual CBCGPGridRow* CreateRow(int nColumns);
    // The grid owns pRow from now on; returns its index, or -1 (no row, or a row of another grid or
    // already in this one). A row with fewer cells than columns gets plain cells at its end.
    int AddRow(CBCGPGridRow* pRow, BOOL bRecalcLayout = TRUE);
    int GetRowCount(BOOL bIncludeAutoGroups = FALSE) const;
    CBCGPGridRow* GetRow(int nPos) const;
    BOOL RemoveRow(int nPos, BOOL bRedraw = TRUE);
    void RemoveAll();

    void SetCurSel(CBCGPGridRow* pRow) { m_pSelRow = pRow; }
    CBCGPGridRow* GetCurSel() const { return m_pSelRow; }

    void AdjustLayout() {}

    // The text a tooltip over the cell would show; empty when the cell needs none.
    virtual CString GetItemTooltip(int nRow, int nColumn) const;

protected:
    friend class CBCGPGridItem;
    // The user changed a cell. The grid's parent hears of it (BCGM_GRID_ITEM_CHANGED) after this
    // returns, whether an override calls the base or not.
    virtual void OnItemChanged(CBCGPGridItem* pItem, int nRow, int nColumn);

    struct Column {
        CString name;
        int width = 0;
        int image = -1;
        BOOL hideNameWithImage = TRUE;
    };
    std::vector<Column> m_columns;
    std::vector<CBCGPGridRow*> m_rows;
    CBCGPGridRow* m_pSelRow = nullptr;
    BOOL m_bHeader = FALSE;
    DWORD m_dwHeaderFlags = 0;
};
