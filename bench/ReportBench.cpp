// An XML report of a 20,000-item structure through the whole chain: the engine's walk with the
// module's propagation rule, the value computer (names, codes, link quantities, row numbers, totals
// over equal parts) and the XML writer with its save. Against a plain pugixml write of the same
// document tree to a file, in the same run: the ratio is the cost of the report machinery per row.
// The same report into a workbook (the template copied, filled through the spreadsheet application
// and saved), against libxlsxwriter writing the same cells into a new workbook and against openpyxl
// filling the same template, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <xlsxwriter.h>

#include <ObjectModelAccess.h>

#include "bomreport/BomExport.h"
#include "frame/KrToolsDll.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelBuilder.h"
#include "host/report/ReportRule.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/resources/ResourceTable.h"

namespace {

// The row count used below, 1 + kAssemblies * (1 + kPartsEach), comes to 20,001: the product, 100
// assemblies and 19,900 part positions.
constexpr int kAssemblies = 100;
constexpr int kPartsEach = 199;  // with the assemblies and the product: 20,000 items
constexpr int kDistinctParts = 5'000;

// What the benchmarks share: the product to report on, the run's own folder with templates and
// results, and the exporter. The two output paths are kept in Windows form because they are handed
// to the module.
struct ReportSetup {
    kr::store::Id product = kr::store::kNoId;
    std::filesystem::path folder;
    std::wstring output;
    std::wstring workbook;
    CBomExport exporter;
    std::vector<std::vector<std::string>> rows;  // the report's rows, for the reference write
};

// Built on the first call and kept until the program ends. The order inside matters: the module is
// attached and the platform opened with the model before folders are set and objects are created.
ReportSetup& Setup() {
    static ReportSetup s = [] {
        ReportSetup s;
        // The module's entry point is called directly here, with the instance found from the
        // function's own address. The bit_cast is needed because a function pointer does not
        // convert to const void* by itself.
        DllMain(KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain)), DLL_PROCESS_ATTACH, nullptr);
        using kr::store::ValueType;
        kr::store::ModelBuilder b;
        b.Class(L"Item").Property(L"Name").Property(L"IdentityNo");
        // Product and Part both derive from Item and the link takes Item at both ends, so one link
        // class joins the product to its assemblies and the assemblies to their parts. The
        // assemblies are plain Part objects.
        b.Class(L"Product", L"Item");
        b.Class(L"Part", L"Item");
        b.Link(L"PartPartLink", {L"Item", L"Parent"}, {L"Item", L"Child"}).Attribute(L"AssemblyQuantity",
                                                                                    ValueType::Integer);
        b.User(L"admin").Admin();
        // The same texts name the two columns that have no property in the templates below.
        b.Term(60, L"No.").Term(62, L"Total");
        b.Override(L"part", L"report", L"Part");
        auto model = b.Build();
        if (!model) std::abort();
        KrPlatform& platform = KrCurrentPlatform();
        if (FAILED(platform.Open(":memory:", std::make_shared<const kr::store::Model>(std::move(model).value()))))
            std::abort();
        platform.SetCurrentUser(L"admin");
        // A folder of this run's own: runs at the same time must not read each other's workbooks.
        s.folder = std::filesystem::temp_directory_path() / ("kr-reportbench-" + std::to_string(getpid()));
        // std::ofstream does not create missing directories, so the whole tree has to exist before
        // the templates are written.
        std::filesystem::create_directories(s.folder / "data/template/reports/xml");
        std::filesystem::create_directories(s.folder / "config");
        std::filesystem::create_directories(s.folder / "data/template/reports/xls");
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // report loads it. The list area A5:E30000 has 29,996 rows, enough for the 20,001 of this
        // structure; a larger structure needs a larger area.
        std::ofstream(s.folder / "data/template/reports/xls/BomSheet.report.xml")
            << "<report-template><cell location='B2' class='Item' property='Name'/><list "
               "location='A5:E30000'>"
               "<column name='No.' index='A'/><column name='Name' index='B' property='Name'/>"
               "<column name='Code' index='C' property='IdentityNo'/>"
               "<column name='Qty' index='D' role='Child' property='AssemblyQuantity'/>"
               "<column name='Total' index='E' role='Child'/></list></report-template>";
        {
            // The template workbook: a title and a header row above the list area.
            const std::string path = (s.folder / "data/template/reports/xls/BomSheet.xlsx").string();
            // Rows and columns count from zero here: (0, 0) is A1, and row 3 is the sheet's row 4,
            // directly above the list area that starts at A5. The file is written only by
            // workbook_close, which also frees the workbook, its sheet and the format.
            lxw_workbook* wb = workbook_new(path.c_str());
            lxw_worksheet* ws = workbook_add_worksheet(wb, "BOM");
            lxw_format* bold = workbook_add_format(wb);
            format_set_bold(bold);
            worksheet_write_string(ws, 0, 0, "Bill of materials", bold);
            const char* heads[] = {"No.", "Name", "Code", "Qty", "Total"};
            for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 3, c, heads[c], bold);
            if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
        }
        // The same five columns as in the workbook template, without cell positions, so that both
        // kinds of report show the same data.
        std::ofstream(s.folder / "data/template/reports/xml/Bom.report.xml")
            << "<report-template><cell class='Item' property='Name'/><list>"
               "<column name='No.'/><column name='Name' property='Name'/><column name='Code' property='IdentityNo'/>"
               "<column name='Qty' role='Child' property='AssemblyQuantity'/><column name='Total' role='Child'/>"
               "</list></report-template>";
        // The templates written above lie below the folder named here as user data. Both paths are
        // converted from the native form first.
        KrSystemFolders folders;
        folders.appConfig = KrNativeToWindows((s.folder / "config").string());
        folders.appUserData = KrNativeToWindows((s.folder / "data").string());
        platform.SetFolders(folders);
        s.output = KrNativeToWindows((s.folder / "bom.xml").string());
        s.workbook = KrNativeToWindows((s.folder / "bom.xlsx").string());

        kr::store::Database& db = *platform.Database();
        // The code is derived from the name: "P12" gets "C-P12", the same form as in the reference
        // rows.
        auto make = [&](const wchar_t* cls, std::wstring name) {
            kr::store::Property props[] = {{L"Name", name}, {L"IdentityNo", L"C-" + name}};
            return db.CreateObject(cls, props).value();
        };
        auto link = [&](kr::store::Id a, kr::store::Id child, int quantity) {
            kr::store::NewLink l{L"PartPartLink", a, L"Parent", child, L"Child", {{L"AssemblyQuantity", quantity}}};
            if (!db.CreateLink(l)) std::abort();
        };
        s.product = make(L"Product", L"Bike");
        std::vector<kr::store::Id> parts;
        // The parts are made once and then linked from many assemblies, so equal parts recur in
        // the report and give the totals something to add up.
        for (int i = 0; i < kDistinctParts; ++i) parts.push_back(make(L"Part", L"P" + std::to_wstring(i)));
        int n = 0;
        // n runs on across the assemblies. As 7 and 5,000 have no common factor, the index visits
        // every part before one repeats: the first assembly gets P0, P7 and so on to P1386, the
        // second starts at P1393. Over 19,900 links, 4,900 parts occur four times and 100 occur
        // three times, never twice in one assembly. The quantities cycle through 1 to 4.
        for (int a = 0; a < kAssemblies; ++a) {
            kr::store::Id assembly = make(L"Part", L"A" + std::to_wstring(a));
            link(s.product, assembly, 1);
            for (int p = 0; p < kPartsEach; ++p) link(assembly, parts[(n++ * 7) % kDistinctParts], 1 + p % 4);
        }
        KrSetReportPropagationRule([&s](IKrOtlBehaviorPropagationNode* cur, IKrOtlBehaviorPropagationNode* next,
                                        VARIANT* result) { return s.exporter.PropagationRuleForReport(cur, next, result); });
        // The reference document: as many rows of five short values.
        for (int i = 0; i < 1 + kAssemblies * (1 + kPartsEach); ++i)
            s.rows.push_back({std::to_string(i + 1), "P" + std::to_string(i % kDistinctParts),
                              "C-P" + std::to_string(i % kDistinctParts), std::to_string(1 + i % 4), "---"});
        return s;
    }();
    return s;
}

