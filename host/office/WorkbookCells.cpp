// Values and hyperlinks of cells.
#include <cmath>
#include <optional>

#include <comdef.h>

#include "host/office/CellValue.h"
#include "host/office/OfficeError.h"
#include "host/office/Workbook.h"
#include "host/office/XmlText.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

constexpr size_t kMaxCellText = 32767;  // UTF-16 units a cell can hold

// Where wchar_t is 32 bits wide, a character above 0xFFFF is one element but two UTF-16 units:
// U+1F600 counts as 2. With 16-bit wchar_t each surrogate counts as 1, which gives the same total.
size_t Utf16Length(const wchar_t* s, size_t n) {
    size_t units = 0;
    for (size_t i = 0; i < n; ++i) units += static_cast<uint32_t>(s[i]) > 0xFFFF ? 2 : 1;
    return units;
}

constexpr size_t kShortText = 256;  // characters a text converted on the stack may have

// The text into out (kShortText bytes) as it is in UTF-8 when it is all ASCII and short (the
// common case); false otherwise.
bool ShortAscii(char* out, const wchar_t* s, size_t n) {
    // This bound protects out, which has room for kShortText bytes. No terminator is written, so
    // the caller must keep n; after a false result out may be partly filled.
    if (n > kShortText) return false;
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<uint32_t>(s[i]) >= 0x80) return false;
        out[i] = static_cast<char>(s[i]);
    }
    return true;
}

[[noreturn]] void ThrowTypeMismatch(VARTYPE vt) {
    throw OfficeError(DISP_E_TYPEMISMATCH, L"A value of this type (VARTYPE " + std::to_wstring(vt) +
                                               L") cannot be written into a cell.");
}

// The default value of an automation object (DISPID_VALUE), as the application takes it.
bool DefaultValue(IDispatch* object, VARIANT* out) {
    // Only one level is followed: an object whose default value is again an object counts as a
    // failure.
    if (!object) return false;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return SUCCEEDED(object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                    out, nullptr, nullptr)) &&
           out->vt != VT_DISPATCH;
}

}  // namespace

