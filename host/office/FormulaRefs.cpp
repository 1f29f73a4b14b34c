/*
 * Rewrites sheet names in formula text with a single scan from left to right, without parsing the
 * formula. Text constants are stepped over, a quoted or unquoted name is collected, and only a "!"
 * right after it makes it a sheet reference. Matches go to the replace lambda, which copies the
 * untouched text before them and then the new reference. Names written back follow the same
 * quoting rule as QuotedSheetName.
 */
#include "host/office/FormulaRefs.h"

#include "host/office/CellRef.h"
#include "host/office/SheetNames.h"

namespace kr::office {

namespace {

// Deliberately narrow, as it decides when quotes can be left off: a letter outside ASCII makes a
// name quoted. Reading is wider, since UnquotedChar also accepts characters above 0x7F.
bool PlainNameChar(wchar_t c, bool first) {
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_') return true;
    if (!first && ((c >= L'0' && c <= L'9') || c == L'.')) return true;
    return false;
}

bool LooksLikeReference(std::wstring_view name) {
    // "A1", "XFD1048576" or R1C1 forms would read as cell references.
    if (ParseCell(name)) return true;
    // The test is wider than real R1C1 addresses: besides "RC" and "R1C1" it also catches "CR12".
    // That costs no more than a pair of quotes the name might have done without.
    if (!name.empty() && (name[0] == L'R' || name[0] == L'r' || name[0] == L'C' || name[0] == L'c')) {
        bool digitsOrRc = true;
        for (wchar_t c : name)
            if (!(c == L'R' || c == L'r' || c == L'C' || c == L'c' || (c >= L'0' && c <= L'9')))
                digitsOrRc = false;
        if (digitsOrRc) return true;
    }
    std::wstring upper;
    for (wchar_t c : name) upper += (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    return upper == L"TRUE" || upper == L"FALSE";
}

bool IsPlainName(std::wstring_view name) {
    if (name.empty() || LooksLikeReference(name)) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!PlainNameChar(name[i], i == 0)) return false;
    return true;
}

// Characters that can stand in an unquoted sheet name of a formula.
bool UnquotedChar(wchar_t c) { return PlainNameChar(c, false) || c > 0x7F; }

}  // namespace

// The name It's comes out as 'It''s', and an empty name as a bare pair of quotes.
std::wstring QuotedSheetName(std::wstring_view name) {
    if (IsPlainName(name)) return std::wstring(name);
    std::wstring out = L"'";
    for (wchar_t c : name) {
        out += c;
        if (c == L'\'') out += L'\'';
    }
    out += L'\'';
    return out;
}

std::optional<std::wstring> RenameSheetRefs(std::wstring_view f, std::wstring_view from,
                                            std::optional<std::wstring_view> to) {
    std::wstring out;
    bool changed = false;
    size_t i = 0;
    // Everything in f before this index is already in out, either copied or replaced.
    size_t copied = 0;
    auto replace = [&](size_t start, size_t end, std::wstring_view sheets) {
        // sheets: one name, or "first:last" of a 3-D reference.
        std::wstring replacement;
        // Without a colon, substr(0, npos) takes the whole text as the only part, and the loops
        // below then run once.
        size_t colon = sheets.find(L':');
        std::wstring_view parts[2] = {sheets.substr(0, colon), colon == std::wstring_view::npos
                                                                   ? std::wstring_view()
                                                                   : sheets.substr(colon + 1)};
        bool any = false;
        for (int k = 0; k < (colon == std::wstring_view::npos ? 1 : 2); ++k)
            if (SameSheetName(parts[k], from)) any = true;
        if (!any) return;
        if (!to) {
            // The replaced stretch includes the "!" after the name, and #REF! brings its own, so
            // Sheet1!$A$1 becomes #REF!$A$1.
            replacement = L"#REF!";
        } else {
            std::wstring names;
            for (int k = 0; k < (colon == std::wstring_view::npos ? 1 : 2); ++k) {
                if (k) names += L':';
                names += SameSheetName(parts[k], from) ? std::wstring(*to) : std::wstring(parts[k]);
            }
            replacement = QuotedSheetName(names);
            if (colon != std::wstring_view::npos) {
                // Each end of a 3-D reference quotes as a whole: 'A b:C'.
                bool plain = true;
                // The ends are checked one by one because the colon is no plain character, and
                // testing the joined text would quote every 3-D reference. Renaming Total to "Net
                // 2" in Jan:Total!B2 gives 'Jan:Net 2'!B2.
                for (int k = 0; k < 2; ++k)
                    if (!IsPlainName(SameSheetName(parts[k], from) ? *to : parts[k])) plain = false;
                replacement = plain ? names : QuotedSheetName(names);
            }
            replacement += L'!';
        }
        // For =Sheet1!A1 renamed to "My BOM", start is 1 and end is 8: out receives "=", then 'My
        // BOM'!, and copied moves to 8, leaving A1 for the final append.
        out.append(f.substr(copied, start - copied));
        out += replacement;
        copied = end;
        changed = true;
    };
    while (i < f.size()) {
        wchar_t c = f[i];
        if (c == L'"') {
            // A text constant; "" is a quote inside it.
            ++i;
            while (i < f.size()) {
                if (f[i] == L'"') {
                    if (i + 1 < f.size() && f[i + 1] == L'"') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote. If the text ended without one, i passes the end and
            // the outer loop stops.
            ++i;
            continue;
        }
        // A "]" directly before the name closes a workbook prefix such as [1], so the sheet
        // belongs to another file.
        bool external = i > 0 && f[i - 1] == L']';
        if (c == L'\'') {
            size_t start = i;
            std::wstring name;
            ++i;
            while (i < f.size()) {
                if (f[i] == L'\'') {
                    if (i + 1 < f.size() && f[i + 1] == L'\'') {
                        name += L'\'';
                        i += 2;
                        continue;
                    }
                    break;
                }
                name += f[i++];
            }
            ++i;
            // The name was collected with doubled quotes undone, so it compares as the real sheet
            // name. The replaced stretch runs from the opening quote through the "!".
            if (i < f.size() && f[i] == L'!') {
                if (!external) replace(start, i + 1, name);
                ++i;
            }
            continue;
        }
        if (UnquotedChar(c) && !(c >= L'0' && c <= L'9' && i > 0 && UnquotedChar(f[i - 1]))) {
            size_t start = i;
            // A colon is taken in only when a name character follows, which reads S1:S3!B2 as the
            // one token S1:S3. A plain range such as A1:B2 is also swallowed whole and then left
            // alone, as no "!" follows.
            while (i < f.size() &&
                   (UnquotedChar(f[i]) || (f[i] == L':' && i + 1 < f.size() && UnquotedChar(f[i + 1]))))
                ++i;
            if (i < f.size() && f[i] == L'!' && !external) {
                replace(start, i + 1, f.substr(start, i - start));
                ++i;
            }
            continue;
        }
        ++i;
    }
    if (!changed) return std::nullopt;
    out.append(f.substr(copied));
    return out;
}

}  // namespace kr::office
