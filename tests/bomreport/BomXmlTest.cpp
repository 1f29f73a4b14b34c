// The XML report through the output driver: the document, its stylesheet, the rows written or
// merged, and the ways the report fails without leaving a half-made or stale result.
#include <ObjectModelAccess.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "BomWorld.h"
#include "host/report/ReportProgress.h"
#include "support/Shell.h"

namespace {

// The selects must match what the writer makes of the column names in Template below: "Qty (pcs)"
// is read as Qty__pcs_ because the blank and both brackets each become an underscore. Renaming a
// column there leaves its table cell empty here without an error from xsltproc.
const char* kXsl =
    "<?xml version='1.0'?>\n"
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
    "<xsl:output method='html'/>\n"
    "<xsl:template match='/report'><html><body><h1><xsl:value-of select='SelObj/Name'/></h1><table>"
    "<xsl:for-each select='row'><tr><td><xsl:value-of select='No.'/></td><td><xsl:value-of select='Name'/></td>"
    "<td><xsl:value-of select='Qty__pcs_'/></td><td><xsl:value-of select='Total'/></td></tr></xsl:for-each></table></body></html></xsl:template>\n"
    "</xsl:stylesheet>\n";

// The names are awkward on purpose: blanks around Name, characters in "Qty (pcs)" that XML does
// not allow in an element name, and a digit at the front of "2nd". No. and Total have no property,
// so their values come from the report itself: the row's number and the quantity multiplied along
// the structure.
std::string Template(bool merge) {
    return std::string("<report-template merge='") + (merge ? "yes" : "no") +
           "'><cell class='Item' property='Name'/>"
           "<list location='A5:D9'><column name='No.'/><column name=' Name ' property='Name'/>"
           "<column name='Qty (pcs)' role='Child' property='AssemblyQuantity'/><column name='Total' role='Child'/>"
           "<column name='2nd' property='IdentityNo'/>"
           "</list></report-template>";
}

// The output, followed by the exit status where the command failed.
std::string Shell(const std::string& command) {
    int rc = 0;
    std::string out = KrShellOutput(command, &rc);
    // Putting the status into the text lets one comparison with "" require both that the command
    // printed nothing and that it succeeded.
    if (rc != 0) out += "\n[exit " + std::to_string(rc) + "]";
    return out;
}

class BomXmlTest : public BomWorld {
protected:
    // Prepares a new engine and writes it at once. The number of products defaults to 2, so each
    // expected total holds that factor unless a test passes another one.
    HRESULT Report(kr::store::Id root, const std::string& templateName, int kind = 1,
                   const std::wstring& output = {}, ULONG number = 2) {
        m_engine = Engine(root, std::wstring(templateName.begin(), templateName.end()), number);
        const std::wstring out = output.empty() ? m_folder.Windows() + L"\\out\\bom.xml" : output;
        // Only the default output folder is made. A test that passes a path below another folder
        // decides for itself whether that folder exists.
        std::system(("mkdir -p '" + m_folder.PathOf("out") + "'").c_str());
        return m_export.OutReport(nullptr, m_engine, kind, CString((templateName + ".xls").c_str()),
                                  CString(out.c_str()), 0);
    }
    bool Defined(kr::store::Id id, const wchar_t* name) {
        CComPtr<IKrPropertySet> set;
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so
        // compiles only in a void function.
        EXPECT_EQ(COtlObjectRef(Object(id)).GetInfo(&set), S_OK);
        VARIANT_BOOL defined = VARIANT_FALSE;
        set->is_property_defined(CComBSTR(name), &defined);
        return defined != VARIANT_FALSE;
    }
    // Held beyond Report, so a property found gone afterwards was removed while the engine was
    // still alive, not by its release.
    CComPtr<IKrCslReportEngine> m_engine;
};

// With the default number of 2, two Frames per Bike and three Bolts per Frame, the Bolt row has
// quantity 3 and total 2 x 2 x 3 = 12.
TEST_F(BomXmlTest, TheDocumentIsValidCarriesItsStylesheetAndRendersWithXsltproc) {
    auto p = Make(L"Product", L"Bike"), a = Make(L"Part", L"Frame"), x = Make(L"Part", L"Bolt");
    Link(p, a, 2.0);
    Link(a, x, 3.0);
    WriteTemplate("Bom", Template(false), kXsl);
    // Takes away whatever earlier reports recorded, so that the single record expected at the end
    // belongs to this run.
    KrTakeProgressRecords();
    ASSERT_EQ(Report(p, "Bom"), S_OK);
    EXPECT_FALSE(Defined(p, L"*ProduceNumber"));  // gone once the report is done
    const std::string xml = m_folder.Read("out/bom.xml");
    // The processing instruction names the stylesheet without a folder, so a copy has to lie
    // beside the document.
    EXPECT_TRUE(m_folder.Exists("out/Bom.xsl"));
    EXPECT_NE(xml.find("<?xml-stylesheet type='text/xsl' href='Bom.xsl'?>"), std::string::npos) << xml;
    // Column names made valid element names; blanks around a name trimmed.
    EXPECT_NE(xml.find("<Qty__pcs_>3</Qty__pcs_>"), std::string::npos) << xml;
    // No object here was given an IdentityNo; the column still appears, as an empty element.
    EXPECT_NE(xml.find("<_2nd />"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<No.>3</No.>\n\t\t<Name>Bolt</Name>"), std::string::npos) << xml;
    EXPECT_EQ(Shell("xmllint --noout '" + m_folder.PathOf("out/bom.xml") + "' 2>&1"), "");
    // xsltproc gets only the document and finds the stylesheet through its processing instruction,
    // so this also tests the link and the copied file.
    std::string html = Shell("cd '" + m_folder.PathOf("out") + "' && xsltproc bom.xml 2>&1");
    // Line breaks between the cells are up to the serializer; without them the row can be searched
    // for as one string.
    std::erase(html, '\n');
    EXPECT_NE(html.find("<h1>Bike</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<td>3</td><td>Bolt</td><td>3</td><td>12</td>"), std::string::npos) << html;
    const auto progress = KrTakeProgressRecords();
    ASSERT_EQ(progress.size(), 1u);
    // One step for each row written: Bike, Frame and Bolt.
    EXPECT_EQ(progress[0].upper, 3);
    EXPECT_EQ(progress[0].steps, 3);
    EXPECT_EQ(progress[0].text, L"Output Bom,Please Wait...");
}

// The Nut is reached twice: 2 x 2 directly under P and 2 x 1 x 3 through the first Bolt, 4 + 6 =
// 10 together. Merged, the rows are P, two Bolts and one Nut; unmerged, the Nut has two rows and
// the first carries the whole 10.
TEST_F(BomXmlTest, MergedRowsAreTheSamePartsOnlyNotRowsThatLookAlike) {
    // Two different parts named alike, and one part used twice.
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"Bolt"), b = Make(L"Part", L"Bolt"), x = Make(L"Part", L"Nut");
    Link(p, a, 1.0);
    Link(p, b, 1.0);
    Link(p, x, 2.0);
    Link(a, x, 3.0);
    struct Case {
        bool merge;
        size_t rows;
        const char* nutTotals;  // the Nut rows' totals in order
    } cases[] = {{true, 4, "<Total>10</Total>"}, {false, 5, "<Total>10</Total>"}};
    for (const Case& c : cases) {
        WriteTemplate("Merge", Template(c.merge));
        ASSERT_EQ(Report(p, "Merge"), S_OK);
        const std::string xml = m_folder.Read("out/bom.xml");
        size_t rows = 0;
        for (size_t at = xml.find("<row>"); at != std::string::npos; at = xml.find("<row>", at + 1)) ++rows;
        EXPECT_EQ(rows, c.rows) << xml;
        EXPECT_NE(xml.find(c.nutTotals), std::string::npos) << xml;
        // A later row of a key already written shows "---".
        EXPECT_EQ(xml.find("---") != std::string::npos, !c.merge) << xml;
    }
}

// The old text stands for an earlier result, which every failing run has to leave as it was.
TEST_F(BomXmlTest, AFailedReportWritesNothingAndLeavesNoTransientProperty) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A");
    Link(p, a, 1.0);
    WriteTemplate("Bom", Template(false), kXsl);
    WriteTemplate("Plain", Template(false));
    m_folder.Write("out/bom.xml", "old");
    // The second and third cases share an output path and differ in the template: Bom has a
    // stylesheet and fails at its copy, while Plain has none and gets as far as saving. The broken
    // script comes last because it stays in the configuration folder for any run after it. It
    // fails the report although the template does not merge, as the script is loaded in either
    // mode.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int kind;
        std::wstring output;
        const char* templ;
    } cases[] = {
        {"an output kind that is none of the three", [] {}, 5, {}, "Bom"},
        {"a stylesheet that cannot be copied", [] {}, 1, m_folder.Windows() + L"\\missing\\bom.xml", "Bom"},
        {"a document that cannot be saved", [] {}, 1, m_folder.Windows() + L"\\missing\\bom.xml", "Plain"},
        {"a SameResultMerge script that cannot be loaded",
         [this] { WriteConfig("script/Report/Bom/SameResultMerge.txt", "function SameResultMerge(item) { return ("); },
         1, {}, "Bom"},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_TRUE(FAILED(Report(p, c.templ, c.kind, c.output))) << c.what;
        EXPECT_EQ(m_folder.Read("out/bom.xml"), "old") << c.what;
        // The writer must not create the output's folder to get past the error.
        EXPECT_FALSE(m_folder.Exists("missing")) << c.what;
        EXPECT_FALSE(Defined(p, L"*ProduceNumber")) << c.what;
    }
}

