// The ExcelAutomation wrappers. They start the application by its ProgID, as on Windows, and drive
// the host's automation objects directly; a refusal of the application becomes the
// COleDispatchException that MFC's dispatch drivers throw.
#include <ExcelAutomation.h>

#include <comdef.h>
#include <typeinfo>

#include "host/office/Automation.h"
#include "host/office/OfficeClasses.h"
#include "host/office/OfficeError.h"
#include "host/win/kernel/Utf.h"

using namespace kr::office;

namespace {

// The exception is thrown by pointer, the MFC way, so whoever catches it for good must delete it.
// The constructor leaves m_scError at 0, hence the assignment afterwards.
[[noreturn]] void ThrowDispatch(HRESULT hr, const std::wstring& description) {
    auto* e = new COleDispatchException(description.c_str(), 0, 0);
    e->m_scError = hr;
    e->m_strSource = L"Microsoft Excel";
    throw e;
}

// The null test comes first because typeid on a dereferenced null pointer throws std::bad_typeid.
// When the types match exactly, dynamic_cast<void*> yields the address of the complete object,
// which is then the T itself. An object of a class derived from T fails the typeid comparison and
// is found by the ordinary dynamic_cast.
template <class T>
T& Object(LPDISPATCH dispatch) {
    // Mostly the object is of the class asked for itself, which its type identity tells without
    // the search through the bases that a cast makes.
    T* object = !dispatch                        ? nullptr
                : typeid(*dispatch) == typeid(T) ? static_cast<T*>(dynamic_cast<void*>(dispatch))
                                                 : dynamic_cast<T*>(dispatch);
    // A wrapper whose application could not be started holds null and ends up here on its first
    // call.
    if (!object) ThrowDispatch(E_NOINTERFACE, L"The wrapper holds no automation object of this kind.");
    return *object;
}

// Runs a call of a wrapper: the engine's and the objects' refusals become COleDispatchException.
template <class F>
auto Call(F&& f) -> decltype(f()) {
    // The order of the handlers matters: OfficeError derives from std::exception, so it must be
    // caught before the general handler or its code would be lost. COleDispatchException arrives
    // as a pointer, which no reference handler matches; without its own clause it would fall to
    // the last one and be replaced by E_UNEXPECTED.
    try {
        return f();
    } catch (const OfficeError& e) {
        ThrowDispatch(e.Code(), e.Message());
    } catch (const KrDispatchError& e) {
        ThrowDispatch(e.Error(), e.Description());
    } catch (const std::bad_alloc&) {
        ThrowDispatch(E_OUTOFMEMORY, L"Out of memory.");
    } catch (COleDispatchException*) {
        throw;  // already in the wrappers' form
    } catch (const std::exception& e) {
        // Nothing else may leave a call: the caller gets a failure it can show.
        ThrowDispatch(E_UNEXPECTED, L"The spreadsheet application failed: " + KrFromUtf8(e.what()) + L".");
    } catch (...) {
        ThrowDispatch(E_UNEXPECTED, L"The spreadsheet application failed.");
    }
}

// A missing argument counts as False, and so does a value that cannot be converted to a Boolean;
// neither raises an error.
bool BoolArg(const VARIANT& value) {
    if (IsMissingArg(value)) return false;
    _variant_t flag;
    return SUCCEEDED(VariantChangeType(&flag, &value, 0, VT_BOOL)) && flag.boolVal != VARIANT_FALSE;
}

// The pointer returned is borrowed from the VARIANT, with no AddRef, so it is good only as long as
// the argument. Missing, empty and null arguments give nullptr, which means "not given". A
// by-reference VARIANT without a target falls through to the type mismatch.
IDispatch* DispatchArg(const VARIANT& value) {
    if (IsMissingArg(value) || value.vt == VT_EMPTY || value.vt == VT_NULL) return nullptr;
    if (value.vt == VT_DISPATCH) return value.pdispVal;
    if (value.vt == (VT_DISPATCH | VT_BYREF) && value.ppdispVal) return *value.ppdispVal;
    ThrowDispatch(DISP_E_TYPEMISMATCH, L"A sheet is expected as Before or After.");
}

// On success the caller owns the one reference returned. Failure gives nullptr and no exception,
// so the application's constructors complete even when the program is not there; IsRunning then
// tells FALSE.
LPDISPATCH Start(const wchar_t* progId) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId, &clsid))) return nullptr;
    LPDISPATCH dispatch = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, __uuidof(IDispatch),
                                reinterpret_cast<void**>(&dispatch))))
        return nullptr;
    return dispatch;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

