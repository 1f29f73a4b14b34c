/*
 * Offers an open workbook and its worksheet list to Automation callers through tables that map
 * member names to lambdas. A WorkbookObject owns the Workbook and keeps one SheetObject for each
 * sheet asked for, so repeated lookups give the same object. A WorksheetsObject holds a reference
 * to its workbook object and goes through it for the book and the sheet objects. Callers may hold
 * these objects after the book is closed, so Disconnect cuts them off and Book() throws from then
 * on.
 */
#include <comdef.h>

#include "host/office/Automation.h"
#include "host/office/OfficeError.h"

namespace kr::office {

WorkbookObject::WorkbookObject(AppObject* app, std::unique_ptr<Workbook> book)
    : m_app(app), m_book(std::move(book)) {}

// After Close the second Disconnect finds an empty map and null pointers and does nothing.
WorkbookObject::~WorkbookObject() { Disconnect(); }

Workbook& WorkbookObject::Book() const {
    if (!m_book) ThrowDisconnected();
    return *m_book;
}

SheetObject* WorkbookObject::SheetFor(Sheet& sheet) {
    // The map owns one reference to each object, given up in Disconnect or DeleteSheet; the
    // returned pointer is borrowed, so a caller that keeps it must call AddRef.
    auto it = m_sheets.find(&sheet);
    if (it != m_sheets.end()) return it->second;
    auto* object = new SheetObject(this, &sheet);
    m_sheets.emplace(&sheet, object);
    return object;
}

void WorkbookObject::DeleteSheet(SheetObject& object) {
    // Delete destroys the Sheet, so from there on its address serves only as the map key and is
    // not read through. If Delete refuses by throwing, the map and the object stay as they were.
    Sheet& sheet = object.Target();
    Book().Delete(sheet);
    auto it = m_sheets.find(&sheet);
    if (it != m_sheets.end()) {
        SheetObject* owned = it->second;
        m_sheets.erase(it);
        owned->Disconnect();
        owned->Release();
    }
}

void WorkbookObject::Close(bool save, const std::wstring& fileName) {
    if (save && !fileName.empty())
        Book().SaveAs(fileName);
    else if (save)
        Save();
    // Saving comes first: if it throws, the workbook object stays connected and the caller can try
    // again. m_app is copied because Disconnect clears it.
    AppObject* app = m_app;
    Disconnect();
    if (app) app->Forget(this);  // may release the last reference: nothing may follow
}

void WorkbookObject::Disconnect() {
    // The sheet objects refer to sheets inside the book, so they are cut off before m_book goes.
    for (auto& [sheet, object] : m_sheets) {
        object->Disconnect();
        object->Release();
    }
    m_sheets.clear();
    m_book.reset();
    m_app = nullptr;
}

const KrDispatchTable<WorkbookObject>& WorkbookObject::Table() {
    static const auto table =
        KrDispatchTable<WorkbookObject>(L"Microsoft Excel")
            .Get(L"Worksheets",
                 [](WorkbookObject& self, KrDispArgs, VARIANT* r) {
                     return Member([&] {
                         // Called only for its check: a closed workbook throws here instead of
                         // handing out a list.
                         self.Book();
                         PutDispatch(r, new WorksheetsObject(&self));
                     });
                 })
            .Get(L"Sheets",
                 [](WorkbookObject& self, KrDispArgs, VARIANT* r) {
                     return Member([&] {
                         self.Book();
                         PutDispatch(r, new WorksheetsObject(&self));
                     });
                 })
            .Get(L"Name",
                 [](WorkbookObject& self, KrDispArgs, VARIANT* r) {
                     // Detach hands the string over to the caller's VARIANT; otherwise the
                     // temporary would free it.
                     return Member([&] { *r = _variant_t(self.Book().FileName().c_str()).Detach(); });
                 })
            .Get(L"FullName",
                 [](WorkbookObject& self, KrDispArgs, VARIANT* r) {
                     return Member([&] { *r = _variant_t(self.Book().Path().c_str()).Detach(); });
                 })
            .Method(L"Save", {},
                    [](WorkbookObject& self, KrDispArgs, VARIANT*) { return Member([&] { self.Save(); }); })
            .Method(
                L"Close", {VT_VARIANT, VT_VARIANT, VT_VARIANT},
                [](WorkbookObject& self, KrDispArgs a, VARIANT*) {
                    return Member([&] {
                        bool save = false;
                        // A missing or unconvertible first argument leaves save false, and the
                        // book is closed without being written.
                        if (!IsMissingArg(a[0])) {
                            _variant_t flag;
                            if (SUCCEEDED(VariantChangeType(&flag, &a[0], 0, VT_BOOL)))
                                save = flag.boolVal != 0;
                        }
                        std::wstring name;
                        if (!IsMissingArg(a[1]) && a[1].vt != VT_EMPTY && a[1].vt != VT_NULL) {
                            _variant_t text;
                            if (FAILED(VariantChangeType(&text, &a[1], 0, VT_BSTR)))
                                throw OfficeError(DISP_E_TYPEMISMATCH,
                                                  L"A file name is expected as Filename.");
                            name = text.bstrVal ? text.bstrVal : L"";
                        }
                        self.AddRef();  // Close may drop the application's reference
                        try {
                            self.Close(save, name);
                        } catch (...) {
                            self.Release();
                            throw;
                        }
                        self.Release();
                    });
                },
                3);
    return table;
}

WorksheetsObject::WorksheetsObject(WorkbookObject* book) : m_book(book) { m_book->AddRef(); }
WorksheetsObject::~WorksheetsObject() { m_book->Release(); }

long WorksheetsObject::Count() const { return static_cast<long>(m_book->Book().WorksheetCount()); }

SheetObject* WorksheetsObject::Item(const VARIANT& index) const {
    Workbook& book = m_book->Book();
    _variant_t value;
    if (FAILED(VariantCopyInd(&value, &index)))
        throw OfficeError(DISP_E_TYPEMISMATCH, L"Subscript out of range.");
    Sheet* sheet = nullptr;
    // A text is a name even when it looks like a number, so "2" looks for a sheet called 2, not
    // the second one.
    if (value.vt == VT_BSTR) {
        sheet = book.WorksheetNamed(value.bstrVal ? value.bstrVal : L"");
    } else {
        _variant_t position;
        if (FAILED(VariantChangeType(&position, &value, 0, VT_I4)))
            throw OfficeError(DISP_E_TYPEMISMATCH, L"A sheet is chosen by its position or its name.");
        // Positions count from 1: 1 becomes index 0, while 0 and negative numbers leave sheet null
        // and end in the bad index error.
        if (position.lVal >= 1) sheet = book.WorksheetAt(static_cast<size_t>(position.lVal - 1));
    }
    if (!sheet)
        throw OfficeError(DISP_E_BADINDEX, L"Subscript out of range: the workbook has no such sheet.");
    SheetObject* object = m_book->SheetFor(*sheet);
    object->AddRef();
    return object;
}

const KrDispatchTable<WorksheetsObject>& WorksheetsObject::Table() {
    static const auto table =
        KrDispatchTable<WorksheetsObject>(L"Microsoft Excel")
            .Get(L"Count",
                 [](WorksheetsObject& self, KrDispArgs, VARIANT* r) {
                     return Member([&] { *r = _variant_t(static_cast<int>(self.Count())).Detach(); });
                 })
            .Get(
                L"Item",
                [](WorksheetsObject& self, KrDispArgs a, VARIANT* r) {
                    return Member([&] { PutDispatch(r, self.Item(a[0])); });
                },
                {VT_VARIANT}, DISPID_VALUE);
    return table;
}

}  // namespace kr::office