// Works in three stages: unwrap references and objects, handle clearing, then convert into a local
// Cell that is copied to the sheet at the end. A value the conversion refuses therefore leaves the
// target cell as it was.
void Workbook::SetValue(Sheet& sheet, CellPos pos, const VARIANT& input) {
    if (!sheet.ws) ThrowRefused(L"Only cells of worksheets can be written.");
    // A copy only for a value passed by reference or an object's default value; plain values
    // are read in place.
    std::optional<_variant_t> copy;
    const VARIANT* source = &input;
    if (input.vt & VT_BYREF) {
        if (FAILED(VariantCopyInd(&copy.emplace(), &input))) ThrowTypeMismatch(input.vt);
        source = &*copy;
    }
    // Tested after the reference is resolved, so that a reference to an object is handled too.
    if (source->vt == VT_DISPATCH) {
        // The result goes into a separate variant because source may be *copy itself, and its
        // object must stay alive during the call.
        _variant_t inner;
        if (!DefaultValue(source->pdispVal, &inner)) ThrowTypeMismatch(VT_DISPATCH);
        if (!copy) copy.emplace();
        *copy = inner;
        source = &*copy;
    }
    const VARIANT& value = *source;
    SheetData& data = sheet.ws->Data();
    const VARTYPE vt = value.vt;
    // SysStringLen gives 0 for a null BSTR, so a null string and an empty one both clear the cell.
    if (vt == VT_EMPTY || vt == VT_NULL || (vt == VT_BSTR && SysStringLen(value.bstrVal) == 0)) {
        // Clearing keeps the cell's format; a cell that is not there stays away.
        if (!data.Find(pos.row, pos.col)) return;
        Cell& cell = data.At(pos.row, pos.col);
        // Must be read before flags is zeroed below, or the loss of the formula would go unnoticed
        // and the calculation chain would be taken as still valid.
        if (cell.flags & Cell::kFormula) m_formulaCellChanged = true;
        cell.kind = CellKind::Blank;
        cell.flags = 0;
        cell.ref = 0;
        sheet.ws->dirty = true;
        m_valuesWritten = true;
        return;
    }

    Cell written;  // kind and value; the format is the cell's own unless a date needs one
    // Three states: unset for values that are not dates, 0 for a date alone, 1 for a date with a
    // time.
    std::optional<uint32_t> dateStyle;
    switch (vt) {
        case VT_BSTR: {
            UINT length = SysStringLen(value.bstrVal);
            char ascii[kShortText];
            std::string_view text;
            // Each ASCII character is one UTF-16 unit, and at most 256 of them fit the buffer, so
            // the length limit needs no check on this path.
            if (ShortAscii(ascii, value.bstrVal, length)) {
                text = std::string_view(ascii, length);
            } else {
                // The limit is in UTF-16 units, not characters: 16384 characters above 0xFFFF make
                // 32768 units, one too many.
                if (Utf16Length(value.bstrVal, length) > kMaxCellText)
                    ThrowRefused(L"A cell can hold at most 32767 characters; the text has " +
                                 std::to_wstring(length) + L".");
                m_scratch.clear();  // reused from cell to cell
                KrAppendUtf8(m_scratch, std::wstring_view(value.bstrVal, length));
                text = m_scratch;
            }
            written.kind = CellKind::Shared;
            written.ref = m_strings.Add(text);
            break;
        }
        case VT_BOOL:
            written.kind = CellKind::Bool;
            // VARIANT_TRUE is -1; the cell gets 1.
            written.number = value.boolVal ? 1 : 0;
            break;
        case VT_I1:
            written.kind = CellKind::Number;
            written.number = value.cVal;
            break;
        case VT_UI1:
            written.kind = CellKind::Number;
            written.number = value.bVal;
            break;
        case VT_I2:
            written.kind = CellKind::Number;
            written.number = value.iVal;
            break;
        case VT_UI2:
            written.kind = CellKind::Number;
            written.number = value.uiVal;
            break;
        case VT_I4:
            written.kind = CellKind::Number;
            written.number = value.lVal;
            break;
        case VT_UI4:
            written.kind = CellKind::Number;
            written.number = value.ulVal;
            break;
        case VT_INT:
            written.kind = CellKind::Number;
            written.number = value.intVal;
            break;
        case VT_UINT:
            written.kind = CellKind::Number;
            written.number = value.uintVal;
            break;
        case VT_I8:
            written.kind = CellKind::Number;
            // A double holds integers exactly only up to 2^53, so larger values may be rounded:
            // 9007199254740993 becomes 9007199254740992.
            written.number = static_cast<double>(value.llVal);
            break;
        case VT_UI8:
            written.kind = CellKind::Number;
            written.number = static_cast<double>(value.ullVal);
            break;
        case VT_R8:
        case VT_R4:
            written.number = vt == VT_R8 ? value.dblVal : value.fltVal;
            // A cell has no form for infinity or NaN, so these become the Num error rather than a
            // number.
            if (std::isfinite(written.number)) {
                written.kind = CellKind::Number;
            } else {
                written.kind = CellKind::Error;
                written.ref = static_cast<uint64_t>(CellError::Num);
            }
            break;
        case VT_CY:
        case VT_DECIMAL: {
            _variant_t real;
            // Neither type can be read as a double in place: currency is an integer scaled by
            // 10000, so 12.34 is held as 123400. The conversion goes to a variant of its own,
            // leaving the caller's value untouched.
            if (FAILED(VariantChangeType(&real, &value, 0, VT_R8))) ThrowTypeMismatch(vt);
            if (std::isfinite(real.dblVal)) {
                written.kind = CellKind::Number;
                written.number = real.dblVal;
            } else {
                written.kind = CellKind::Error;
                written.ref = static_cast<uint64_t>(CellError::Num);
            }
            break;
        }
        case VT_DATE: {
            // The serial depends on the workbook's date system: 1 January 1904 is 1462 in the 1900
            // system and 0 in the 1904 one.
            auto serial = DateToSerial(value.date, m_date1904);
            if (!serial) {
                // A date the workbook's calendar cannot show is kept as its text.
                _variant_t text;
                // dateStyle stays unset on this path, so the text does not get a date format.
                if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) ThrowTypeMismatch(vt);
                written.kind = CellKind::Shared;
                written.ref = m_strings.Add(KrToUtf8(text.bstrVal ? text.bstrVal : L""));
                break;
            }
            written.kind = CellKind::Number;
            written.number = *serial;
            dateStyle = HasTimeOfDay(value.date) ? 1u : 0u;
            break;
        }
        case VT_ERROR: {
            // Only codes that have a cell error to match are accepted; any other is a type
            // mismatch.
            auto error = ErrorFromScode(value.scode);
            if (!error) ThrowTypeMismatch(vt);
            written.kind = CellKind::Error;
            written.ref = static_cast<uint64_t>(*error);
            break;
        }
        default:
            // This call never returns, so past the switch the kind and its value have been set.
            ThrowTypeMismatch(vt);
    }

    // The cell is fetched only now, after the conversions that can throw, so a refused value does
    // not add an empty cell to the sheet.
    Cell& cell = data.At(pos.row, pos.col);
    if (cell.flags & Cell::kFormula) m_formulaCellChanged = true;
    cell.kind = written.kind;
    cell.flags = 0;
    // Only the field that belongs to the kind is assigned; GetValue chooses between number and ref
    // by the same kinds.
    if (written.kind == CellKind::Number || written.kind == CellKind::Bool)
        cell.number = written.number;
    else
        cell.ref = written.ref;
    // The new format is derived from the cell's present one, and a format that already shows dates
    // is kept. For other values the style is left alone, so a number written into a date-formatted
    // cell reads back as a date.
    if (dateStyle) cell.style = StylesPart().DateStyleFor(cell.style, *dateStyle != 0);
    sheet.ws->dirty = true;
    m_valuesWritten = true;
}