KrExcelDispatchDriver::KrExcelDispatchDriver() : m_lpDispatch(nullptr) {}
// Takes over the reference passed in, without AddRef, and the destructor releases it. A caller
// that goes on using the pointer independently needs a reference of its own.
KrExcelDispatchDriver::KrExcelDispatchDriver(LPDISPATCH pDispatch) : m_lpDispatch(pDispatch) {}
KrExcelDispatchDriver::~KrExcelDispatchDriver() {
    if (m_lpDispatch) m_lpDispatch->Release();
}
// No AddRef here: the pointer stays the wrapper's, and a caller that wants to keep it beyond the
// wrapper's life must add a reference.
LPDISPATCH KrExcelDispatchDriver::GetDispatch() const { return m_lpDispatch; }

// ---------------------------------------------------------------------------------------------

KrExcelApplication::KrExcelApplication(int nAppType) {
    // Kind 0 is Excel and kind 1 is WPS; with another number nothing is started and the dispatch
    // pointer stays null.
    if (nAppType == 0) m_lpDispatch = Start(kExcelProgId);
    if (nAppType == 1) m_lpDispatch = Start(kWpsProgId);
}

KrExcelApplication::KrExcelApplication(LPCTSTR lpszFolder, int nAppType) {
    // The folder form lets the library choose: kind 2 takes whichever program is there, Excel first.
    (void)lpszFolder;
    // The second line depends on the pointer still being null: with kind 2, WPS is tried only
    // after Excel has failed to start, while with kind 0 a failed Excel is not followed by WPS.
    if (nAppType == 0 || nAppType == 2) m_lpDispatch = Start(kExcelProgId);
    if (!m_lpDispatch && (nAppType == 1 || nAppType == 2)) m_lpDispatch = Start(kWpsProgId);
}

// This body runs before the base destructor, so Quit is reached while the wrapper still holds its
// reference. The cast is made directly and not through Object, which throws on a null pointer, and
// null is an ordinary state here.
KrExcelApplication::~KrExcelApplication() {
    // The application ends with its object, whatever else still holds its workbooks.
    if (auto* app = m_lpDispatch ? dynamic_cast<AppObject*>(m_lpDispatch) : nullptr) app->Quit();
}

// Answers FALSE, without throwing, when no application was started, so it can be asked right after
// construction.
BOOL KrExcelApplication::IsRunning() const {
    auto* app = m_lpDispatch ? dynamic_cast<AppObject*>(m_lpDispatch) : nullptr;
    return app && app->Running();
}

void KrExcelApplication::SetVisible(BOOL bVisible) {
    Call([&] { Object<AppObject>(m_lpDispatch).visible = bVisible != FALSE; });
}

void KrExcelApplication::SetDisplayAlerts(BOOL bDisplayAlerts) {
    Call([&] { Object<AppObject>(m_lpDispatch).displayAlerts = bDisplayAlerts != FALSE; });
}

KrExcelWorkbooks* KrExcelApplication::GetWorkbooks() {
    return Call([&] {
        AppObject& app = Object<AppObject>(m_lpDispatch);
        // Asked before the collection is made, so an application that has quit refuses the call
        // instead of handing out a collection. The wrapper returned is newly allocated on each
        // call, and the caller has to delete it.
        if (!app.Running()) ThrowDisconnected();
        return new KrExcelWorkbooks(new WorkbooksObject(&app));
    });
}

void KrExcelApplication::Quit() {
    Call([&] { Object<AppObject>(m_lpDispatch).Quit(); });
}

// ---------------------------------------------------------------------------------------------

KrExcelWorkbooks::KrExcelWorkbooks(LPDISPATCH pDispatch) : KrExcelDispatchDriver(pDispatch) {}

LONG KrExcelWorkbooks::GetCount() {
    return Call([&] { return static_cast<LONG>(Object<WorkbooksObject>(m_lpDispatch).App().Count()); });
}

// Only the file name and ReadOnly have an effect; the unnamed arguments are accepted to fit the
// signature and ignored. A null file name is passed on as empty text.
KrExcelWorkbook* KrExcelWorkbooks::OpenFile(LPCTSTR lpszFileName, const VARIANT&, const VARIANT& ReadOnly,
                                            const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                                            const VARIANT&, const VARIANT&, const VARIANT&, const VARIANT&,
                                            const VARIANT&, const VARIANT&, const VARIANT&) {
    return Call([&] {
        AppObject& app = Object<WorkbooksObject>(m_lpDispatch).App();
        return new KrExcelWorkbook(app.Open(lpszFileName ? lpszFileName : L"", BoolArg(ReadOnly)));
    });
}

// ---------------------------------------------------------------------------------------------

KrExcelWorkbook::KrExcelWorkbook(LPDISPATCH pDispatch) : KrExcelDispatchDriver(pDispatch) {}

KrExcelWorksheets* KrExcelWorkbook::GetWorksheets() {
    return Call([&] {
        WorkbookObject& book = Object<WorkbookObject>(m_lpDispatch);
        // The result is dropped on purpose: if Book() throws, the call ends here and no collection
        // is created.
        book.Book();
        return new KrExcelWorksheets(new WorksheetsObject(&book));
    });
}

