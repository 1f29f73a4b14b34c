// Several copies of a sheet in one session, the names and tabs that follow them, and saving under
// another name: what a report that writes overflow pages does to a workbook.
#include <pugixml.hpp>

#include <fstream>
#include <functional>
#include <set>

#include "WorkbookWorld.h"

using namespace office_test;
using nlohmann::json;

namespace {

class WorkbookCopiesTest : public ::testing::Test {
protected:
    std::string Out() const { return folder.Native("out.xlsx"); }
    std::wstring OutW() const { return folder.Windows("out.xlsx"); }

    static std::string Bytes(const std::string& native) {
        std::ifstream in(native, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    TempFolder folder;
};

const json& SheetNamed(const json& book, const std::string& name) {
    for (const json& sheet : book["sheets"])
        if (sheet["name"] == name) return sheet;
    static const json none = json::object();
    ADD_FAILURE() << "no sheet " << name;
    return none;
}

std::vector<std::string> SheetNames(const json& book) {
    std::vector<std::string> names;
    for (const json& sheet : book["sheets"]) names.push_back(sheet["name"]);
    return names;
}

// The saved workbook part and its relationships, as a reader of the package sees them.
struct SavedStructure {
    std::vector<std::string> sheetIds, relIds, targets;
    std::string firstSheet, activeTab;
    std::set<std::string> selected;  // part names of the sheets whose view is tabSelected
};

SavedStructure ReadStructure(const std::string& native) {
    auto entries = ZipEntries(native);
    SavedStructure out;
    pugi::xml_document book, rels;
    book.load_string(entries["xl/workbook.xml"].c_str());
    rels.load_string(entries["xl/_rels/workbook.xml.rels"].c_str());
    for (pugi::xml_node s : book.child("workbook").child("sheets").children("sheet")) {
        out.sheetIds.emplace_back(s.attribute("sheetId").value());
        out.relIds.emplace_back(s.attribute("r:id").value());
    }
    pugi::xml_node view = book.child("workbook").child("bookViews").child("workbookView");
    out.firstSheet = view.attribute("firstSheet").value();
    out.activeTab = view.attribute("activeTab").value();
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship")) {
        if (std::string_view(r.attribute("Type").value()).ends_with("/worksheet"))
            out.targets.emplace_back(r.attribute("Target").value());
    }
    for (const auto& [name, bytes] : entries) {
        if (name.rfind("xl/worksheets/sheet", 0) != 0) continue;
        pugi::xml_document sheet;
        sheet.load_string(bytes.c_str());
        if (sheet.child("worksheet")
                .child("sheetViews")
                .child("sheetView")
                .attribute("tabSelected")
                .as_bool())
            out.selected.insert(name);
    }
    return out;
}

void ExpectUnique(const std::vector<std::string>& values, const char* what) {
    EXPECT_EQ(std::set<std::string>(values.begin(), values.end()).size(), values.size())
        << what << " are not unique";
}

}  // namespace

// Copies made before a save, copies of copies, and a copy after a delete: every sheet keeps its
// own part, relationship and id, and what was written into each reads back from it.
TEST_F(WorkbookCopiesTest, EveryCopyMadeBeforeASaveKeepsWhatWasWrittenIntoIt) {
    MakeTemplate(Out());
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(L"BOM");
        auto notes = book.Sheet(L"Notes");
        CopyBefore(*bom, *notes);  // BOM (2)
        CopyBefore(*bom, *notes);  // BOM (3)
        auto second = book.Sheet(L"BOM (2)");
        WriteCell(*second, L"B5", _variant_t(L"page 2"));
        CopyBefore(*second, *notes);  // BOM (4), a copy of a copy, with page 2's text
        book.Sheet(L"BOM (3)")->Delete();
        CopyBefore(*bom, *notes);  // made after a delete
        auto fourth = book.Sheet(L"BOM (4)");
        WriteCell(*fourth, L"B6", _variant_t(L"page 4"));
        WriteCell(*book.Sheet(L"BOM (3)"), L"B5", _variant_t(L"page 3"));
        WriteCell(*bom, L"B5", _variant_t(L"page 1"));
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"BOM", "BOM (2)", "BOM (4)", "BOM (3)", "Notes"}));
    EXPECT_EQ(SheetNamed(book, "BOM")["cells"]["B5"]["value"], "page 1");
    EXPECT_EQ(SheetNamed(book, "BOM (2)")["cells"]["B5"]["value"], "page 2");
    EXPECT_EQ(SheetNamed(book, "BOM (4)")["cells"]["B5"]["value"], "page 2");
    EXPECT_EQ(SheetNamed(book, "BOM (4)")["cells"]["B6"]["value"], "page 4");
    EXPECT_EQ(SheetNamed(book, "BOM (3)")["cells"]["B5"]["value"], "page 3");
    for (const char* name : {"BOM", "BOM (2)", "BOM (3)", "BOM (4)"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SheetNamed(book, name)["cells"]["A1"]["value"], "Bill of Materials");
        EXPECT_EQ(SheetNamed(book, name)["images"], 1);
        EXPECT_EQ(SheetNamed(book, name)["comments"]["B2"], "Fill in the product");
    }
    SavedStructure saved = ReadStructure(Out());
    EXPECT_EQ(saved.targets.size(), 5u);
    ExpectUnique(saved.targets, "sheet parts");
    ExpectUnique(saved.relIds, "relationship ids");
    ExpectUnique(saved.sheetIds, "sheet ids");
}