// A template's place taken by something that is no file: a pipe would hold the load until some
// writer came, a folder reads as nothing. Neither is a template.
TEST_F(BomXmlTest, ATemplateThatIsNoFileIsRefusedWithoutWaiting) {
    WriteTemplate("Real", Template(false));  // makes the folder
    const std::string folder = m_folder.PathOf("data/template/reports/xml/");
    ASSERT_EQ(::mkfifo((folder + "Pipe.report.xml").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder + "Folder.report.xml").c_str(), 0700), 0);
    for (const wchar_t* name : {L"Pipe", L"Folder"}) {
        // The template object is used without an engine, so the code checked is that of load
        // itself. Type and name are set first because they decide which file is looked for.
        CComPtr<IKrMetaReportTemplate> tmpl;
        ASSERT_EQ(tmpl.CoCreateInstance(CLSID_KrMetaReportTemplate), S_OK);
        ASSERT_EQ(tmpl->put_type(1), S_OK);
        ASSERT_EQ(tmpl->put_name(CComBSTR(name)), S_OK);
        EXPECT_EQ(tmpl->load(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) << name;
    }
}

TEST_F(BomXmlTest, ReportScriptsRunAroundTheWriter) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A");
    Link(p, a, 1.0);
    WriteTemplate("Bom", Template(false));
    // The AfterReport script gets the engine and the output path (element 0 last, as dispatch passes
    // them); the merge script groups every item under one key.
    WriteConfig("Script/Report/Bom/AfterReport.txt",
                "function AfterReport(path, engine) { if (engine.result_set.result_item_count != 2) throw 'count';"
                " if (path.indexOf('bom.xml') < 0) throw 'path'; }");
    // Bom does not merge, so P and A remain two items although they share a key, which is the
    // count AfterReport checks.
    WriteConfig("Script/Report/Bom/SameResultMerge.txt", "function SameResultMerge(item) { return 'all'; }");
    WriteTemplate("Merged", Template(true));
    WriteConfig("Script/Report/Merged/SameResultMerge.txt", "function SameResultMerge(item) { return 'all'; }");
    EXPECT_EQ(Report(p, "Bom"), S_OK);
    EXPECT_EQ(Report(p, "Merged"), S_OK);
    const std::string merged = m_folder.Read("out/bom.xml");
    // P and A share the one key, so the first row found is also the last.
    EXPECT_EQ(merged.find("<row>"), merged.rfind("<row>")) << merged;

    // A ReportEngine script that answers false stops the report quietly: nothing is written.
    WriteConfig("Script/Report/ReportEngine.txt", "function ReportEngine(engine) { return engine.entry_object.number != 2; }");
    m_folder.Write("out/bom.xml", "old");
    // The engine carries the default number 2, so the script answers false. S_FALSE counts as
    // success for SUCCEEDED, hence the comparison with the exact code.
    EXPECT_EQ(Report(p, "Bom"), S_FALSE);
    EXPECT_EQ(m_folder.Read("out/bom.xml"), "old");
    EXPECT_FALSE(Defined(p, L"*ProduceNumber"));
}