// Runs one complete report on the product: loads the template, wraps the product in an entry
// object, gives both to a new engine and lets the exporter write the result. Everything is created
// afresh on each call, so the loading of the template is part of the measured time; only the
// database and the exporter are reused.
HRESULT RunReport(ReportSetup& s, bool workbook = false) {
    CComPtr<IKrMetaReportTemplate> tmpl;
    CComPtr<IKrCslReportEntryObject> entry;
    CComPtr<IKrCslReportEngine> engine;
    CComPtr<IKrOtlObject> root;
    tmpl.CoCreateInstance(CLSID_KrMetaReportTemplate);
    // The template and the OutReport call below must agree on the kind: 0 for the workbook, 1 for
    // XML.
    tmpl->put_type(workbook ? 0 : 1);
    tmpl->put_name(CComBSTR(workbook ? L"BomSheet" : L"Bom"));
    // Type and name have to be set before this call, since they say which template is to be
    // loaded.
    if (FAILED(tmpl->load())) return E_FAIL;
    entry.CoCreateInstance(CLSID_KrCslReportEntryObject);
    entry->put_number(10);
    if (FAILED(KrNewObject(s.product, &root))) return E_FAIL;
    entry->set_contained_object(root);
    engine.CoCreateInstance(CLSID_KrCslReportEngine);
    engine->set_entry_object(entry);
    engine->set_template(tmpl);
    if (workbook)
        return s.exporter.OutReport(nullptr, engine, 0, L"BomSheet.xlsx", CString(s.workbook.c_str()), 0);
    return s.exporter.OutReport(nullptr, engine, 1, L"Bom.xls", CString(s.output.c_str()), 0);
}

