// The cells of one worksheet in a compact form: rows in ascending order, each with its cells in
// column order, 16 bytes a cell. Cells the engine does not take apart (formulas, inline and
// formula strings, cells with extra attributes) keep their XML text in the workbook's raw pool.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "host/office/StringPool.h"

namespace kr::office {

enum class CellKind : uint8_t { Blank, Number, Bool, Shared, Error, Raw };

// The error values a cell can hold, as the format writes them.
enum class CellError : uint8_t { Null, Div0, Value, Ref, Name, Num, NA };
std::string_view ErrorText(CellError error);

struct Cell {
    static constexpr uint8_t kFormula = 1;  // a raw cell with a formula

    uint16_t col = 0;  // from 1
    CellKind kind = CellKind::Blank;
    uint8_t flags = 0;
    uint32_t style = 0;  // index into the cell formats
    union {
        double number = 0;  // Number, and Bool as 0 or 1
        uint64_t ref;       // Shared: string index; Error: CellError; Raw: raw pool index
    };
};
static_assert(sizeof(Cell) == 16);

struct Row {
    uint32_t r = 0;
    uint32_t attrs = 0;  // raw pool index + 1 of the row's other attributes (" ht=\"20\""); 0: none
    uint32_t style = 0;  // the format a new cell of the row takes (the row's own format)
    bool styled = false;
    std::pmr::vector<Cell> cells;
};

class SheetData {
public:
    SheetData() = default;
    // A copy's cells are its own (the cells of rows it adds come from its own store).
    SheetData(const SheetData& other);
    SheetData& operator=(const SheetData& other);

    // Reads a sheetData element; raw XML goes into pool. Columns styled in <cols> give the format
    // of new cells in them.
    // false, with the reason in problem, when a row or cell lies outside the sheet.
    bool Load(const pugi::xml_node& sheetData, StringPool& pool, std::string& problem);
    void SetColumnStyles(const pugi::xml_node& cols);

    // The cell, made (with the format its row or column gives) when it does not exist yet.
    Cell& At(uint32_t row, uint32_t col) {
        // Mostly a new cell to the right of the last one of the row written last.
        if (m_hint < m_rows.size()) {
            Row& last = m_rows[m_hint];
            if (last.r == row && !last.cells.empty() && last.cells.back().col < col) {
                Cell& cell = last.cells.emplace_back();
                cell.col = static_cast<uint16_t>(col);
                cell.style = NewCellStyle(last, col);
                return cell;
            }
        }
        return MakeAt(row, col);
    }
    const Cell* Find(uint32_t row, uint32_t col) const;

    const std::vector<Row>& Rows() const { return m_rows; }
    // First and last row and column that hold a cell; false when there is none.
    bool Bounds(uint32_t& firstRow, uint32_t& firstCol, uint32_t& lastRow, uint32_t& lastCol) const;
    // Whether any cell holds a formula.
    bool HasFormulas() const;

    // Appends the XML of the rows [first, last) to out.
    void WriteRows(std::string& out, size_t first, size_t last, std::string_view prefix,
                   const StringPool& pool) const;

private:
    // An empty row whose cells come from the sheet's store.
    Row NewRow(uint32_t r);
    void CopyRows(const SheetData& other);
    Row& RowAt(uint32_t r);
    Cell& MakeAt(uint32_t row, uint32_t col);
    uint32_t NewCellStyle(const Row& row, uint32_t col) const {
        if (row.styled) return row.style;
        return col <= m_columnStyle.size() ? m_columnStyle[col - 1] : 0;
    }
    static void SortCells(std::pmr::vector<Cell>& cells);
    void SortRows();

    // Where the cells of every row come from: one allocation for many rows rather than one a row
    // (what a row no longer uses is given back with the sheet). All rows share it, so moving rows
    // about moves their cells rather than copying them.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> m_cellStore =
        std::make_unique<std::pmr::monotonic_buffer_resource>(size_t{64} * 1024);
    std::vector<Row> m_rows;
    std::vector<uint32_t> m_columnStyle;  // by column - 1; 0 when unstyled
    size_t m_hint = 0;                    // index of the row used last: writes go row by row
};

}  // namespace kr::office