// Goes through PrepareReportEngine instead of the fixture's Engine, so the template name, the
// number and the conditions all come from the choice. Only the last extension is cut off:
// "Bom.v2.xls" gives the template Bom.v2.
TEST_F(BomXmlTest, TheSetUpFromTheWizardsChoiceNamesTheTemplateAndFiltersByTheConditions) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"Axle"), b = Make(L"Part", L"Bolt"), c = Make(L"Part", L"Cap");
    Link(p, a, 5.0);
    Link(a, b, 2.0);
    Link(p, c, 1.0);
    WriteTemplate("Bom.v2", Template(false));
    struct Case {
        const wchar_t* file;
        int condition;
        size_t rows;  // HRESULT failure when 0
    } cases[] = {
        {L"Bom.v2.xls", 1, 2},  // ( Name begins with "B" or Name = "Cap" ) and Name <> "Cap": Bolt, and P
        {L"Bom.v2.xls", 0, 4},  // conditions not asked for: ignored
        {L"Bom", 0, 0},         // no dot: no template name
        {L"..\\Esc.xls", 0, 0},  // a name that would leave the template folder
    };
    // A sound template lies just where "..\Esc" would lead from the xml folder, so that case can
    // fail only because the name is refused, not for want of a file.
    m_folder.Write("data/template/reports/Esc.report.xml", Template(false));
    for (const Case& c : cases) {
        CBomReportChoice choice;
        choice.nOption = 1;
        choice.strTemplateFile = c.file;
        choice.nProduceNumber = 3;
        // Operator 8 is "begins with", 0 "equal" and 1 "not equal". The small "b" has to match
        // Bolt, so letter case does not count. The clauses are on Part, which is why the product P
        // keeps its row.
        auto first = BomClause(L"Part", L"Name", 8, L"b"), second = BomClause(L"Part", L"Name", 0, L"Cap"),
             third = BomClause(L"Part", L"Name", 1, L"Cap");
        first->put_left_splitter_num(1);
        // The operator on a clause joins it to the next one: 1 is "or" here, and the second clause
        // keeps the default "and" towards the third.
        first->put_logic_op_symbol(1);
        second->put_right_splitter_num(1);
        choice.lstWhereClause = {first, second, third};
        CComPtr<IKrCslReportEngine> engine;
        HRESULT hr = m_export.PrepareReportEngine(Object(p), choice, c.condition, &engine);
        if (c.rows == 0) {
            EXPECT_TRUE(FAILED(hr));
            // A failed set-up hands out no engine.
            EXPECT_FALSE(engine);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        CComPtr<IKrCslReportEntryObject> entry;
        engine->get_entry_object(&entry);
        ULONG number = 0;
        entry->get_number(&number);
        // The number is the choice's 3, which is the first factor of the total checked below.
        EXPECT_EQ(number, 3u);
        ASSERT_EQ(m_export.OutReport(nullptr, engine, 1, c.file, CString((m_folder.Windows() + L"\\bom.xml").c_str()), 0),
                  S_OK);
        const std::string xml = m_folder.Read("bom.xml");
        size_t rows = 0;
        for (size_t at = xml.find("<row>"); at != std::string::npos; at = xml.find("<row>", at + 1)) ++rows;
        EXPECT_EQ(rows, c.rows) << xml;
        // The hidden Axle still stands above Bolt: 3 x 5 x 2.
        EXPECT_NE(xml.find("<Name>Bolt</Name>\n\t\t<Qty__pcs_>2</Qty__pcs_>\n\t\t<Total>30</Total>"),
                  std::string::npos) << xml;
    }
}

}  // namespace
