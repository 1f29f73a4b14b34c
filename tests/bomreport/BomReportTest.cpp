// The report behaviour as the client runs it: the rights check, the wizard (finished, cancelled or
// impossible to show), the kinds and their filters, the transient properties, opening the result, and
// the report designer's start.
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <afxstate.h>
#include <gtest/gtest.h>

#include "BomWorld.h"
#include "frame/KrToolsDll.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Platform.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/views/Behavior.h"
#include "host/testing/Resources.h"
#include "host/win/user/ShellExecute.h"
#include "resource.h"

namespace {

// Keeps one char per wide character, so it is right for ASCII text only. That is enough for
// failure messages and for the output path written by Remember.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// A product "Bike" with four parts, one for each source type, so that a filter by source keeps
// exactly one part. The constructor also writes the template, the files the wizard lists and the
// remembered choices; a test then sets the report kind and runs the report through RunFinished or
// with a driver of its own. Rows and Defined look at what the run left behind.
class BomReport : public BomWorld {
protected:
    BomReport() {
        // The kind is a static member and outlives the fixture, so it is set here and put back in
        // the destructor. Otherwise a test would hand its kind on to the next one.
        CBomExport::m_sReportType = REPORT_TYPE_PRODUCT;
        m_product = Make(L"Product", L"Bike");
        struct {
            const wchar_t* name;
            const wchar_t* source;
        } parts[] = {{L"Frame", L"Self-made"}, {L"Chain", L"Bought"}, {L"Bolt", L"Standard"}, {L"Seat", L"Cooperation"}};
        // The order of the parts matters: the expected rows list them in the order in which they
        // are linked here.
        for (auto& p : parts) {
            kr::store::Property props[] = {{L"Name", std::wstring(p.name)}, {L"SourceType", std::wstring(p.source)}};
            auto id = m_platform->Db().CreateObject(L"Part", props);
            EXPECT_TRUE(id.ok());
            Link(m_product, id.value_or(kr::store::kNoId), 1.0);
        }
        // The template writes the name in two places, once in the product's cell and once per list
        // row. A report over the whole product therefore starts with "Bike" twice: the cell, then
        // the product's own row.
        WriteTemplate("Bom",
                      "<report-template merge='no'><cell class='Item' property='Name'/>"
                      "<list location='A5:B9'><column name='Name' property='Name'/></list></report-template>");
        // What the wizard's template page lists for each output kind.
        m_folder.Write("data/template/reports/XLS/Bom.xml", "<listed/>");
        m_folder.Write("data/template/reports/XLS/Bom.xls", "listed");
        // Copies the file that WriteTemplate made, so it has to come after that call.
        m_folder.Write("data/template/reports/XLS/Bom.report.xml", m_folder.Read("data/template/reports/xml/Bom.report.xml"));
        // Puts a file into the folder that Output() points into before a report is written there.
        m_folder.Write("out/old.txt", "");
        Remember(1, 0);
        // Shell calls and UI events are recorded outside the fixture. Clearing them lets a test
        // count just its own.
        KrClearShellExecuteCalls();
        KrClearUiEvents();
    }
    ~BomReport() override { CBomExport::m_sReportType = REPORT_TYPE_PRODUCT; }

    // The wizard's remembered choices: the output kind, "Bom.xml" and the output file.
    void Remember(int option, int autoOpen) {
        // Replaces the whole settings file, so a test may call this again to change the choices
        // made by the constructor.
        m_folder.Write("data/template/reports/tempset.xml",
                       "<TEMPLATESET><TEMPLATESET option=\"" + std::to_string(option) +
                           "\" templatefile=\"Bom.xml\" output=\"" + Narrow(Output()) + "\" autoopen=\"" +
                           std::to_string(autoOpen) + "\"/></TEMPLATESET>");
    }
    // The Windows form of the path that the tests read back as "out/bom.xml".
    std::wstring Output() const { return m_folder.Windows() + L"\\out\\bom.xml"; }

