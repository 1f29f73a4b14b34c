// Sheets through the ExcelAutomation wrappers: copy, rename, delete, and what hangs on a sheet.
#include <pugixml.hpp>

#include "WorkbookWorld.h"

using namespace office_test;
using nlohmann::json;

namespace {

// Keeps two files for each test: template.xlsx stays as generated and serves as the reference for
// comparing parts, while out.xlsx is the one opened and changed.
class WorkbookSheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeTemplate(folder.Native("template.xlsx"));
        fs::copy_file(folder.Native("template.xlsx"), folder.Native("out.xlsx"));
    }
    std::string Out() const { return folder.Native("out.xlsx"); }
    std::wstring OutW() const { return folder.Windows("out.xlsx"); }

    TempFolder folder;
};

std::vector<std::string> SheetNames(const json& book) {
    std::vector<std::string> names;
    for (const json& sheet : book["sheets"]) names.push_back(sheet["name"]);
    return names;
}

// Returns a reference into the given JSON, so the result must not outlive it. A missing name is
// recorded as a failure without ending the test, and the caller gets a static empty object that
// can be referred to at any time.
const json& SheetNamed(const json& book, const std::string& name) {
    for (const json& sheet : book["sheets"])
        if (sheet["name"] == name) return sheet;
    static const json none = json::object();
    ADD_FAILURE() << "no sheet " << name;
    return none;
}

// The text of the workbook's print area names (openpyxl gives a print area without its sheet).
std::string PrintAreaText(const std::string& native) {
    pugi::xml_document doc;
    std::string workbook = ZipEntries(native)["xl/workbook.xml"];
    doc.load_string(workbook.c_str());
    for (pugi::xml_node n : doc.child("workbook").child("definedNames").children())
        if (std::string_view(n.attribute("name").value()) == "_xlnm.Print_Area") return n.text().get();
    return {};
}

// TitlesOfParts holds one vector element, hence first_child, and the vector's children are the
// titles: first the sheets in tab order, then the defined names.
std::vector<std::string> AppTitles(const std::string& native) {
    pugi::xml_document doc;
    std::string app = ZipEntries(native)["docProps/app.xml"];
    doc.load_string(app.c_str());
    std::vector<std::string> titles;
    for (pugi::xml_node t : doc.child("Properties").child("TitlesOfParts").first_child().children())
        titles.emplace_back(t.text().get());
    return titles;
}

}  // namespace

