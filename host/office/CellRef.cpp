/*
 * Converts between A1 addresses and row and column numbers that start at 1. Parsing is written
 * once as templates for narrow and wide text, and refuses whatever lies outside the sheet. Writing
 * goes through one narrow routine whose ASCII output is widened where needed; it doesn't check
 * that a position is within the sheet.
 */
#include "host/office/CellRef.h"

#include <algorithm>
#include <charconv>

namespace kr::office {

namespace {

// Letters are digits in base 26 with A as 1 and no zero, so "AB" is 1 * 26 + 2 = 28. Three letters
// reach at most 18278, which can't overflow; "XFD" gives 16384, the last column, and "XFE" is
// refused.
template <class Char>
std::optional<uint32_t> Letters(std::basic_string_view<Char> s) {
    if (s.empty() || s.size() > 3) return std::nullopt;
    uint32_t col = 0;
    for (Char c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<Char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') return std::nullopt;
        col = col * 26 + static_cast<uint32_t>(c - 'A' + 1);
    }
    if (col > kMaxColumns) return std::nullopt;
    return col;
}

template <class Char>
std::basic_string_view<Char> Trimmed(std::basic_string_view<Char> s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The whole text must be used up, so "B2x" fails. A row can't start with 0, which rules out both
// "B0" and "B02".
template <class Char>
std::optional<CellPos> Cell(std::basic_string_view<Char> s) {
    s = Trimmed(s);
    size_t i = 0;
    if (i < s.size() && s[i] == '$') ++i;
    size_t letters = i;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
    auto col = Letters(s.substr(letters, i - letters));
    if (!col) return std::nullopt;
    if (i < s.size() && s[i] == '$') ++i;
    if (i >= s.size() || s[i] < '1' || s[i] > '9') return std::nullopt;
    uint64_t row = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        row = row * 10 + static_cast<uint64_t>(s[i] - '0');
        // Testing after each digit keeps a long run of digits from overflowing row.
        if (row > kMaxRows) return std::nullopt;
    }
    return CellPos{static_cast<uint32_t>(row), *col};
}

}  // namespace

std::optional<uint32_t> ColumnFromLetters(std::wstring_view letters) { return Letters(letters); }
std::optional<uint32_t> ColumnFromLetters(std::string_view letters) { return Letters(letters); }

// The last letter comes out first, hence the reversal. Taking 1 off before dividing makes up for
// the missing zero: 52 gives Z, then 51 / 26 = 1 gives A, so "AZ". Column 0 writes nothing, and no
// terminator is added.
char* PutColumnLetters(char* out, uint32_t col) {
    char letters[4];
    int n = 0;
    while (col > 0 && n < 4) {
        letters[n++] = static_cast<char>('A' + (col - 1) % 26);
        col = (col - 1) / 26;
    }
    while (n > 0) *out++ = letters[--n];
    return out;
}

void AppendColumnLetters(std::string& out, uint32_t col) {
    char buffer[4];
    out.append(buffer, PutColumnLetters(buffer, col));
}

std::wstring ColumnLetters(uint32_t col) {
    std::string narrow;
    AppendColumnLetters(narrow, col);
    return std::wstring(narrow.begin(), narrow.end());
}

std::optional<CellPos> ParseCell(std::wstring_view text) { return Cell(text); }
std::optional<CellPos> ParseCell(std::string_view text) { return Cell(text); }

// Corners are sorted, so "H5:A30" becomes A5 to H30. A second colon ends up in the second cell's
// text and fails there.
std::optional<CellRect> ParseRange(std::wstring_view text) {
    size_t colon = text.find(L':');
    if (colon == std::wstring_view::npos) {
        auto cell = ParseCell(text);
        if (!cell) return std::nullopt;
        return CellRect{*cell, *cell};
    }
    auto a = ParseCell(text.substr(0, colon));
    auto b = ParseCell(text.substr(colon + 1));
    if (!a || !b) return std::nullopt;
    return CellRect{{std::min(a->row, b->row), std::min(a->col, b->col)},
                    {std::max(a->row, b->row), std::max(a->col, b->col)}};
}

void AppendCellRef(std::string& out, CellPos pos) {
    AppendColumnLetters(out, pos.col);
    // A 32-bit row has at most 10 digits, so to_chars can't run out of room.
    char buffer[12];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, pos.row);
    (void)ec;
    out.append(buffer, end);
}

std::string CellRef(CellPos pos) {
    std::string out;
    AppendCellRef(out, pos);
    return out;
}

std::wstring CellRefW(CellPos pos) {
    std::string narrow = CellRef(pos);
    return std::wstring(narrow.begin(), narrow.end());
}

}  // namespace kr::office