    // Wraps the object in a set and the set in a behaviour parameter, the form in which Report
    // receives its selection.
    CComPtr<IKrPlmBehaviorParameter> Param(kr::store::Id id) {
        CComPtr<IKrOtlObjectSet> set;
        EXPECT_EQ(KrNewObjectSetOf(Object(id), nullptr, &set), S_OK);
        KrBehaviorCall call;
        call.objectSet = set;
        CComPtr<IKrPlmBehaviorParameter> param;
        EXPECT_EQ(KrNewBehaviorParameter(call, &param), S_OK);
        return param;
    }

    // Runs Report with a user who takes the remembered choices through to Finish.
    // pickFirst: the first listed template is ticked (the remembered one is not listed for the kind).
    HRESULT RunFinished(kr::store::Id id, bool pickFirst = false) {
        // The script expects the option dialog, goes Next twice and finishes; with pickFirst it
        // ticks row 0 on the second page. Problems the driver met are added as failures after the
        // call, so a wizard that took another course fails the test even if Report returned S_OK.
        KrScriptedDriver user;
        auto& d = user.ExpectDialog(IDD_BOM_TYPE_OPTION).Next();
        if (pickFirst)
            d.Do(L"first template", [](KrUiDialog& dlg) { return dlg.CheckRow(IDC_BOM_TEMPLATE_LIST, 0); });
        d.Next().Finish();
        KrUiDriverScope scope(user);
        HRESULT hr = m_export.Report(Param(id));
        for (const auto& p : user.Problems()) ADD_FAILURE() << Narrow(p);
        return hr;
    }

    // The Name of every row of the written report, in order.
    std::vector<std::string> Rows() {
        std::vector<std::string> names;
        const std::string xml = m_folder.Read("out/bom.xml");
        for (size_t at = xml.find("<Name>"); at != std::string::npos; at = xml.find("<Name>", at + 1)) {
            // The opening tag has 6 characters. For "<Name>Bolt</Name>" the closing tag lies 10
            // after the opening one, and 10 - 6 gives the 4 characters of "Bolt".
            const size_t end = xml.find("</Name>", at);
            names.push_back(xml.substr(at + 6, end - at - 6));
        }
        return names;
    }

    // Asks whether the property exists at all, whatever its value; that is how the tests see that
    // a property was taken off the object.
    bool Defined(kr::store::Id id, const wchar_t* name) {
        CComPtr<IKrPropertySet> set;
        EXPECT_EQ(COtlObjectRef(Object(id)).GetInfo(&set), S_OK);
        VARIANT_BOOL defined = VARIANT_FALSE;
        set->is_property_defined(CComBSTR(name), &defined);
        return defined != VARIANT_FALSE;
    }
    // The value "x" has no meaning, as the tests look only at whether the property is there.
    void Set(kr::store::Id id, const wchar_t* name) {
        EXPECT_EQ(COtlObjectRef(Object(id)).SetPropertyValue(name, CComVariant(L"x")), S_OK);
    }