// The module's road: copy the template sheet before itself, find the copy by its automation
// object, write into it, delete the template sheet, rename the copy.
TEST_F(WorkbookSheetsTest, CopyOfTheTemplateSheetKeepsItsFormattingDrawingCommentAndNames) {
    {
        OpenBook book(OutW());
        ASSERT_EQ(book.Sheets().GetCount(), 2);
        auto tmpl = book.Sheet(1);
        // The copy goes in front of its source, so position 1 is now the copy and position 2 the
        // template sheet. The wrapper tmpl follows its sheet and not the position, which the
        // pointer comparison below confirms.
        CopyBefore(*tmpl, *tmpl);
        ASSERT_EQ(book.Sheets().GetCount(), 3);
        auto copy = book.Sheet(1);
        auto moved = book.Sheet(2);
        EXPECT_EQ(std::wstring(copy->GetName()), L"BOM (2)");
        EXPECT_EQ(moved->GetDispatch(), tmpl->GetDispatch())
            << "the template sheet keeps its automation object";
        EXPECT_NE(copy->GetDispatch(), tmpl->GetDispatch());

        WriteCell(*copy, L"B5", _variant_t(L"Bolt M8"));
        // The source is deleted after the copy was written to and before it is renamed, so
        // everything checked below must belong to the copy and not lean on the deleted sheet.
        tmpl->Delete();
        copy->SetName(L"Parts");
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"Parts", "Notes"}));
    const json& parts = SheetNamed(book, "Parts");
    EXPECT_EQ(parts["cells"]["A1"]["value"], "Bill of Materials");
    EXPECT_TRUE(parts["cells"]["A1"]["bold"]);
    EXPECT_EQ(parts["cells"]["A1"]["fill"], "FFFFFF00");
    EXPECT_EQ(parts["cells"]["B5"]["value"], "Bolt M8");
    EXPECT_EQ(parts["cells"]["B5"]["border"], "thin") << "the written cell keeps the template's border";
    EXPECT_EQ(parts["styles"]["C6"]["border"], "thin");
    EXPECT_EQ(parts["merged"], json::array({"A1:H1"}));
    // The template asks for a width of 30. The library stores it with 5 pixels of padding at 7
    // pixels a digit, (30 * 7 + 5) / 7 = 30.714..., cut down to whole 256ths: 7862 / 256 =
    // 30.7109375.
    EXPECT_DOUBLE_EQ(parts["widths"]["B"].get<double>(), 30.7109375);
    EXPECT_EQ(parts["images"], 1);
    EXPECT_EQ(parts["comments"]["B2"], "Fill in the product");
    EXPECT_EQ(parts["hyperlinks"]["A4"]["target"], "https://example.com/parts");
    EXPECT_EQ(parts["print_area"], json::array({"$A$1:$H$30"}));
    EXPECT_EQ(PrintAreaText(Out()), "Parts!$A$1:$H$30");
    // The copy's own names follow it; the deleted template sheet took its names along, and a formula
    // that named it lost its reference as in the application.
    EXPECT_EQ(SheetNamed(book, "Notes")["cells"]["A2"]["value"], "=#REF!A1");
    std::map<std::string, json> names;
    for (const json& n : book["defined_names"]) names[n["name"]] = n;
    ASSERT_EQ(names.count("ListArea"), 1u);
    // The local value is the sheet's position counted from 0: Parts is 0 and Notes is 1.
    EXPECT_EQ(names["ListArea"]["local"], 0);
    EXPECT_EQ(names["ListArea"]["value"], "Parts!$A$5:$H$30");
    EXPECT_EQ(names["Remark"]["local"], 1);
    EXPECT_EQ(names["Company"]["value"], "\"ACME\"");

    auto entries = ZipEntries(Out());
    auto original = ZipEntries(folder.Native("template.xlsx"));
    EXPECT_EQ(entries.count("xl/worksheets/sheet1.xml"), 0u) << "the template sheet's part went with it";
    EXPECT_EQ(entries.count("xl/drawings/drawing1.xml"), 0u) << "and so did its drawing";
    // The copied drawing gets the next part number but the same bytes, while the picture it shows
    // remains the single image1.png.
    EXPECT_EQ(entries["xl/drawings/drawing2.xml"], original["xl/drawings/drawing1.xml"]);
    EXPECT_EQ(entries["xl/media/image1.png"], original["xl/media/image1.png"])
        << "the image is shared, not copied";
    EXPECT_EQ(entries.count("xl/media/image2.png"), 0u);
    // The order matters here: the sheets, then the workbook-wide name, then the names local to
    // each sheet with the sheet's name in front.
    EXPECT_EQ(AppTitles(Out()), (std::vector<std::string>{"Parts", "Notes", "Company", "Parts!ListArea",
                                                          "Parts!Print_Area", "Notes!Remark"}));
}

TEST_F(WorkbookSheetsTest, EachSheetHasOneAutomationObjectThatDiesWithIt) {
    OpenBook book(OutW());
    auto first = book.Sheet(1);
    auto again = book.Sheet(1);
    // Lookup by name ignores letter case, so "bom" finds BOM and gives the same automation object
    // as position 1.
    auto byName = book.Sheet(L"bom");
    EXPECT_EQ(first->GetDispatch(), again->GetDispatch());
    EXPECT_EQ(first->GetDispatch(), byName->GetDispatch());
    EXPECT_NE(first->GetDispatch(), book.Sheet(2)->GetDispatch());

    // The second argument names the sheet to insert in front of, here Notes, so the order becomes
    // BOM, BOM (2), Notes and BOM stays at position 1.
    CopyBefore(*first, *book.Sheet(2));
    EXPECT_EQ(book.Sheet(1)->GetDispatch(), first->GetDispatch());
    EXPECT_EQ(std::wstring(book.Sheet(2)->GetName()), L"BOM (2)");

    first->Delete();
    // The wrapper still holds the object of the deleted sheet, and a call through it is refused as
    // disconnected instead of reaching the sheet that moved into its place.
    auto [hr, message] = Refusal([&] { first->GetName(); });
    EXPECT_EQ(hr, RPC_E_DISCONNECTED);
    EXPECT_EQ(Refusal([&] { book.Sheet(L"BOM"); }).first, DISP_E_BADINDEX);
    // Three sheets less the deleted one leaves two, so position 4 lies outside the collection.
    EXPECT_EQ(Refusal([&] { book.Sheet(4); }).first, DISP_E_BADINDEX);
}