CString KrExcelWorkbook::GetName() {
    return Call([&] { return CString(Object<WorkbookObject>(m_lpDispatch).Book().FileName().c_str()); });
}

CString KrExcelWorkbook::GetFullName() {
    return Call([&] { return CString(Object<WorkbookObject>(m_lpDispatch).Book().Path().c_str()); });
}

void KrExcelWorkbook::Save() {
    Call([&] { Object<WorkbookObject>(m_lpDispatch).Save(); });
}

void KrExcelWorkbook::Close(const VARIANT& SaveChanges, const VARIANT& Filename, const VARIANT&) {
    Call([&] {
        WorkbookObject& book = Object<WorkbookObject>(m_lpDispatch);
        // Called ahead of the argument handling so that a refusal by the workbook itself comes
        // before any error from reading Filename.
        book.Book();
        // A missing Filename reaches Close as an empty string. The third argument is not used.
        std::wstring name = IsMissingArg(Filename) ? std::wstring() : std::wstring(TextOf(Filename));
        book.Close(BoolArg(SaveChanges), name);
    });
}

// ---------------------------------------------------------------------------------------------

KrExcelWorksheets::KrExcelWorksheets(LPDISPATCH pDispatch) : KrExcelDispatchDriver(pDispatch) {}

LONG KrExcelWorksheets::GetCount() {
    return Call([&] { return static_cast<LONG>(Object<WorksheetsObject>(m_lpDispatch).Count()); });
}

KrExcelWorksheet* KrExcelWorksheets::GetItem(const VARIANT& Index) {
    return Call([&] { return new KrExcelWorksheet(Object<WorksheetsObject>(m_lpDispatch).Item(Index)); });
}

// ---------------------------------------------------------------------------------------------

KrExcelWorksheet::KrExcelWorksheet(LPDISPATCH pDispatch) : KrExcelDispatchDriver(pDispatch) {}

CString KrExcelWorksheet::GetName() {
    return Call([&] { return CString(Object<SheetObject>(m_lpDispatch).Name().c_str()); });
}

void KrExcelWorksheet::SetName(LPCTSTR lpszNewValue) {
    Call([&] { Object<SheetObject>(m_lpDispatch).SetName(lpszNewValue ? lpszNewValue : L""); });
}

LONG KrExcelWorksheet::GetIndex() {
    return Call([&] { return static_cast<LONG>(Object<SheetObject>(m_lpDispatch).Index()); });
}

// Either sheet may be left out and then arrives as nullptr. DispatchArg runs inside Call, and the
// exception it throws for a wrong type passes through unchanged.
void KrExcelWorksheet::Copy(const VARIANT& Before, const VARIANT& After) {
    Call([&] { Object<SheetObject>(m_lpDispatch).Copy(DispatchArg(Before), DispatchArg(After)); });
}

void KrExcelWorksheet::Delete() {
    Call([&] { Object<SheetObject>(m_lpDispatch).Delete(); });
}

KrExcelRange* KrExcelWorksheet::GetRange(const VARIANT& Cell1, const VARIANT& Cell2) {
    return Call([&] {
        return new KrExcelRange(RangeObject::FromArguments(&Object<SheetObject>(m_lpDispatch), Cell1, Cell2));
    });
}

LPDISPATCH KrExcelWorksheet::GetHyperlinks() {
    // Unlike the other getters, this one returns the bare automation object, so no wrapper
    // releases it and the caller has to.
    return Call([&]() -> LPDISPATCH {
        SheetObject& sheet = Object<SheetObject>(m_lpDispatch);
        // As with Book() above, only a possible throw matters: it keeps a hyperlink collection
        // from being made for a sheet that refuses the call.
        sheet.Target();
        return new HyperlinksObject(&sheet);
    });
}

// ---------------------------------------------------------------------------------------------

KrExcelRange::KrExcelRange(LPDISPATCH pDispatch) : KrExcelDispatchDriver(pDispatch) {}

void KrExcelRange::SetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex, const VARIANT& newValue) {
    Call([&] {
        RangeObject& range = Object<RangeObject>(m_lpDispatch);
        range.SetValueAt(range.CellAt(RowIndex, ColumnIndex), newValue);
    });
}

// Reads just the first cell of the rectangle, even when the range covers more, whereas SetValue
// hands the new value to the whole range. Text or an object in the VARIANT returned is the
// caller's to free with VariantClear.
VARIANT KrExcelRange::GetValue() {
    return Call([&] {
        RangeObject& range = Object<RangeObject>(m_lpDispatch);
        VARIANT value;
        range.GetValueAt(range.Rect().first, &value);
        return value;
    });
}

void KrExcelRange::SetValue(const VARIANT& newValue) {
    Call([&] { Object<RangeObject>(m_lpDispatch).SetValue(newValue); });
}
