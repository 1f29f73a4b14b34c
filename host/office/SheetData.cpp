/*
 * Holds the rows and cells of a sheet in compact form and turns them back into XML. Load reads
 * simple cells into small typed records and stores other cells as raw XML in a string pool;
 * WriteRows puts both out again and must be given the pool that the indices refer to. Rows are
 * kept sorted by number and cells by column, without duplicates, because the lookups use binary
 * search and Bounds reads the ends. Cell vectors take their memory from one store owned by the
 * object, so rows have to be made through NewRow.
 */
#include "host/office/SheetData.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "host/office/CellRef.h"
#include "host/office/XmlText.h"

namespace kr::office {

namespace {

// The order is part of the data: Load stores an error's position in this list, and ErrorText uses
// a CellError as the index, so the two must stay in step.
constexpr std::string_view kErrors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

// from_chars accepts neither blanks nor a plus sign in front, so they are stripped first. The
// number must fill the rest: "+1.5 " gives 1.5, while "1.5x" and an empty text fail.
bool ParseDouble(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Digits alone pass; a sign, trailing characters or a number beyond 64 bits give false.
bool ParseUnsigned(std::string_view text, uint64_t& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The attributes a cell may have and still be held in compact form.
bool PlainAttribute(std::string_view name) { return name == "r" || name == "s" || name == "t"; }

}  // namespace

std::string_view ErrorText(CellError error) { return kErrors[static_cast<size_t>(error)]; }

SheetData::SheetData(const SheetData& other) { CopyRows(other); }

SheetData& SheetData::operator=(const SheetData& other) {
    if (this != &other) {
        // The old rows go with their store, so that assigning again does not pile up cells.
        m_rows.clear();
        // The rows had to be cleared before this, because their cell vectors give memory back to
        // the old store and it must still exist then.
        m_cellStore = std::make_unique<std::pmr::monotonic_buffer_resource>(size_t{64} * 1024);
        CopyRows(other);
    }
    return *this;
}

// Rows are made with NewRow and then filled, since a copy-constructed pmr vector would use the
// default memory resource instead of this object's store. Pool indices in attributes and raw cells
// are copied unchanged, so the copy depends on the same pool contents.
void SheetData::CopyRows(const SheetData& other) {
    m_rows.reserve(other.m_rows.size());
    for (const Row& from : other.m_rows) {
        Row& row = m_rows.emplace_back(NewRow(from.r));
        row.attrs = from.attrs;
        row.style = from.style;
        row.styled = from.styled;
        row.cells.assign(from.cells.begin(), from.cells.end());
    }
    m_columnStyle = other.m_columnStyle;
    m_hint = other.m_hint;
}

Row SheetData::NewRow(uint32_t r) {
    Row row{r, 0, 0, false, std::pmr::vector<Cell>(m_cellStore.get())};
    return row;
}

// Spreads the column ranges into one style per column, with column 1 at index 0. A range from 2 to
// 4 with style 5 gives 0, 5, 5, 5. Columns past the end of the vector have no entry, and a missing
// max reads as 0, which makes the range empty and skips it.
void SheetData::SetColumnStyles(const pugi::xml_node& cols) {
    m_columnStyle.clear();
    for (pugi::xml_node col : cols.children()) {
        if (!IsElement(col, "col")) continue;
        uint32_t style = col.attribute("style").as_uint();
        if (style == 0) continue;
        uint32_t min = std::max(1u, col.attribute("min").as_uint());
        uint32_t max = std::min(kMaxColumns, col.attribute("max").as_uint());
        if (max < min) continue;
        if (m_columnStyle.size() < max) m_columnStyle.resize(max, 0);
        std::fill(m_columnStyle.begin() + (min - 1), m_columnStyle.begin() + max, style);
    }
}

// On failure, problem says why and the rows read so far remain, so the object should not be used
// as a loaded sheet. Indices that go into the pool stay tied to it for as long as the rows live.
bool SheetData::Load(const pugi::xml_node& sheetData, StringPool& pool, std::string& problem) {
    m_rows.clear();
    m_hint = 0;
    // Rows and cells are taken in the order the file has them and put in order once at the end, so
    // that a sheet written bottom up (or right to left) loads in n log n as well.
    bool rowsInOrder = true;
    uint32_t nextRow = 1;
    for (pugi::xml_node rowNode : sheetData.children()) {
        if (!IsElement(rowNode, "row")) continue;
        // A row without a number follows the one before it: after row 5 comes row 6. Cells without
        // a reference are placed in the same way.
        uint32_t r = nextRow;
        if (pugi::xml_attribute number = rowNode.attribute("r")) {
            uint64_t n = 0;
            if (!ParseUnsigned(number.value(), n) || n < 1 || n > kMaxRows) {
                problem = std::string("row number '") + number.value() + "' is outside the sheet";
                return false;
            }
            r = static_cast<uint32_t>(n);
        }
        if (r > kMaxRows) {
            problem = "it has more rows than a sheet can hold";
            return false;
        }
        nextRow = r + 1;
        // Equal numbers count as out of order too, so that a repeated row reaches SortRows and is
        // merged.
        if (!m_rows.empty() && m_rows.back().r >= r) rowsInOrder = false;
        Row& row = m_rows.emplace_back(NewRow(r));
        // Reserving the exact count matters here: the store does not reuse memory that a growing
        // vector gives up.
        row.cells.reserve(static_cast<size_t>(std::count_if(
            rowNode.children().begin(), rowNode.children().end(),
            [](const pugi::xml_node& c) { return IsElement(c, "c"); })));
        bool cellsInOrder = true;
        std::string attrs;
        bool customFormat = false;
        for (pugi::xml_attribute a : rowNode.attributes()) {
            std::string_view name = a.name();
            // The row number is written from Row::r, and spans is an optional hint that added
            // cells could make untrue.
            if (name == "r" || name == "spans") continue;
            if (name == "customFormat") customFormat = a.as_bool();
            if (name == "s") row.style = a.as_uint();
            attrs += ' ';
            attrs += name;
            attrs += "=\"";
            AppendXmlEscaped(attrs, a.value(), true);
            attrs += '"';
        }
        row.styled = customFormat;
        // A row style counts only together with customFormat, though the attribute itself is still
        // kept in the text.
        if (!customFormat) row.style = 0;
        // Stored as the pool index plus one, so that 0 can mean no attributes.
        if (!attrs.empty()) row.attrs = pool.Append(attrs) + 1;

        uint32_t nextCol = 1;
        for (pugi::xml_node c : rowNode.children()) {
            if (!IsElement(c, "c")) continue;
            uint32_t col = nextCol;
            if (pugi::xml_attribute ref = c.attribute("r")) {
                auto pos = ParseCell(std::string_view(ref.value()));
                if (!pos) {
                    problem = std::string("the cell '") + ref.value() + "' is outside the sheet";
                    return false;
                }
                col = pos->col;
            } else {
                if (col > kMaxColumns) {
                    problem = "row " + std::to_string(r) + " has more cells than a sheet has columns";
                    return false;
                }
                // Written with its place, so that the cell stays where it is when others are added.
                c.prepend_attribute("r") = CellRef({r, col}).c_str();
            }
            nextCol = col + 1;

            // A cell becomes compact only if nothing would be lost: no attributes beyond r, s and
            // t, and no child element but v. A cell at B2 with style 3, type "s" and value 12
            // becomes column 2, style 3, Shared, ref 12. A formula, an inline string or an
            // unreadable value sends it to Raw.
            Cell cell;
            cell.col = static_cast<uint16_t>(col);
            cell.style = c.attribute("s").as_uint();
            std::string_view type = c.attribute("t").value();
            pugi::xml_node v;
            bool plain = true;
            for (pugi::xml_attribute a : c.attributes())
                if (!PlainAttribute(a.name())) plain = false;
            bool formula = false;
            for (pugi::xml_node child : c.children()) {
                if (child.type() != pugi::node_element) continue;
                if (IsElement(child, "v"))
                    v = child;
                else {
                    plain = false;
                    if (IsElement(child, "f")) formula = true;
                }
            }
            std::string_view text = v ? v.text().get() : "";
            uint64_t index = 0;
            double number = 0;
            // No value element means a blank cell, whatever its type says; the style is what
            // remains of it.
            if (plain && !v) {
                cell.kind = CellKind::Blank;
            } else if (plain && type == "s" && ParseUnsigned(text, index)) {
                cell.kind = CellKind::Shared;
                cell.ref = index;
            } else if (plain && type == "b" && (text == "0" || text == "1")) {
                cell.kind = CellKind::Bool;
                cell.number = text == "1" ? 1 : 0;
            } else if (plain && (type.empty() || type == "n") && ParseDouble(text, number)) {
                cell.kind = CellKind::Number;
                cell.number = number;
            } else if (plain && type == "e" &&
                       std::find(std::begin(kErrors), std::end(kErrors), text) != std::end(kErrors)) {
                cell.kind = CellKind::Error;
                cell.ref = static_cast<uint64_t>(std::find(std::begin(kErrors), std::end(kErrors), text) -
                                                 std::begin(kErrors));
            } else {
                cell.kind = CellKind::Raw;
                // Taken after the missing reference was filled in above, so the raw text carries
                // its place. The formula flag is set now so that HasFormulas need not parse this
                // text again.
                cell.ref = pool.Append(ToXml(c));
                if (formula) cell.flags |= Cell::kFormula;
            }
            if (!row.cells.empty() && row.cells.back().col >= cell.col) cellsInOrder = false;
            row.cells.push_back(cell);
        }
        if (!cellsInOrder) SortCells(row.cells);
    }
    if (!rowsInOrder) SortRows();
    return true;
}

// Sorts, then closes the gaps in place. The sort must be stable for the last to win: B, A, B
// becomes A, B, B and then A with the second B.
void SheetData::SortCells(std::pmr::vector<Cell>& cells) {
    // The last of several cells at one place wins, as it did when they were read one by one.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.col < b.col; });
    size_t out = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].col == cells[i].col)
            cells[out - 1] = cells[i];
        else
            cells[out++] = cells[i];
    }
    cells.resize(out);
}

