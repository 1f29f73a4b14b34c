// Part names of an Open Packaging package, as zip entry names ("xl/worksheets/sheet1.xml": no
// leading slash), and the relationship targets that point at them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kr::office {

// The part a relationship target names, seen from the part that holds the relationship ("" for the
// package itself): "worksheets/sheet1.xml" from "xl/workbook.xml" is "xl/worksheets/sheet1.xml",
// "/xl/styles.xml" is "xl/styles.xml", ".." steps up. Percent escapes are decoded.
std::string ResolveTarget(std::string_view sourcePart, std::string_view target);

// The target to write in sourcePart's relationships for targetPart ("../drawings/drawing2.xml").
std::string RelativeTarget(std::string_view sourcePart, std::string_view targetPart);

// The relationships part of a part: "xl/_rels/workbook.xml.rels"; "_rels/.rels" for "".
std::string RelsPartOf(std::string_view part);

// The name in the Override entries of [Content_Types].xml: "/xl/workbook.xml".
std::string ContentTypeName(std::string_view part);

// A name for a new part beside `like`, numbered as the format's producers number them:
// "xl/drawings/drawing1.xml" gives the first free of "xl/drawings/drawing2.xml", "...3.xml", ...
std::string FreePartName(std::string_view like, const std::function<bool(const std::string&)>& taken);

// Letter case ignored, as part names compare.
bool SamePartName(std::string_view a, std::string_view b);

}  // namespace kr::office