void BM_XmlReportThroughTheChain(benchmark::State& state) {
    ReportSetup& s = Setup();
    // The comparison is with S_OK and not through FAILED, so another success code such as S_FALSE
    // also counts as a failed report.
    for (auto _ : state)
        if (RunReport(s) != S_OK) state.SkipWithError("the report failed");
    // Computed from the constants, not counted in the output.
    state.counters["rows"] = 1 + kAssemblies * (1 + kPartsEach);
}

// Builds the document tree and saves it in each iteration. The texts were made in Setup, so the
// loop includes neither number formatting nor database access, only what any writer of this tree
// through pugixml has to do.
void BM_PlainPugixmlWrite(benchmark::State& state) {
    ReportSetup& s = Setup();
    const char* names[] = {"No.", "Name", "Code", "Qty", "Total"};
    const std::string path = (s.folder / "plain.xml").string();
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_node report = doc.append_child("report");
        report.append_child("SelObj").append_child("Name").text().set("Bike");
        for (const auto& row : s.rows) {
            pugi::xml_node r = report.append_child("row");
            for (int c = 0; c < 5; ++c) r.append_child(names[c]).text().set(row[c].c_str());
        }
        if (!doc.save_file(path.c_str())) state.SkipWithError("save failed");
    }
}

// Each iteration writes to the same workbook path, as the XML benchmark does with its own file.
void BM_XlsReportThroughTheChain(benchmark::State& state) {
    ReportSetup& s = Setup();
    for (auto _ : state)
        if (RunReport(s, true) != S_OK) state.SkipWithError("the report failed");
    state.counters["rows"] = 1 + kAssemblies * (1 + kPartsEach);
}

// The same cells into a new workbook: B2, the title and header, and the rows with numbers as numbers.
void BM_LibxlsxwriterWrite(benchmark::State& state) {
    // The cell positions repeat those of the template, counted from zero: (1, 1) is B2, and the
    // rows start at index 4, the sheet's row 5. With 20,001 rows the last one is sheet row 20,005.
    ReportSetup& s = Setup();
    const std::string path = (s.folder / "plain.xlsx").string();
    for (auto _ : state) {
        lxw_workbook* wb = workbook_new(path.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "BOM");
        lxw_format* bold = workbook_add_format(wb);
        format_set_bold(bold);
        worksheet_write_string(ws, 0, 0, "Bill of materials", bold);
        const char* heads[] = {"No.", "Name", "Code", "Qty", "Total"};
        for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 3, c, heads[c], bold);
        worksheet_write_string(ws, 1, 1, "Bike", nullptr);
        lxw_row_t r = 4;
        for (const auto& row : s.rows) {
            // The rows hold text, so numbers are parsed here, inside the timed loop. Without the
            // conversion these cells would be stored as strings, which is other work than writing
            // numbers.
            worksheet_write_number(ws, r, 0, std::stod(row[0]), nullptr);
            worksheet_write_string(ws, r, 1, row[1].c_str(), nullptr);
            worksheet_write_string(ws, r, 2, row[2].c_str(), nullptr);
            worksheet_write_number(ws, r, 3, std::stod(row[3]), nullptr);
            worksheet_write_string(ws, r, 4, row[4].c_str(), nullptr);
            ++r;
        }
        // Has to stay inside the loop: the workbook file is assembled and saved only here.
        if (workbook_close(wb) != LXW_NO_ERROR) state.SkipWithError("libxlsxwriter failed");
    }
}