void SheetData::SortRows() {
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.r < b.r; });
    // A row given twice: one row, with the attributes of the first and the cells of both.
    size_t out = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (out > 0 && m_rows[out - 1].r == m_rows[i].r) {
            Row& into = m_rows[out - 1];
            into.cells.insert(into.cells.end(), m_rows[i].cells.begin(), m_rows[i].cells.end());
            // The cells of the later row were appended after those of the earlier one, so on the
            // same column the later cell wins.
            SortCells(into.cells);
        } else {
            if (out != i) m_rows[out] = std::move(m_rows[i]);
            ++out;
        }
    }
    m_rows.resize(out);
}

// Finds or creates a row, trying the cheap cases first: the row used last, the one after it, then
// a new row at the end. Filling a sheet from top to bottom thus needs no search. Other rows are
// found by binary search, and inserting one moves the rows behind it. The reference holds until a
// row is next added.
Row& SheetData::RowAt(uint32_t r) {
    if (m_hint < m_rows.size() && m_rows[m_hint].r == r) return m_rows[m_hint];
    if (m_hint + 1 < m_rows.size() && m_rows[m_hint + 1].r == r) return m_rows[++m_hint];
    if (m_rows.empty() || m_rows.back().r < r) {
        // A new row at the end is most likely as long as the one before it.
        size_t expected = m_rows.empty() ? 0 : m_rows.back().cells.size();
        m_rows.push_back(NewRow(r));
        m_rows.back().cells.reserve(expected);
        m_hint = m_rows.size() - 1;
        return m_rows.back();
    }
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), r,
                               [](const Row& row, uint32_t n) { return row.r < n; });
    if (it == m_rows.end() || it->r != r) {
        it = m_rows.insert(it, NewRow(r));
    }
    m_hint = static_cast<size_t>(it - m_rows.begin());
    return *it;
}