TEST_F(WorkbookSheetsTest, CopiesAreNumberedAsTheApplicationNumbersThem) {
    OpenBook book(OutW());
    auto bom = book.Sheet(L"BOM");
    auto notes = book.Sheet(L"Notes");
    // This name has 31 characters, the longest allowed. A copy needs four more for " (2)", so the
    // base is cut to 27 characters, which gives "A name of exactly thirty-on (2)".
    notes->SetName(L"A name of exactly thirty-one ch");
    CopyBefore(*bom, *bom);
    CopyBefore(*bom, *bom);
    auto second = book.Sheet(L"BOM (2)");
    // Copying "BOM (2)" does not give "BOM (2) (2)": the number is taken off first and the next
    // free one is used. As 2 and 3 are taken by the two copies above, this one becomes "BOM (4)",
    // placed just before BOM.
    CopyBefore(*second, *bom);
    CopyBefore(*notes, *notes);
    std::vector<std::wstring> names;
    for (long i = 1; i <= book.Sheets().GetCount(); ++i) names.emplace_back(book.Sheet(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"BOM (2)", L"BOM (3)", L"BOM (4)", L"BOM",
                                                L"A name of exactly thirty-on (2)",
                                                L"A name of exactly thirty-one ch"}));
}

TEST_F(WorkbookSheetsTest, ACopiedTableGetsANameOfItsOwn) {
    {
        OpenBook book(OutW());
        auto notes = book.Sheet(L"Notes");
        // Table names must be unique in the whole workbook, so the copied sheet cannot keep Table1
        // and its table comes back as Table1_2.
        CopyBefore(*notes, *notes);
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    EXPECT_EQ(SheetNamed(book, "Notes")["tables"], json::array({"Table1"}));
    EXPECT_EQ(SheetNamed(book, "Notes (2)")["tables"], json::array({"Table1_2"}));
}

TEST_F(WorkbookSheetsTest, ClosingWithoutSavingLeavesTheFileAsItWas) {
    auto before = ZipEntries(Out());
    {
        OpenBook book(OutW());
        auto bom = book.Sheet(1);
        CopyBefore(*bom, *bom);
        WriteCell(*bom, L"B5", _variant_t(L"not kept"));
        // Closing with false drops both the copy and the written cell. The comparison afterwards
        // covers the unpacked content of the entries, not the bytes of the zip file.
        book.Book().Close(_variant_t(false), Missing(), Missing());
    }
    EXPECT_EQ(ZipEntries(Out()), before);
}

TEST_F(WorkbookSheetsTest, RenameFollowsTheApplicationsRules) {
    struct Case {
        const wchar_t* name;
        bool accepted;
    };
    // The cases run in this order on one sheet, so an accepted name is the starting point of the
    // next case. From the accepted 31-character name on, each refusal must leave that name
    // standing until "it's" replaces it: an apostrophe is refused only at the start or the end.
    const Case cases[] = {
        {L"Parts", true},
        {L"bom", true},  // the sheet itself in another letter case
        {L"Stückliste 零件", true},
        {L"Exactly thirty-one characters!!", true},
        {L"Thirty-two characters are too many", false},
        {L"", false},
        {L"notes", false},  // another sheet, letter case ignored
        {L"a:b", false},
        {L"a\\b", false},
        {L"a/b", false},
        {L"a?b", false},
        {L"a*b", false},
        {L"[a", false},
        {L"a]", false},
        {L"'quoted", false},
        {L"quoted'", false},
        {L"it's", true},
    };
    OpenBook book(OutW());
    auto bom = book.Sheet(1);
    for (const Case& c : cases) {
        std::wstring before(bom->GetName());
        auto [hr, message] = Refusal([&] { bom->SetName(c.name); });
        if (c.accepted) {
            EXPECT_EQ(hr, S_OK) << Utf8(c.name) << ": " << Utf8(message);
            EXPECT_EQ(std::wstring(bom->GetName()), c.name);
        } else {
            // The literal is too large for a signed 32-bit number and is therefore unsigned; the
            // cast gives it the type of the HRESULT it is compared with.
            EXPECT_EQ(hr, static_cast<HRESULT>(0x800A03EC)) << Utf8(c.name);
            EXPECT_FALSE(message.empty());
            EXPECT_EQ(std::wstring(bom->GetName()), before) << "a refused name changes nothing";
        }
    }
}

TEST_F(WorkbookSheetsTest, RenamingCarriesFormulasPrintAreaAndTitlesAlong) {
    {
        OpenBook book(OutW());
        book.Sheet(1)->SetName(L"My BOM");
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"My BOM", "Notes"}));
    // The blank in the new name makes quotes necessary wherever a formula or a defined name refers
    // to the sheet, so =BOM!A1 becomes ='My BOM'!A1.
    EXPECT_EQ(SheetNamed(book, "Notes")["cells"]["A2"]["value"], "='My BOM'!A1");
    EXPECT_EQ(SheetNamed(book, "My BOM")["print_area"], json::array({"$A$1:$H$30"}));
    EXPECT_EQ(PrintAreaText(Out()), "'My BOM'!$A$1:$H$30");
    for (const json& n : book["defined_names"]) {
        if (n["name"] == "ListArea") {
            EXPECT_EQ(n["value"], "'My BOM'!$A$5:$H$30");
        }
    }
    EXPECT_EQ(AppTitles(Out())[0], "My BOM");
}

