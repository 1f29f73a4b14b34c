/*
 * Exposes one worksheet to automation clients through a dispatch table whose handlers convert the
 * arguments and forward to the methods above it. Those methods reach the workbook and the sheet
 * through Owner and Target, which throw once Disconnect has cleared the pointers. A client may
 * therefore keep its reference after the sheet is gone and gets an error instead of a stale
 * access.
 */
#include <comdef.h>

#include "host/office/Automation.h"
#include "host/office/OfficeError.h"

namespace kr::office {

namespace {

// The sheet object behind an automation object handed in as Before or After.
SheetObject* SheetOf(IDispatch* object) { return object ? dynamic_cast<SheetObject*>(object) : nullptr; }

}  // namespace

SheetObject::SheetObject(WorkbookObject* owner, Sheet* sheet) : m_owner(owner), m_sheet(sheet) {}

Sheet& SheetObject::Target() const {
    if (!m_sheet) ThrowDisconnected();
    return *m_sheet;
}

WorkbookObject& SheetObject::Owner() const {
    if (!m_owner) ThrowDisconnected();
    return *m_owner;
}

// Clears both pointers together. The object itself lives on for as long as someone holds a
// reference to it.
void SheetObject::Disconnect() {
    m_owner = nullptr;
    m_sheet = nullptr;
}

void SheetObject::SetName(const std::wstring& name) { Owner().Book().Rename(Target(), name); }

// WorksheetIndex counts from 0 and automation from 1, so the first sheet reports 1.
long SheetObject::Index() const { return static_cast<long>(Owner().Book().WorksheetIndex(Target()) + 1); }

// With neither Before nor After given, both positions go to the workbook as null. The result is
// the automation object the workbook supplies for the new sheet.
SheetObject* SheetObject::Copy(IDispatch* before, IDispatch* after) {
    WorkbookObject& owner = Owner();
    SheetObject* b = SheetOf(before);
    SheetObject* a = SheetOf(after);
    // An object that is not a sheet is an error here, not the same as a missing argument.
    if ((before && !b) || (after && !a))
        throw OfficeError(DISP_E_TYPEMISMATCH, L"Before and After must be sheets of the workbook.");
    // Owner throws for a disconnected Before or After, so its null pointer is never compared with
    // this workbook.
    if ((b && &b->Owner() != &owner) || (a && &a->Owner() != &owner))
        throw OfficeError(E_NOTIMPL, L"Sheets can only be copied within their own workbook.");
    Sheet& copy = owner.Book().Copy(Target(), b ? &b->Target() : nullptr, a ? &a->Target() : nullptr);
    return owner.SheetFor(copy);
}

void SheetObject::Delete() {
    // The extra reference keeps this object alive until DeleteSheet has returned; both ways out
    // below give it back.
    AddRef();  // the workbook lets go of this object
    try {
        Owner().DeleteSheet(*this);
    } catch (...) {
        Release();
        throw;
    }
    // This may be the last reference, so no member may be touched after it.
    Release();
}

const KrDispatchTable<SheetObject>& SheetObject::Table() {
    // Built on the first call and shared by all sheet objects after that.
    static const auto table =
        KrDispatchTable<SheetObject>(L"Microsoft Excel")
            .Get(L"Name",
                 [](SheetObject& self, KrDispArgs, VARIANT* r) {
                     // Detach hands the string over to the caller's VARIANT; otherwise the
                     // temporary would free it on leaving.
                     return Member([&] { *r = _variant_t(self.Name().c_str()).Detach(); });
                 })
            .Put(L"Name", VT_BSTR,
                 [](SheetObject& self, KrDispArgs a, VARIANT*) {
                     // A null BSTR stands for an empty string, and building a wstring from a null
                     // pointer would be undefined.
                     return Member([&] { self.SetName(a[0].bstrVal ? a[0].bstrVal : L""); });
                 })
            .Get(L"Index",
                 [](SheetObject& self, KrDispArgs, VARIANT* r) {
                     return Member([&] { *r = _variant_t(static_cast<int>(self.Index())).Detach(); });
                 })
            // A method, so that Cell2 may be left out; callers that read it as a property with
            // arguments pass DISPATCH_METHOD too.
            .Method(
                L"Range", {VT_VARIANT, VT_VARIANT},
                [](SheetObject& self, KrDispArgs a, VARIANT* r) {
                    return Member([&] { PutDispatch(r, RangeObject::FromArguments(&self, a[0], a[1])); });
                },
                1)
            .Get(L"Cells",
                 [](SheetObject& self, KrDispArgs a, VARIANT* r) {
                     return Member([&] {
                         // Called only for its check: a disconnected sheet fails here, before a
                         // range is made for it.
                         self.Target();
                         // Positions count from the top left cell, and the resulting range has the
                         // same cell at both corners.
                         CellPos pos = RangeObject::Offset(CellPos{1, 1}, a[0], a[1]);
                         PutDispatch(r, new RangeObject(&self, CellRect{pos, pos}));
                     });
                 },
                 {VT_VARIANT, VT_VARIANT})
            .Get(L"Hyperlinks",
                 [](SheetObject& self, KrDispArgs, VARIANT* r) {
                     return Member([&] {
                         self.Target();
                         PutDispatch(r, new HyperlinksObject(&self));
                     });
                 })
            .Method(
                L"Copy", {VT_DISPATCH, VT_DISPATCH},
                [](SheetObject& self, KrDispArgs a, VARIANT*) {
                    return Member([&] {
                        IDispatch* before = IsMissingArg(a[0]) ? nullptr : a[0].pdispVal;
                        IDispatch* after = IsMissingArg(a[1]) ? nullptr : a[1].pdispVal;
                        // The new sheet's object is not passed back to the client; r stays
                        // untouched.
                        self.Copy(before, after);
                    });
                },
                2)
            .Method(L"Delete", {},
                    [](SheetObject& self, KrDispArgs, VARIANT*) { return Member([&] { self.Delete(); }); });
    return table;
}

}  // namespace kr::office