// Runs a Python script as a child process on the same template and rows. Where the import of
// openpyxl fails, the benchmark reports an error and returns before its loop, and the other
// benchmarks still run.
void BM_OpenpyxlWrite(benchmark::State& state) {
    ReportSetup& s = Setup();
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) {
        state.SkipWithError("openpyxl is not installed (python3-openpyxl)");
        return;
    }
    const std::string rows = (s.folder / "rows.tsv").string();
    {
        std::ofstream out(rows);
        for (const auto& row : s.rows)
            out << row[0] << '\t' << row[1] << '\t' << row[2] << '\t' << row[3] << '\t' << row[4] << '\n';
    }
    // Single quotes keep paths with spaces together in the shell.
    const std::string command = std::string("/usr/bin/python3 '") + KR_SOURCE_DIR +
                                "/bench/openpyxl_report.py' '" +
                                (s.folder / "data/template/reports/xls/BomSheet.xlsx").string() + "' '" +
                                rows + "' '" + (s.folder / "openpyxl.xlsx").string() + "'";
    // Every iteration starts a new interpreter, so its start-up counts in the time as well.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("openpyxl failed");
}

BENCHMARK(BM_XmlReportThroughTheChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPugixmlWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsReportThroughTheChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibxlsxwriterWrite)->Unit(benchmark::kMillisecond);
// The count is fixed because the library by default estimates it from this process's CPU time,
// which does not include the child's work; the estimate could ask for far more of these slow runs
// than are useful.
BENCHMARK(BM_OpenpyxlWrite)->Unit(benchmark::kMillisecond)->Iterations(2);

// Remembers one time per benchmark while the runs are reported and prints the ratios at the end.
// The times are in each run's own unit, so the ratios hold only while all five benchmarks are
// registered with the same one, milliseconds.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Single repetitions pass this filter too. Their median is reported after them and
        // overwrites the stored time, so the last value kept is the right one.
        for (const Run& run : runs) {
            // With --benchmark_repetitions the ratios are those of the medians.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // The full name can carry suffixes such as the iteration count or the aggregate, so
            // the code searches for a part of it instead of comparing the whole.
            const std::string name = run.benchmark_name();
            if (name.find("XmlReportThroughTheChain") != std::string::npos)
                m_chain = run.GetAdjustedRealTime();
            if (name.find("PlainPugixml") != std::string::npos) m_plain = run.GetAdjustedRealTime();
            if (name.find("XlsReportThroughTheChain") != std::string::npos) m_xls = run.GetAdjustedRealTime();
            if (name.find("Libxlsxwriter") != std::string::npos) m_lxw = run.GetAdjustedRealTime();
            // Real time is essential here: the child's work does not show in the CPU time of this
            // process.
            if (name.find("Openpyxl") != std::string::npos) m_openpyxl = run.GetAdjustedRealTime();
        }
    }
    // A time still at 0 means that the benchmark gave no result, for example because a filter left
    // it out; its ratio is then omitted, which also avoids a division by zero.
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_chain > 0 && m_plain > 0)
            std::printf("XML report of %d items through the whole chain: %.1f x a plain pugixml write\n",
                        1 + kAssemblies * (1 + kPartsEach), m_chain / m_plain);
        if (m_xls > 0 && m_lxw > 0)
            std::printf(
                "workbook report of %d items through the whole chain: %.2f x libxlsxwriter writing the same "
                "cells\n",
                1 + kAssemblies * (1 + kPartsEach), m_xls / m_lxw);
        // This ratio is the other way round, with the report as the divisor: 5,000 ms for openpyxl
        // against 2,000 ms for the report prints 2.5, so above 1 the report is the faster one.
        if (m_xls > 0 && m_openpyxl > 0)
            std::printf("openpyxl filling the same template: %.1f x the workbook report\n",
                        m_openpyxl / m_xls);
    }

private:
    double m_chain = 0, m_plain = 0, m_xls = 0, m_lxw = 0, m_openpyxl = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup();  // the structure is built once, outside every measurement
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Takes the propagation rule out while the setup still exists, as the rule calls into its
    // exporter.
    KrSetReportPropagationRule({});
    std::error_code ignored;
    // Removes the templates together with all results, including those of the reference writers.
    // The error_code overload keeps a failed clean-up from throwing after the results have been
    // printed.
    std::filesystem::remove_all(Setup().folder, ignored);
    return 0;
}
