/*
 * Computes names of package parts purely as text, in a form without a leading slash. ResolveTarget
 * turns a relationship's target into such a name, and RelativeTarget goes the other way; both
 * start from the folder of the source part. No state is kept, and whether a name is in use is
 * asked through the caller's function.
 */
#include "host/office/PartName.h"

#include <vector>

namespace kr::office {

namespace {

// The trailing slash is kept so that a target can be appended directly; a part at the root gives
// "".
std::string FolderOf(std::string_view part) {
    size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // "%20" becomes a space, while a sequence that is cut off or not hexadecimal stays as
        // written.
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Empty pieces are kept: "xl/" gives "xl" and "", and an empty path gives one empty piece. Callers
// have to drop those they do not want.
std::vector<std::string> Split(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// From "xl/worksheets/sheet1.xml", the target "../media/a%20b.png" gives "xl/media/a b.png". A
// target with a leading slash ignores the source folder.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target) {
    std::string path = PercentDecoded(target);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (!path.empty() && path[0] == '/')
        path.erase(0, 1);
    else
        path = FolderOf(sourcePart) + path;
    std::vector<std::string> out;
    for (std::string& part : Split(path)) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so the result cannot climb above the
            // package root.
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(std::move(part));
    }
    std::string joined;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) joined += '/';
        joined += out[i];
    }
    return joined;
}

std::string RelativeTarget(std::string_view sourcePart, std::string_view targetPart) {
    std::vector<std::string> from = Split(FolderOf(sourcePart));
    // The folder ends in a slash, which leaves an empty last piece; counted as a folder, it would
    // add one "../" too many.
    if (!from.empty() && from.back().empty()) from.pop_back();
    std::vector<std::string> to = Split(targetPart);
    size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
    std::string out;
    // One "../" for each source folder not shared: from "xl/worksheets/sheet1.xml" to
    // "xl/media/a.png" only "xl" is common, giving "../media/a.png".
    for (size_t i = common; i < from.size(); ++i) out += "../";
    for (size_t i = common; i < to.size(); ++i) {
        out += to[i];
        if (i + 1 < to.size()) out += '/';
    }
    return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty part gives "_rels/.rels", the
// package's own relationships.
std::string RelsPartOf(std::string_view part) {
    size_t slash = part.rfind('/');
    std::string folder =
        slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
    std::string_view name = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + std::string(name) + ".rels";
}

std::string ContentTypeName(std::string_view part) { return "/" + std::string(part); }

std::string FreePartName(std::string_view like, const std::function<bool(const std::string&)>& taken) {
    size_t slash = like.rfind('/');
    size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = like.rfind('.');
    // A dot in a folder name is no extension; the stem then runs to the end of the name.
    if (dot == std::string_view::npos || dot < nameStart) dot = like.size();
    size_t digits = dot;
    while (digits > nameStart && like[digits - 1] >= '0' && like[digits - 1] <= '9') --digits;
    std::string stem(like.substr(0, digits));
    std::string extension(like.substr(dot));
    // Numbering restarts at 1 whatever number the model had: "sheet3.xml" tries "sheet1.xml"
    // first. The loop ends only when taken returns false.
    for (unsigned n = 1;; ++n) {
        std::string candidate = stem + std::to_string(n) + extension;
        if (!taken(candidate)) return candidate;
    }
}

// Only ASCII letters are folded; other bytes must match exactly.
bool SamePartName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace kr::office