TEST_F(WorkbookSheetsTest, DeletingASheetRenumbersTheNamesOfTheSheetsAfterIt) {
    {
        OpenBook book(OutW());
        auto notes = book.Sheet(L"Notes");
        // The wrapper for Notes was fetched before this and stays bound to its sheet, although
        // Notes moves from position 2 to position 1.
        book.Sheet(L"BOM")->Delete();
        EXPECT_EQ(book.Sheets().GetCount(), 1);
        auto [hr, message] = Refusal([&] { notes->Delete(); });
        EXPECT_EQ(hr, static_cast<HRESULT>(0x800A03EC)) << "the last sheet stays";
        book.SaveAndClose();
    }
    json book = ReadBack(Out());
    EXPECT_EQ(SheetNames(book), (std::vector<std::string>{"Notes"}));
    // Of the three names the template defines, Remark and Company remain; ListArea was local to
    // the deleted sheet.
    ASSERT_EQ(book["defined_names"].size(), 2u);
    for (const json& n : book["defined_names"]) {
        if (n["name"] == "Remark") {
            // Remark was local to sheet 1, counted from 0. With BOM gone Notes is sheet 0, and an
            // index left at 1 would point past the last sheet.
            EXPECT_EQ(n["local"], 0);
        }
        EXPECT_NE(n["name"], "ListArea");
    }
    auto entries = ZipEntries(Out());
    // Searching for a part of the name also catches the relationship parts, such as one for a
    // drawing.
    for (const auto& [name, data] : entries) {
        EXPECT_EQ(name.find("drawing"), std::string::npos) << name << " belonged to the deleted sheet";
        EXPECT_EQ(name.find("comments"), std::string::npos) << name;
        EXPECT_EQ(name.find("media"), std::string::npos) << name;
    }
    EXPECT_EQ(AppTitles(Out()), (std::vector<std::string>{"Notes", "Company", "Notes!Remark"}));
}
