/*
 * Reads the text file beside a document into lists of typed properties, checking each name and
 * value against the model on the way. The bytes are loaded with a size limit, decoded as UTF-8 and
 * then parsed line by line, with the current section deciding where a value goes. The first line
 * that does not fit ends the reading through Refuse, which sets both the message and the result.
 * The caller's info may then hold the lines read before it, so it is to be used only after a
 * success.
 */
#include "host/plm/documents/DocumentInfoFile.h"

#include <windows.h>

#include <cstdio>

#include "host/win/kernel/PathLayer.h"
#include "host/win/kernel/Utf.h"

namespace {

constexpr long kMaxInfoSize = 64 * 1024;

// Text of nothing but spaces ends with begin equal to end and gives an empty string.
std::wstring Trim(std::wstring_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && KrIsSpace(text[begin])) ++begin;
    while (end > begin && KrIsSpace(text[end - 1])) --end;
    return std::wstring(text.substr(begin, end - begin));
}

bool SameText(std::wstring_view x, std::wstring_view y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (KrToLower(x[i]) != KrToLower(y[i])) return false;
    return true;
}

HRESULT Refuse(std::wstring& error, int line, const std::wstring& why) {
    error = L"line " + std::to_wstring(line) + L": " + why;
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

}  // namespace

// The ending is added, not exchanged, so "a.dwg" and "a.dxf" in one folder have separate info
// files.
std::wstring KrDocumentInfoPath(const std::wstring& filePath) { return filePath + L".info"; }

HRESULT KrReadDocumentInfo(const std::wstring& filePath, const kr::store::Model& model, const std::wstring& partClass,
                           const std::wstring& drawingClass, const std::wstring& childLink, KrDocumentInfo& info,
                           std::wstring& error) {
    info = {};
    error.clear();
    const std::string native = KrResolvePath(KrDocumentInfoPath(filePath));
    // S_FALSE is a success code: callers that test with FAILED go on with the empty info.
    if (native.empty()) return S_FALSE;
    FILE* file = std::fopen(native.c_str(), "rb");
    if (file == nullptr) return S_FALSE;
    std::string bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
        // Tested after each block, so a huge file stops the loop at most one buffer past the
        // limit. Exactly 65536 bytes still pass.
        if (bytes.size() > static_cast<size_t>(kMaxInfoSize)) {
            std::fclose(file);
            return Refuse(error, 0, L"the file is larger than 64 KiB");
        }
    }
    std::fclose(file);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    bool replaced = false;
    const std::wstring text = KrFromUtf8(bytes, replaced);
    if (replaced) return Refuse(error, 0, L"the file is not UTF-8 text");

    enum class Section { None, Part, Drawing, Child } section = Section::None;
    int lineNo = 0;
    size_t start = 0;
    // For "a\nb" start goes 0, 2, 4 and the loop ends at 4, past the size of 3. The end of the
    // text closes the last line just as a line break does.
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = Trim(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
        ++lineNo;
        // A "#" counts as a comment only at the start of a line; in "Name = Bolt # 5" it belongs
        // to the value.
        if (line.empty() || line[0] == L'#') continue;
        if (line.front() == L'[') {
            if (line.back() != L']') return Refuse(error, lineNo, L"a section name ends with \"]\"");
            const std::wstring name = Trim(std::wstring_view(line).substr(1, line.size() - 2));
            if (SameText(name, L"part")) {
                section = Section::Part;
            } else if (SameText(name, L"drawing")) {
                section = Section::Drawing;
            } else if (SameText(name, L"child")) {
                section = Section::Child;
                // Each [child] heading opens a new child, which back() relies on below. A repeated
                // [part] or [drawing] adds to the same list instead.
                info.children.emplace_back();
            } else {
                return Refuse(error, lineNo, L"unknown section [" + name + L"]");
            }
            continue;
        }
        // The first "=" splits the line, so "Note = a=b" gives the value "a=b".
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) return Refuse(error, lineNo, L"a line is \"name = value\"");
        if (section == Section::None) return Refuse(error, lineNo, L"a value before the first section");
        const std::wstring name = Trim(std::wstring_view(line).substr(0, equals));
        const std::wstring value = Trim(std::wstring_view(line).substr(equals + 1));
        const kr::store::PropertyDef* def = nullptr;
        bool attribute = false;
        if (section == Section::Child) {
            // The link's attributes are asked first: a name known to both the link class and the
            // part class goes on the link.
            def = model.FindAttribute(childLink, name);
            attribute = def != nullptr;
        }
        if (def == nullptr) def = model.FindProperty(section == Section::Drawing ? drawingClass : partClass, name);
        if (def == nullptr) return Refuse(error, lineNo, L"no property \"" + name + L"\"");
        auto parsed = kr::store::ParseValue(def->type, value);
        if (!parsed) return Refuse(error, lineNo, L"\"" + value + L"\" is no value of \"" + name + L"\"");
        // Stored under the model's spelling of the name, not the file's.
        kr::store::Property property{def->name, *parsed};
        switch (section) {
            case Section::Part: info.part.push_back(std::move(property)); break;
            case Section::Drawing: info.drawing.push_back(std::move(property)); break;
            // This is the Child section, since None was refused above.
            default:
                (attribute ? info.children.back().attributes : info.children.back().properties)
                    .push_back(std::move(property));
                break;
        }
    }
    return S_OK;
}