// An existing cell is returned as it is, with its own style; a new one gets its style from
// NewCellStyle. The column is not checked here, so the caller must pass one within the sheet.
// Adding another cell to the row can make the reference invalid.
Cell& SheetData::MakeAt(uint32_t r, uint32_t col) {
    Row& row = RowAt(r);
    auto& cells = row.cells;
    const bool atEnd = cells.empty() || cells.back().col < col;
    auto place = cells.end();
    if (!atEnd) {
        place = std::lower_bound(cells.begin(), cells.end(), col,
                                 [](const Cell& cell, uint32_t c) { return cell.col < c; });
        if (place != cells.end() && place->col == col) return *place;
    }
    Cell cell;
    cell.col = static_cast<uint16_t>(col);
    cell.style = NewCellStyle(row, col);
    return *cells.insert(place, cell);
}

// Creates nothing and leaves m_hint alone, which keeps it const; a missing row or cell gives null.
const Cell* SheetData::Find(uint32_t r, uint32_t col) const {
    auto row =
        std::lower_bound(m_rows.begin(), m_rows.end(), r, [](const Row& x, uint32_t n) { return x.r < n; });
    if (row == m_rows.end() || row->r != r) return nullptr;
    auto cell = std::lower_bound(row->cells.begin(), row->cells.end(), col,
                                 [](const Cell& x, uint32_t c) { return x.col < c; });
    if (cell == row->cells.end() || cell->col != col) return nullptr;
    return &*cell;
}

// Rows with attributes but no cells do not count. With B to D in row 2 and A to C in row 5, the
// result is rows 2 to 5 and columns 1 to 4. If there are no cells it returns false and leaves the
// arguments untouched.
bool SheetData::Bounds(uint32_t& firstRow, uint32_t& firstCol, uint32_t& lastRow, uint32_t& lastCol) const {
    bool any = false;
    for (const Row& row : m_rows) {
        if (row.cells.empty()) continue;
        if (!any) {
            firstRow = row.r;
            firstCol = row.cells.front().col;
            lastCol = row.cells.back().col;
            any = true;
        }
        lastRow = row.r;
        firstCol = std::min<uint32_t>(firstCol, row.cells.front().col);
        lastCol = std::max<uint32_t>(lastCol, row.cells.back().col);
    }
    return any;
}