    // Held as a member so that the language stays English for the whole test, which the comparison
    // with literal message text needs.
    KrUILanguageScope m_english{0x0409};
    kr::store::Id m_product = kr::store::kNoId;
};

// Both filter scripts are in place for every kind, so the table also shows that a script acts on
// its own kind alone: kind 1 still lists all four parts. Kinds 3 to 6 each keep the part of one
// source type. In the last case the single "Bike" comes from the template's product cell.
TEST_F(BomReport, EachKindWritesTheRowsItsFilterKeeps) {
    WriteConfig("Script/Report/OnPrdPartBom.Txt", "function Filter(NODE, NEXTNODE) { return 2; }");
    WriteConfig("Script/Report/OnPrdDrawingBom.Txt", "function Filter(ITEM) { return false; }");
    struct Case {
        int kind;
        std::vector<std::string> rows;
    } cases[] = {
        {1, {"Bike", "Bike", "Frame", "Chain", "Bolt", "Seat"}},
        {2, {"Bike", "Bike"}},  // the propagation control leaves every part out
        {3, {"Bike", "Frame"}},
        {4, {"Bike", "Chain"}},
        {5, {"Bike", "Bolt"}},
        {6, {"Bike", "Seat"}},
        {8, {"Bike"}},  // the drawing filter keeps no item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Without this, a kind that wrote nothing could pass on the file left by the case before
        // it.
        std::remove(m_folder.PathOf("out/bom.xml").c_str());
        CBomExport::m_sReportType = static_cast<REPORT_TYPE>(c.kind);
        EXPECT_EQ(RunFinished(m_product), S_OK);
        EXPECT_EQ(Rows(), c.rows) << m_folder.Read("out/bom.xml");
    }
    EXPECT_TRUE(KrShellExecuteCalls().empty()) << "auto-open was not asked for";
}

// The values 0 and 10 lie just outside the kinds on either side. S_OK alone would not tell this
// from a finished report, so the test also checks that there was no dialog, no log line and no
// file.
TEST_F(BomReport, ValuesOutsideTheKindsDoNothing) {
    for (int value : {0, 10, -1}) {
        CBomExport::m_sReportType = static_cast<REPORT_TYPE>(value);
        KrClearLogLines();
        EXPECT_EQ(m_export.Report(Param(m_product)), S_OK);
        EXPECT_TRUE(KrUiEvents().empty());
        EXPECT_TRUE(KrLogLines().empty());
    }
    EXPECT_FALSE(m_folder.Exists("out/bom.xml"));
}

TEST_F(BomReport, ARefusedRightWarnsStopsTheChainAndShowsNoWizard) {
    KrCurrentUserScope viewer(L"viewer");
    KrScriptedDriver user;
    user.AnswerMessageBox(IDOK);
    KrUiDriverScope scope(user);
    // Kept in a variable because the call leaves its directive in the parameter, which is read
    // afterwards.
    auto param = Param(m_product);
    EXPECT_EQ(m_export.Report(param), S_OK);
    auto events = KrUiEvents();
    // One event in all, the message box, means that the wizard was not opened.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, KrUiEvent::Kind::MessageBox);
    EXPECT_EQ(events[0].style, static_cast<UINT>(MB_ICONWARNING | MB_OK));
    EXPECT_NE(events[0].text.find(L"Bike"), std::wstring::npos) << Narrow(events[0].text);
    EXPECT_EQ(KrExecutionDirectiveOf(param), 3);
    EXPECT_FALSE(m_folder.Exists("out/bom.xml"));
}

// Neither a cancelled wizard nor one that cannot be shown writes anything or touches an older
// output file; only the cancel is a quiet S_OK, and it takes "*EntryObjLink" off the object.
TEST_F(BomReport, AWizardNotFinishedWritesNothing) {
    m_folder.Write("out/bom.xml", "older");
    Set(m_product, L"*EntryObjLink");
    {
        KrScriptedDriver user;
        // The cancel comes on the second page. That nothing is pending afterwards proves the
        // script really got that far.
        user.ExpectDialog(IDD_BOM_TYPE_OPTION).Next().PressCancel();
        KrUiDriverScope scope(user);
        EXPECT_EQ(m_export.Report(Param(m_product)), S_OK);
        EXPECT_EQ(user.Pending(), 0u);
    }
    EXPECT_FALSE(Defined(m_product, L"*EntryObjLink"));
    EXPECT_EQ(m_folder.Read("out/bom.xml"), "older");

    // The module's resources gone: the sheet's pages cannot be made.
    DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    KrTestResources empty;
    const HINSTANCE savedModule = KrToolsDLL.hModule;
    KrToolsDLL.hModule = empty.Instance();
    AFX_MODULE_STATE* state = AfxGetModuleState();
    HINSTANCE savedResource = state->m_hCurrentResourceHandle, savedInstance = state->m_hCurrentInstanceHandle;
    state->m_hCurrentResourceHandle = empty.Instance();
    state->m_hCurrentInstanceHandle = empty.Instance();
    // Auto-open is switched on here so that the check for no shell call at the end means
    // something; with it off the list would be empty anyway.
    Remember(1, 1);
    KrClearLogLines();
    HRESULT hr;
    {
        KrScriptedDriver user;
        KrUiDriverScope scope(user);
        hr = m_export.Report(Param(m_product));
    }
    state->m_hCurrentResourceHandle = savedResource;
    state->m_hCurrentInstanceHandle = savedInstance;
    KrToolsDLL.hModule = savedModule;
    ASSERT_TRUE(DllMain(m_module, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // The report ends at the wizard: no engine is made and no writer runs.
    std::wstring log;
    for (const auto& line : KrLogLines()) log += line.text;
    // Ties the failure to the showing of the sheet, so that an earlier error cannot pass for it.
    EXPECT_NE(log.find(L"CreateReportEngier failed at sheet.DoModal"), std::wstring::npos) << Narrow(log);
    EXPECT_EQ(log.find(L"OutReport"), std::wstring::npos) << Narrow(log);
    EXPECT_EQ(m_folder.Read("out/bom.xml"), "older");
    EXPECT_TRUE(KrShellExecuteCalls().empty());
}

// Each case sets both properties anew and expects them gone, whether the report was written,
// stopped or failed. A script that returns false ends the report with success, while one that
// throws makes it fail.
TEST_F(BomReport, TheTransientPropertiesGoOnEveryWayOut) {
    struct Case {
        const char* what;
        int kind;
        const char* script;  // the ReportEngine script, if any
        bool succeeds;
    } cases[] = {
        {"written", 1, nullptr, true},
        {"stopped by the script", 1, "function ReportEngine(e) { return false; }", true},
        {"script failed", 1, "function ReportEngine(e) { throw 1; }", false},
        {"level report", 9, nullptr, false},  // its workbook writer is not there yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the script of the previous case; the level report has none of its own and would
        // otherwise run with the one that throws.
        std::remove(m_folder.PathOf("config/Script/Report/ReportEngine.txt").c_str());
        std::remove(m_folder.PathOf("out/bom.xml").c_str());
        if (c.script) WriteConfig("Script/Report/ReportEngine.txt", c.script);
        CBomExport::m_sReportType = static_cast<REPORT_TYPE>(c.kind);
        Set(m_product, L"*IsLevelReport");
        Set(m_product, L"*ProduceNumber");
        // Kind 9 ticks the first listed template, since the remembered "Bom.xml" is not offered
        // for it.
        EXPECT_EQ(SUCCEEDED(RunFinished(m_product, c.kind == 9)), c.succeeds);
        EXPECT_FALSE(Defined(m_product, L"*ProduceNumber"));
        EXPECT_FALSE(Defined(m_product, L"*IsLevelReport"));
    }
}

TEST_F(BomReport, AutoOpenOpensTheWrittenFileOnce) {
    Remember(1, 1);
    EXPECT_EQ(RunFinished(m_product), S_OK);
    auto calls = KrShellExecuteCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verb, L"open");
    EXPECT_EQ(calls[0].file, Output());
    EXPECT_EQ(calls[0].parameters, L"");
    EXPECT_EQ(calls[0].show, SW_SHOW);
    // ShellExecute reports success with a value above 32, so this also shows that the file was
    // written before it was opened.
    EXPECT_GT(calls[0].result, 32) << "the file was there to open";
}

TEST_F(BomReport, TheDesignerStartsWithTheApplicationNameAsOneArgument) {
    KrSystemFolders folders = KrCurrentPlatform().Folders();
    // Points the system folder into the test's own folder, where the designer is missing at first.
    folders.system = m_folder.Windows() + L"\\system";
    KrCurrentPlatform().SetFolders(folders);
    CComPtr<IKrPlmEventParameter> event;
    ASSERT_EQ(KrNewEventParameter(&event), S_OK);
    {
        KrScriptedDriver user;
        user.AnswerMessageBox(IDOK);
        KrUiDriverScope scope(user);
        EXPECT_EQ(m_export.ReportDesigner(event), E_FAIL);
        auto events = KrUiEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].text, L"Start BOMDesinger Fail!");
        EXPECT_EQ(events[0].style, static_cast<UINT>(MB_ICONERROR));
    }
    // An empty file is enough, because the start depends on the file being there and not on its
    // content.
    m_folder.Write("system/bin/ReportDesigner.exe", "");
    KrClearShellExecuteCalls();
    EXPECT_EQ(m_export.ReportDesigner(event), S_OK);
    auto calls = KrShellExecuteCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, folders.system + L"\\bin\\ReportDesigner.exe");
    CString name;
    CSystemPathHelper::GetApplicationName(name);
    // The quotes keep an application name with spaces together as one argument after -a.
    EXPECT_EQ(calls[0].parameters, L" -a \"" + std::wstring(name.GetString()) + L"\"");
}

}  // namespace