void Workbook::GetValue(Sheet& sheet, CellPos pos, VARIANT* out) {
    // VariantInit does not release what out held, so the caller must pass a variant that owns
    // nothing. From here on each early return leaves it VT_EMPTY.
    VariantInit(out);
    if (!sheet.ws) return;
    const Cell* cell = sheet.ws->Data().Find(pos.row, pos.col);
    if (!cell) return;
    _variant_t result;
    switch (cell->kind) {
        case CellKind::Blank:
            break;
        case CellKind::Number:
            // The cell stores just a number; its format alone makes it a date. In the 1900 system
            // 45000.5 reads as noon on 15 March 2023 under a date format, and as the plain number
            // otherwise.
            if (StylesPart().IsDateStyle(cell->style)) {
                result.vt = VT_DATE;
                result.date = SerialToDate(cell->number, m_date1904);
            } else {
                result = cell->number;
            }
            break;
        case CellKind::Bool:
            result = _variant_t(cell->number != 0);
            break;
        case CellKind::Shared:
            // For cells loaded from the file the index was checked against the table when the
            // workbook was opened.
            result = KrFromUtf8(m_strings.Text(static_cast<uint32_t>(cell->ref))).c_str();
            break;
        case CellKind::Error:
            result.vt = VT_ERROR;
            result.scode = ScodeFromError(static_cast<CellError>(cell->ref));
            break;
        case CellKind::Raw: {
            pugi::xml_document doc;
            // A raw cell is kept as its XML text in the pool m_raw, which the sheets share, and is
            // parsed anew on each read.
            std::string_view raw = m_raw.At(static_cast<uint32_t>(cell->ref));
            // parse_ws_pcdata keeps text made only of white space; by default pugixml drops it,
            // and a cell holding a single space would read as empty. Text that does not parse
            // gives an empty value.
            if (!doc.load_buffer(raw.data(), raw.size(), pugi::parse_default | pugi::parse_ws_pcdata)) break;
            pugi::xml_node c = doc.first_child();
            std::string_view type = c.attribute("t").value();
            pugi::xml_node v = ChildNamed(c, "v");
            // Tested before the missing <v> check, since inline text sits under <is> and such a
            // cell normally has no <v>.
            if (type == "inlineStr") {
                std::string text;
                pugi::xml_node is = ChildNamed(c, "is");
                // Plain text and rich text runs are joined in order: runs "Ab" and "c" give "Abc".
                // Other children, such as phonetic hints, are left out.
                for (pugi::xml_node part : is.children()) {
                    if (IsElement(part, "t")) text += part.text().get();
                    if (IsElement(part, "r")) text += ChildNamed(part, "t").text().get();
                }
                result = KrFromUtf8(UnescapeXstring(text)).c_str();
            } else if (!v) {
                // A cell without a stored value, such as a formula that was never calculated,
                // reads as empty.
                break;
            } else if (type == "str") {
                // Type "str" carries its text in <v> itself, while "s" carries an index into the
                // shared strings.
                result = KrFromUtf8(UnescapeXstring(v.text().get())).c_str();
            } else if (type == "s") {
                result = KrFromUtf8(m_strings.Text(v.text().as_uint())).c_str();
            } else if (type == "b") {
                result = _variant_t(v.text().as_int() != 0);
            } else if (type == "e") {
                result.vt = VT_ERROR;
                result.scode = ScodeFromError(CellError::NA);
            } else {
                result = v.text().as_double();
            }
            break;
        }
    }
    *out = result.Detach();
}

void Workbook::AddHyperlink(Sheet& sheet, CellPos pos, std::wstring_view address,
                            std::wstring_view subAddress, std::wstring_view screenTip,
                            std::wstring_view textToDisplay) {
    if (!sheet.ws) ThrowRefused(L"Only cells of worksheets can carry hyperlinks.");
    std::wstring target(address);
    std::wstring location(subAddress);
    // An explicit subAddress wins over the place after "#". A lone "#" with no subAddress leaves
    // both strings empty and is refused by the next check.
    if (!target.empty() && target.front() == L'#') {
        // "#Sheet2!A1" is a place in this workbook.
        if (location.empty()) location = target.substr(1);
        target.clear();
    }
    if (target.empty() && location.empty())
        ThrowRefused(L"A hyperlink needs an address or a place in the workbook.");
    // An empty cell shows the link's text, as in the application.
    const Cell* cell = sheet.ws->Data().Find(pos.row, pos.col);
    if (!cell || cell->kind == CellKind::Blank) {
        // The shown text is the first of textToDisplay, the address and the place that is not
        // empty. A cell that already has content keeps it, even when textToDisplay is given.
        std::wstring shown(textToDisplay.empty() ? (target.empty() ? location : target)
                                                 : std::wstring(textToDisplay));
        // Built from a wide string, the variant is a BSTR, so a link shown as "2024" is stored as
        // text, not as a number.
        _variant_t text(shown.c_str());
        // SetValue may throw, for instance when the text is too long; it runs before SetHyperlink,
        // so no link is left on a cell whose text was refused. It can also add a cell, so the
        // pointer found above is not used again.
        SetValue(sheet, pos, text);
    }
    sheet.ws->SetHyperlink(pos, KrToUtf8(target), KrToUtf8(location), KrToUtf8(screenTip),
                           KrToUtf8(textToDisplay));
}

}  // namespace kr::office