bool SheetData::HasFormulas() const {
    for (const Row& row : m_rows)
        for (const Cell& cell : row.cells)
            if (cell.flags & Cell::kFormula) return true;
    return false;
}

namespace {

// Writers at a place made big enough beforehand; each returns the end of what it wrote.
char* Put(char* w, std::string_view text) {
    if (!text.empty()) std::memcpy(w, text.data(), text.size());  // an empty view may have no data
    return w + text.size();
}

// The largest 64-bit number has 20 digits, so to_chars cannot run out of room here.
char* PutUnsigned(char* w, unsigned long long value) { return std::to_chars(w, w + 20, value).ptr; }

}  // namespace

// Writes the rows at positions first up to but not including last, which are places in m_rows and
// not row numbers, so a caller can write a sheet in pieces. A last beyond the end is allowed. The
// prefix p goes before each element name, and raw cells are copied as they were stored.
void SheetData::WriteRows(std::string& out, size_t first, size_t last, std::string_view p,
                          const StringPool& pool) const {
    // A row is written into room made for its longest possible text, then cut to what it took:
    // a cell in compact form takes at most a few dozen characters besides its prefixes.
    const size_t perCell = 160 + 4 * p.size();
    for (size_t i = first; i < last && i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.cells.empty() && row.attrs == 0) continue;
        std::string_view attrs = row.attrs ? pool.At(row.attrs - 1) : std::string_view();
        size_t room = 48 + 2 * p.size() + attrs.size() + perCell * row.cells.size();
        // Raw cells can be of any length, so their real size is added on top.
        for (const Cell& cell : row.cells)
            if (cell.kind == CellKind::Raw) room += pool.At(static_cast<uint32_t>(cell.ref)).size();
        const size_t at = out.size();
        out.resize(at + room);
        // Taken after the resize, which may have moved the buffer.
        char* const begin = out.data() + at;
        char* w = begin;
        *w++ = '<';
        w = Put(w, p);
        w = Put(w, "row r=\"");
        w = PutUnsigned(w, row.r);
        *w++ = '"';
        // The stored text starts with a blank, so it can follow the closing quote directly.
        w = Put(w, attrs);
        if (row.cells.empty()) {
            w = Put(w, "/>");
            out.resize(at + static_cast<size_t>(w - begin));
            continue;
        }
        *w++ = '>';
        for (const Cell& cell : row.cells) {
            if (cell.kind == CellKind::Raw) {
                w = Put(w, pool.At(static_cast<uint32_t>(cell.ref)));
                continue;
            }
            *w++ = '<';
            w = Put(w, p);
            w = Put(w, "c r=\"");
            w = PutColumnLetters(w, cell.col);
            w = PutUnsigned(w, row.r);
            *w++ = '"';
            if (cell.style) {
                w = Put(w, " s=\"");
                w = PutUnsigned(w, cell.style);
                *w++ = '"';
            }
            switch (cell.kind) {
                case CellKind::Blank:
                    w = Put(w, "/>");
                    // Goes on to the next cell, skipping the value and end tags below, as the
                    // element is already closed.
                    continue;
                case CellKind::Number:
                    w = Put(w, "><");
                    break;
                case CellKind::Bool:
                    w = Put(w, " t=\"b\"><");
                    break;
                case CellKind::Shared:
                    w = Put(w, " t=\"s\"><");
                    break;
                case CellKind::Error:
                    w = Put(w, " t=\"e\"><");
                    break;
                case CellKind::Raw:
                    break;
            }
            w = Put(w, p);
            w = Put(w, "v>");
            switch (cell.kind) {
                case CellKind::Number:
                    w = FormatNumber(w, cell.number);
                    break;
                case CellKind::Bool:
                    *w++ = cell.number != 0 ? '1' : '0';
                    break;
                case CellKind::Shared:
                    w = PutUnsigned(w, cell.ref);
                    break;
                case CellKind::Error: {
                    std::string text;
                    AppendXmlEscaped(text, ErrorText(static_cast<CellError>(cell.ref)));
                    w = Put(w, text);
                    break;
                }
                default:
                    break;
            }
            w = Put(w, "</");
            w = Put(w, p);
            w = Put(w, "v></");
            w = Put(w, p);
            w = Put(w, "c>");
        }
        w = Put(w, "</");
        w = Put(w, p);
        w = Put(w, "row>");
        // Cuts off the unused room, so that the next row starts right after this one.
        out.resize(at + static_cast<size_t>(w - begin));
    }
}

}  // namespace kr::office