// Rows written below the template's into a sheet that is then copied and deleted: the copy keeps
// them, takes more rows (in order, and one back above), and the rows of both read back.
TEST_F(WorkbookCopiesTest, ACopyKeepsItsRowsWhenItsSourceGoes) {
    MakeTemplate(Out());
    auto text = [](const wchar_t* what, int r) { return what + std::to_wstring(r); };
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(L"BOM");
        auto notes = book.Sheet(L"Notes");
        for (int r = 100; r < 400; ++r) {
            WriteCell(*bom, (L"B" + std::to_wstring(r)).c_str(), _variant_t(text(L"first ", r).c_str()));
            WriteCell(*bom, (L"D" + std::to_wstring(r)).c_str(), _variant_t(r));
        }
        CopyBefore(*bom, *notes);  // BOM (2)
        auto copy = book.Sheet(L"BOM (2)");
        CopyBefore(*bom, *notes);  // BOM (3), the first again, once its copy is made
        bom->Delete();
        for (int r = 400; r < 600; ++r)
            WriteCell(*copy, (L"C" + std::to_wstring(r)).c_str(), _variant_t(text(L"more ", r).c_str()));
        WriteCell(*copy, L"E150", _variant_t(L"between"));
        WriteCell(*copy, L"A99", _variant_t(L"above"));
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    const json& copy = SheetNamed(book, "BOM (2)")["cells"];
    const json& third = SheetNamed(book, "BOM (3)")["cells"];
    for (int r = 100; r < 400; r += 37) {
        SCOPED_TRACE(r);
        const std::string b = "B" + std::to_string(r), d = "D" + std::to_string(r);
        EXPECT_EQ(copy[b]["value"], "first " + std::to_string(r));
        EXPECT_EQ(copy[d]["value"], r);
        EXPECT_EQ(third[b]["value"], "first " + std::to_string(r));
        EXPECT_FALSE(third.contains("C" + std::to_string(r + 300)));
    }
    EXPECT_EQ(copy["C599"]["value"], "more 599");
    EXPECT_EQ(copy["E150"]["value"], "between");
    EXPECT_EQ(copy["B150"]["value"], "first 150");
    EXPECT_EQ(copy["A99"]["value"], "above");
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"BOM (2)", "BOM (3)", "Notes"}));
}

// A name of the whole workbook that refers to the copied sheet is given to each copy as its own,
// referring to the copy; deleting the original leaves the copies' names as they are.
TEST_F(WorkbookCopiesTest, WorkbookNamesOfACopiedSheetBecomeTheCopiesOwn) {
    WriteZip(Out(), HandWrittenParts());
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(L"BOM");
        CopyBefore(*bom, *book.Sheet(L"Notes"));
        CopyBefore(*book.Sheet(L"BOM (2)"), *book.Sheet(L"Notes"));
        bom->Delete();
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    ASSERT_EQ(SheetNames(book), (std::vector<std::string>{"Cover", "BOM (2)", "BOM (3)", "Notes"}));
    std::map<std::pair<std::string, int>, std::string> names;  // (name, local sheet or -1) -> value
    for (const json& n : book["defined_names"])
        names[{n["name"], n["local"].is_null() ? -1 : n["local"].get<int>()}] = n["value"];
    EXPECT_EQ(names, (std::map<std::pair<std::string, int>, std::string>{
                         {{"ListArea", -1}, "#REF!$A$5:$H$30"},
                         {{"ListArea", 1}, "'BOM (2)'!$A$5:$H$30"},
                         {{"ListArea", 2}, "'BOM (3)'!$A$5:$H$30"}}));
    // The rich text of the hand-written strings reads back whole on every copy.
    EXPECT_EQ(SheetNamed(book, "BOM (3)")["cells"]["A1"]["value"], "Bill of Materials");
}

