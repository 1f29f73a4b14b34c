// The spreadsheet application's automation objects over the workbook engine: Application,
// Workbooks, Workbook, Worksheets, Worksheet, Range, Hyperlinks and Hyperlink. Each answers
// IDispatch by name (for scripts and late binding) and offers the same operations to the
// ExcelAutomation wrappers directly.
//
// Ownership runs downwards only: the application holds its open workbooks, a workbook its sheets'
// objects (one per sheet, for as long as the sheet exists). Objects further down refer back
// without a reference and are cut off (their calls fail with RPC_E_DISCONNECTED) when what they
// stand for closes or goes away. Ranges, collections and hyperlinks hold a reference on the object
// they belong to.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/com/DispatchHelper.h"
#include "host/office/CellRef.h"
#include "host/office/OfficeError.h"
#include "host/office/Workbook.h"
#include "host/com/ComObject.h"

namespace kr::office {

class WorkbookObject;
class SheetObject;

// Runs an automation member: the engine's refusals become EXCEPINFO through KrDispatchError.
template <class F>
HRESULT Member(F&& f) {
    try {
        f();
        return S_OK;
    } catch (const OfficeError& e) {
        throw KrDispatchError(e.Code(), e.Message());
    }
}

[[noreturn]] void ThrowDisconnected();

class AppObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    AppObject() = default;

    bool Running() const { return !m_quit; }
    bool visible = false;
    bool displayAlerts = true;

    // Opens a workbook, or hands out the one already open at that path (new reference).
    WorkbookObject* Open(const std::wstring& path, bool readOnly);
    size_t Count() const { return m_open.size(); }
    WorkbookObject* At(size_t index) const { return m_open[index]; }
    // Closes every workbook without saving.
    void Quit();
    // A workbook that closed.
    void Forget(WorkbookObject* book);

private:
    ~AppObject() override;
    static const KrDispatchTable<AppObject>& Table();
    void CheckRunning() const;
    std::vector<WorkbookObject*> m_open;  // one reference each
    bool m_quit = false;
};

// The application's Workbooks collection.
class WorkbooksObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    explicit WorkbooksObject(AppObject* app);
    AppObject& App() const;

private:
    ~WorkbooksObject() override;
    static const KrDispatchTable<WorkbooksObject>& Table();
    AppObject* m_app;  // one reference
};

class WorkbookObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    WorkbookObject(AppObject* app, std::unique_ptr<Workbook> book);

    Workbook& Book() const;
    bool Connected() const { return m_book != nullptr; }
    // The sheet's one automation object (no reference added).
    SheetObject* SheetFor(Sheet& sheet);
    void DeleteSheet(SheetObject& sheet);
    void Save() { Book().Save(); }
    // Saves first when save is set (to fileName when one is given), then closes; the object is
    // cut off afterwards.
    void Close(bool save, const std::wstring& fileName = {});
    // Cuts the object off without saving.
    void Disconnect();

private:
    ~WorkbookObject() override;
    static const KrDispatchTable<WorkbookObject>& Table();
    AppObject* m_app;
    std::unique_ptr<Workbook> m_book;
    std::unordered_map<const Sheet*, SheetObject*> m_sheets;  // one reference each
};

// A workbook's Worksheets collection.
class WorksheetsObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    explicit WorksheetsObject(WorkbookObject* book);
    long Count() const;
    // By position from 1 (integers) or by name (text); new reference.
    SheetObject* Item(const VARIANT& index) const;

private:
    ~WorksheetsObject() override;
    static const KrDispatchTable<WorksheetsObject>& Table();
    WorkbookObject* m_book;  // one reference
};

class SheetObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    SheetObject(WorkbookObject* owner, Sheet* sheet);

    Sheet& Target() const;
    WorkbookObject& Owner() const;
    void Disconnect();

    std::wstring Name() const { return Target().name; }
    void SetName(const std::wstring& name);
    long Index() const;
    // before/after: sheets of the same workbook (one of them null); returns the copy (no reference).
    SheetObject* Copy(IDispatch* before, IDispatch* after);
    void Delete();

private:
    ~SheetObject() override = default;
    static const KrDispatchTable<SheetObject>& Table();
    WorkbookObject* m_owner;
    Sheet* m_sheet;
};

class RangeObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    RangeObject(SheetObject* sheet, CellRect rect);
    // Cell1 and Cell2 as the Range property takes them (address texts, or ranges).
    static RangeObject* FromArguments(SheetObject* sheet, const VARIANT& cell1, const VARIANT& cell2);

    SheetObject& Sheet() const { return *m_sheet; }
    CellRect Rect() const { return m_rect; }
    // The cell at row and column from 1, counted from the top left cell; the column may be letters.
    CellPos CellAt(const VARIANT& row, const VARIANT& col) const { return Offset(m_rect.first, row, col); }
    static CellPos Offset(CellPos topLeft, const VARIANT& row, const VARIANT& col);
    void SetValueAt(CellPos pos, const VARIANT& value);
    void GetValueAt(CellPos pos, VARIANT* value);
    // Every cell of the range.
    void SetValue(const VARIANT& value);

private:
    ~RangeObject() override;
    static const KrDispatchTable<RangeObject>& Table();
    SheetObject* m_sheet;  // one reference
    CellRect m_rect;
};

class HyperlinksObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    explicit HyperlinksObject(SheetObject* sheet);

private:
    ~HyperlinksObject() override;
    static const KrDispatchTable<HyperlinksObject>& Table();
    SheetObject* m_sheet;  // one reference
};

// What Hyperlinks.Add answers: the link as it was added.
class HyperlinkObject final : public KrComObject<IDispatch> {
public:
    KR_DISPATCH_BY_TABLE(Table())
    std::wstring address, subAddress, screenTip, textToDisplay;

private:
    ~HyperlinkObject() override = default;
    static const KrDispatchTable<HyperlinkObject>& Table();
};

// Text of an argument (VT_BSTR or anything that converts); "" when it is omitted.
std::wstring TextOf(const VARIANT& value);
bool IsMissingArg(const VARIANT& value);
// A VT_DISPATCH result that takes over one reference.
void PutDispatch(VARIANT* result, IDispatch* object);

}  // namespace kr::office
