/*
 * Serves Automation calls on a range and on a sheet's hyperlinks. RectOf turns address arguments
 * into rectangles and Offset turns row and column indices into a position; both count from 1, and
 * the result goes to the Book behind the sheet object. A range stores its sheet and its rectangle
 * but no cell contents, so values are read from the workbook on each call. Each dispatch table is
 * built on first use and then shared by the objects of its class.
 */
#include <comdef.h>

#include <optional>

#include "host/office/Automation.h"
#include "host/office/OfficeError.h"

namespace kr::office {

namespace {

// Callers dereference their optional right after the check, which relies on this function not
// returning.
[[noreturn]] void ThrowBadAddress(const std::wstring& text) {
    throw OfficeError(kExcelRefused, L"'" + text + L"' is not a cell address (such as B2 or A5:H30).");
}

// Three forms are tried in turn: a string, a range object, then whatever text TextOf makes of the
// value. VariantCopyInd follows a by-reference argument first, so a VARIANT that points at a
// string or a range is treated like a direct one.
CellRect RectOf(SheetObject* sheet, const VARIANT& cell) {
    if (cell.vt == VT_BSTR) {
        // The common case, read in place.
        std::wstring_view text(cell.bstrVal ? cell.bstrVal : L"",
                               cell.bstrVal ? SysStringLen(cell.bstrVal) : 0);
        if (auto rect = ParseRange(text)) return *rect;
        ThrowBadAddress(std::wstring(text));
    }
    _variant_t value;
    VariantCopyInd(&value, &cell);
    if (value.vt == VT_DISPATCH) {
        // The cast gives null for an object of another class, which then goes on to the text path.
        // The sheet check compares pointers, so the range must hold this very SheetObject.
        if (auto* range = dynamic_cast<RangeObject*>(value.pdispVal)) {
            if (&range->Sheet() != sheet) ThrowRefused(L"The cells of a range must be on its own sheet.");
            return range->Rect();
        }
    }
    std::wstring text = TextOf(value);
    auto rect = ParseRange(text);
    if (!rect) ThrowBadAddress(text);
    return *rect;
}

// Two integer types are read directly. Other types go through VariantChangeType, so the text "3"
// or the double 3.0 gives 3, and what cannot be converted is a type mismatch naming the argument.
long Index(const VARIANT& value, const wchar_t* what) {
    if (value.vt == VT_I2) return value.iVal;
    if (value.vt == VT_I4) return value.lVal;
    _variant_t number;
    if (FAILED(VariantChangeType(&number, &value, 0, VT_I4)))
        throw OfficeError(DISP_E_TYPEMISMATCH,
                          std::wstring(L"The ") + what + L" of a cell must be a number.");
    return number.lVal;
}

}  // namespace

// This reference, given back in the destructor, keeps the sheet object alive as long as the range
// exists.
RangeObject::RangeObject(SheetObject* sheet, CellRect rect) : m_sheet(sheet), m_rect(rect) {
    m_sheet->AddRef();
}
RangeObject::~RangeObject() { m_sheet->Release(); }

// Gives the smallest rectangle that holds both arguments, whichever corners they name: B5 and D2
// give rows 2 to 5 and columns 2 to 4, that is B2:D5. If cell2 is missing, cell1 alone decides.
RangeObject* RangeObject::FromArguments(SheetObject* sheet, const VARIANT& cell1, const VARIANT& cell2) {
    sheet->Target();
    CellRect rect = RectOf(sheet, cell1);
    if (!IsMissingArg(cell2)) {
        CellRect other = RectOf(sheet, cell2);
        rect =
            CellRect{{std::min(rect.first.row, other.first.row), std::min(rect.first.col, other.first.col)},
                     {std::max(rect.last.row, other.last.row), std::max(rect.last.col, other.last.col)}};
    }
    return new RangeObject(sheet, rect);
}

// Indices count from 1 at topLeft and are not limited to the range's own size: from B2, row 3 and
// column 2 give 2 + 3 - 1 = 4 and 2 + 2 - 1 = 3, cell C4. Zero or a negative index steps up or
// left and is refused when it leaves the sheet.
CellPos RangeObject::Offset(CellPos topLeft, const VARIANT& rowArg, const VARIANT& colArg) {
    // Wider than the 32-bit indices, so that a huge index cannot wrap round before the bounds
    // check.
    long long row1 = 0, col1 = 0;
    auto plain = [](const VARIANT& v, long long& n) {
        if (v.vt == VT_I4) n = v.lVal;
        else if (v.vt == VT_I2) n = v.iVal;
        else return false;
        return true;
    };
    if (plain(rowArg, row1) && plain(colArg, col1)) {
        // Two numbers, as list rows give them: read at once.
        row1 += static_cast<long long>(topLeft.row) - 1;
        col1 += static_cast<long long>(topLeft.col) - 1;
        if (row1 < 1 || row1 > kMaxRows || col1 < 1 || col1 > kMaxColumns)
            throw OfficeError(kExcelRefused, L"The cell lies outside the sheet.");
        return CellPos{static_cast<uint32_t>(row1), static_cast<uint32_t>(col1)};
    }
    // Copies only for arguments passed by reference; plain ones are read in place.
    std::optional<_variant_t> rowCopy, colCopy;
    if (rowArg.vt & VT_BYREF) VariantCopyInd(&rowCopy.emplace(), &rowArg);
    if (colArg.vt & VT_BYREF) VariantCopyInd(&colCopy.emplace(), &colArg);
    const VARIANT& row = rowCopy ? *rowCopy : rowArg;
    const VARIANT& col = colCopy ? *colCopy : colArg;
    // A missing index counts as 1, the first row or column of the range.
    long r = IsMissingArg(row) ? 1 : Index(row, L"row");
    long c = 1;
    // A text column is read as letters but still counts from the range: "C" is 3, so in a range
    // starting at column B it gives 2 + 3 - 1 = 4, column D.
    if (col.vt == VT_BSTR) {
        auto letters = ColumnFromLetters(std::wstring_view(col.bstrVal ? col.bstrVal : L""));
        if (!letters) ThrowBadAddress(col.bstrVal ? col.bstrVal : L"");
        c = static_cast<long>(*letters);
    } else if (!IsMissingArg(col)) {
        c = Index(col, L"column");
    }
    row1 = static_cast<long long>(topLeft.row) + r - 1;
    col1 = static_cast<long long>(topLeft.col) + c - 1;
    if (row1 < 1 || row1 > kMaxRows || col1 < 1 || col1 > kMaxColumns)
        throw OfficeError(kExcelRefused, L"The cell lies outside the sheet.");
    return CellPos{static_cast<uint32_t>(row1), static_cast<uint32_t>(col1)};
}

// The target sheet is looked up on each call and not kept in the range.
void RangeObject::SetValueAt(CellPos pos, const VARIANT& value) {
    m_sheet->Owner().Book().SetValue(m_sheet->Target(), pos, value);
}

void RangeObject::GetValueAt(CellPos pos, VARIANT* value) {
    m_sheet->Owner().Book().GetValue(m_sheet->Target(), pos, value);
}

// Every cell gets the same value, while reading Value gives the top left cell alone. The cast
// makes the product 64 bits wide; 1,000 by 1,000 cells still pass, 1,001 by 1,000 are refused
// before anything is written.
void RangeObject::SetValue(const VARIANT& value) {
    uint64_t cells = static_cast<uint64_t>(m_rect.last.row - m_rect.first.row + 1) *
                     (m_rect.last.col - m_rect.first.col + 1);
    if (cells > 1000000) ThrowRefused(L"A value can be written into at most a million cells at once.");
    for (uint32_t r = m_rect.first.row; r <= m_rect.last.row; ++r)
        for (uint32_t c = m_rect.first.col; c <= m_rect.last.col; ++c) SetValueAt({r, c}, value);
}

// Bodies that reach the workbook run through Member; Row, Column and Address need m_rect alone and
// return S_OK themselves. DISPID_VALUE makes Value the default member, so a script can read the
// range without naming it.
const KrDispatchTable<RangeObject>& RangeObject::Table() {
    static const auto table =
        KrDispatchTable<RangeObject>(L"Microsoft Excel")
            .Get(
                L"Value",
                [](RangeObject& self, KrDispArgs, VARIANT* r) {
                    return Member([&] { self.GetValueAt(self.m_rect.first, r); });
                },
                {}, DISPID_VALUE)
            .Put(L"Value", VT_VARIANT,
                 [](RangeObject& self, KrDispArgs a, VARIANT*) {
                     return Member([&] { self.SetValue(a[0]); });
                 })
            .Get(L"Item",
                 [](RangeObject& self, KrDispArgs a, VARIANT* r) {
                     return Member([&] {
                         CellPos pos = self.CellAt(a[0], a[1]);
                         // The new range takes its own reference on the sheet, so it may outlive
                         // the range it came from.
                         PutDispatch(r, new RangeObject(self.m_sheet, CellRect{pos, pos}));
                     });
                 },
                 {VT_VARIANT, VT_VARIANT})
            .Put(L"Item", VT_VARIANT,
                 [](RangeObject& self, KrDispArgs a, VARIANT*) {
                     return Member([&] { self.SetValueAt(self.CellAt(a[0], a[1]), a[2]); });
                 },
                 {VT_VARIANT, VT_VARIANT})
            .Get(L"Row",
                 [](RangeObject& self, KrDispArgs, VARIANT* r) {
                     *r = _variant_t(static_cast<int>(self.m_rect.first.row)).Detach();
                     return S_OK;
                 })
            .Get(L"Column",
                 [](RangeObject& self, KrDispArgs, VARIANT* r) {
                     *r = _variant_t(static_cast<int>(self.m_rect.first.col)).Detach();
                     return S_OK;
                 })
            .Get(L"Address", [](RangeObject& self, KrDispArgs, VARIANT* r) {
                // Both ends are written as absolute references: B2:D5 reads $B$2:$D$5, and a
                // single cell reads $B$2 without a colon.
                auto absolute = [](CellPos p) {
                    return L"$" + ColumnLetters(p.col) + L"$" + std::to_wstring(p.row);
                };
                std::wstring text = absolute(self.m_rect.first);
                if (!(self.m_rect.first == self.m_rect.last)) text += L":" + absolute(self.m_rect.last);
                *r = _variant_t(text.c_str()).Detach();
                return S_OK;
            });
    return table;
}

HyperlinksObject::HyperlinksObject(SheetObject* sheet) : m_sheet(sheet) { m_sheet->AddRef(); }
HyperlinksObject::~HyperlinksObject() { m_sheet->Release(); }

const KrDispatchTable<HyperlinksObject>& HyperlinksObject::Table() {
    static const auto table =
        KrDispatchTable<HyperlinksObject>(L"Microsoft Excel")
            .Method(
                L"Add", {VT_DISPATCH, VT_BSTR, VT_VARIANT, VT_VARIANT, VT_VARIANT},
                [](HyperlinksObject& self, KrDispArgs a, VARIANT* r) {
                    return Member([&] {
                        // Null and objects of other classes both end up as a null anchor, and so
                        // as a type mismatch.
                        auto* anchor = a[0].pdispVal ? dynamic_cast<RangeObject*>(a[0].pdispVal) : nullptr;
                        if (!anchor)
                            throw OfficeError(DISP_E_TYPEMISMATCH,
                                              L"The anchor of a hyperlink must be a range.");
                        if (&anchor->Sheet() != self.m_sheet)
                            ThrowRefused(L"The anchor of a hyperlink must be a range of the same sheet.");
                        // Resolved before the link object is allocated, so a throw here leaves
                        // nothing to release.
                        Sheet& sheet = self.m_sheet->Target();
                        auto* link = new HyperlinkObject;
                        link->address = a[1].bstrVal ? a[1].bstrVal : L"";
                        link->subAddress = TextOf(a[2]);
                        link->screenTip = TextOf(a[3]);
                        link->textToDisplay = TextOf(a[4]);
                        try {
                            self.m_sheet->Owner().Book().AddHyperlink(sheet, anchor->Rect().first,
                                                                      link->address, link->subAddress,
                                                                      link->screenTip, link->textToDisplay);
                        } catch (...) {
                            // The reference that came with new is still held here and must be
                            // dropped; on success it goes to PutDispatch with the object.
                            link->Release();
                            throw;
                        }
                        PutDispatch(r, link);
                    });
                },
                3);
    return table;
}

// The getters answer from the fields that Add filled, so they give the texts passed to it and not
// the present state of the cell.
const KrDispatchTable<HyperlinkObject>& HyperlinkObject::Table() {
    static const auto table = KrDispatchTable<HyperlinkObject>(L"Microsoft Excel")
                                  .Get(L"Address",
                                       [](HyperlinkObject& self, KrDispArgs, VARIANT* r) {
                                           *r = _variant_t(self.address.c_str()).Detach();
                                           return S_OK;
                                       })
                                  .Get(L"SubAddress",
                                       [](HyperlinkObject& self, KrDispArgs, VARIANT* r) {
                                           *r = _variant_t(self.subAddress.c_str()).Detach();
                                           return S_OK;
                                       })
                                  .Get(L"ScreenTip",
                                       [](HyperlinkObject& self, KrDispArgs, VARIANT* r) {
                                           *r = _variant_t(self.screenTip.c_str()).Detach();
                                           return S_OK;
                                       })
                                  .Get(L"TextToDisplay", [](HyperlinkObject& self, KrDispArgs, VARIANT* r) {
                                      *r = _variant_t(self.textToDisplay.c_str()).Detach();
                                      return S_OK;
                                  });
    return table;
}

}  // namespace kr::office