// The saved workbook opens on the sheet that was active, or on the first visible sheet once that
// is gone; the tab bar starts at a visible sheet that is not past the active one, and only the
// active sheet is selected.
TEST_F(WorkbookCopiesTest, TheSavedWorkbookOpensOnAVisibleActiveSheet) {
    struct Case {
        const char* what;
        const char* state;  // of Cover
        std::function<void(OpenBook&)> act;
        std::string firstSheet, activeTab, selectedPart;
    };
    const Case cases[] = {
        {"copies before the active sheet", "visible",
         [](OpenBook& b) {
             CopyBefore(*b.Sheet(L"Notes"), *b.Sheet(L"Cover"));
             CopyBefore(*b.Sheet(L"BOM"), *b.Sheet(L"Cover"));
         },
         "3", "3", "xl/worksheets/sheet2.xml"},
        // The pages of a report copied before the template, which then goes: the workbook must not
        // open on the sheet that followed the template.
        {"the active sheet deleted after copies before it", "visible",
         [](OpenBook& b) {
             CopyBefore(*b.Sheet(L"BOM"), *b.Sheet(L"BOM"));
             CopyBefore(*b.Sheet(L"BOM"), *b.Sheet(L"BOM"));
             b.Sheet(L"BOM")->Delete();
         },
         "0", "0", "xl/worksheets/sheet1.xml"},
        {"the same with the first sheet hidden", "hidden",
         [](OpenBook& b) {
             CopyBefore(*b.Sheet(L"BOM"), *b.Sheet(L"BOM"));
             CopyBefore(*b.Sheet(L"BOM"), *b.Sheet(L"BOM"));
             b.Sheet(L"BOM")->Delete();
         },
         "1", "1", "xl/worksheets/sheet4.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parts parts = HandWrittenParts();
        ReplaceOnce(parts["xl/workbook.xml"], "<sheet name=\"Cover\"",
                    std::string("<sheet state=\"") + c.state + "\" name=\"Cover\"");
        WriteZip(Out(), parts);
        {
            OpenBook book(OutW());
            c.act(book);
            book.SaveAndClose();
        }
        SavedStructure saved = ReadStructure(Out());
        EXPECT_EQ(saved.firstSheet, c.firstSheet);
        EXPECT_EQ(saved.activeTab, c.activeTab);
        EXPECT_EQ(saved.selected, std::set<std::string>{c.selectedPart});
        ReadBack(Out());
    }
}

// Close(true, name) writes the workbook to the new name and leaves the opened file untouched; a
// name that cannot be written is refused and leaves both files as they were.
TEST_F(WorkbookCopiesTest, ClosingWithAFileNameSavesUnderThatName) {
    WriteZip(Out(), HandWrittenParts());
    const std::string before = Bytes(Out());
    {
        OpenBook book(OutW());
        WriteCell(*book.Sheet(L"BOM"), L"B5", _variant_t(L"Bolt M8"));
        auto [hr, message] = Refusal([&] {
            book.Book().Close(_variant_t(true), _variant_t(folder.Windows("missing/report.xlsx").c_str()),
                              Missing());
        });
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) << Utf8(message);
        EXPECT_FALSE(fs::exists(folder.Path() / "missing"));
        book.Book().Close(_variant_t(true), _variant_t(folder.Windows("report.xlsx").c_str()), Missing());
    }
    EXPECT_EQ(Bytes(Out()), before) << "the opened file is not touched";
    json report = ReadBack(folder.Native("report.xlsx"));
    EXPECT_EQ(SheetNamed(report, "BOM")["cells"]["B5"]["value"], "Bolt M8");
    EXPECT_EQ(SheetNamed(report, "BOM")["cells"]["A1"]["value"], "Bill of Materials");
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"out.xlsx", "report.xlsx"})) << "no temporary file is left";

    // Over an existing file that another program holds open: refused, and that file stays.
    fs::copy_file(Out(), folder.Native("held.xlsx"));
    HANDLE other = CreateFileW(folder.Windows("held.xlsx").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    {
        OpenBook book(OutW());
        WriteCell(*book.Sheet(L"BOM"), L"B5", _variant_t(L"Nut M8"));
        auto [hr, message] = Refusal([&] {
            book.Book().Close(_variant_t(true), _variant_t(folder.Windows("held.xlsx").c_str()), Missing());
        });
        EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION)) << Utf8(message);
    }
    CloseHandle(other);
    EXPECT_EQ(Bytes(folder.Native("held.xlsx")), before);
}
