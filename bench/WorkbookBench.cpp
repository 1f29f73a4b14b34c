// Writing a big report into a workbook: 20,000 rows of 20 columns written through the
// ExcelAutomation wrappers (GetRange and SetItem for every cell, as the report writer does) into a
// copy of a styled template, then saved. The same cells are written by libxlsxwriter into a new
// workbook and by openpyxl into the same template, in the same run; the program prints the time
// ratios and the engine's peak memory per written cell.
#include <ExcelAutomation.h>
#include <benchmark/benchmark.h>
#include <comdef.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "host/win/kernel/PathLayer.h"

namespace fs = std::filesystem;

namespace {

// 20,000 rows of 20 columns make 400,000 cells a run; main divides times and peak memory by that
// number.
constexpr int kRows = 20000;
// Must not exceed 26, because WriteWithWrappers takes the column letter by index from a string of
// 26 letters.
constexpr int kCols = 20;
// Counted from 1, as in a cell address. The libxlsxwriter calls count rows from 0, so they
// subtract 1 for the first list row and 2 for the header row above it.
constexpr int kFirstRow = 5;          // the template's list area starts here
// A serial day number. ValueAt adds r % 365 to it, so the dates run from 2024-01-01 to 2024-12-30
// and then start again.
constexpr double kFirstDate = 45292;  // 2024-01-01

// ValueAt picks from this array with r % 8 and from kUnits with r % 4, so a changed array length
// needs a changed divisor there.
const char* const kNames[] = {"Bolt M8", "Nut M8",       "Washer 8",    "Bracket",
                              "Shaft",   "Bearing 6204", "Cover plate", "Gasket"};
const char* const kUnits[] = {"pcs", "kg", "m", "set"};

// Empty until Folder() first runs. MeasurePeak sets it beforehand to the parent's folder, so that
// the child process finds the template made there.
fs::path g_folder;    // where the template and the outputs go
double g_saveMs = 0;  // time spent in Save, over the runs of WriteWithWrappers
// Stays 0 when the wrappers benchmark did not run in this process; main tests for that before it
// divides g_saveMs by it.
int g_saves = 0;

// Creates the folder on the first call and returns the same path afterwards. The process id in the
// name keeps two simultaneous runs out of each other's files.
fs::path Folder() {
    if (g_folder.empty()) {
        g_folder = fs::temp_directory_path() / ("kr-bench-workbook-" + std::to_string(getpid()));
        fs::create_directories(g_folder);
    }
    return g_folder;
}

std::string TemplatePath() { return (Folder() / "template.xlsx").string(); }

// A styled report template: title merged over the list's width, header row with borders, a list
// area of 26 bordered rows, column widths, a total formula and the print area.
void MakeTemplate() {
    lxw_workbook* wb = workbook_new(TemplatePath().c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "BOM");
    lxw_format* title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_bg_color(title, 0xDDEBF7);
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_border(header, LXW_BORDER_MEDIUM);
    lxw_format* cell = workbook_add_format(wb);
    format_set_border(cell, LXW_BORDER_THIN);
    worksheet_set_column(ws, 0, 0, 8, nullptr);
    worksheet_set_column(ws, 1, 2, 24, nullptr);
    worksheet_set_column(ws, 3, kCols - 1, 12, nullptr);
    worksheet_merge_range(ws, 0, 0, 0, kCols - 1, "Bill of Materials", title);
    for (int c = 0; c < kCols; ++c) {
        std::string text = "Column " + std::to_string(c + 1);
        // kFirstRow - 2 is row index 3, which is sheet row 4, directly above the list's first row.
        worksheet_write_string(ws, kFirstRow - 2, static_cast<lxw_col_t>(c), text.c_str(), header);
        // Row indexes 4 to 29 are sheet rows 5 to 30, the span that the SUM formula and the end of
        // the print area rely on.
        for (int r = 0; r < 26; ++r)
            worksheet_write_blank(ws, static_cast<lxw_row_t>(kFirstRow - 1 + r), static_cast<lxw_col_t>(c),
                                  cell);
    }
    worksheet_write_formula(ws, 1, 3, "=SUM(D5:D30)", nullptr);
    worksheet_print_area(ws, 0, 0, 29, kCols - 1);
    // Closing is what writes the file; it also frees the workbook with its sheet and formats, so
    // none of the pointers may be used afterwards.
    workbook_close(wb);
}

// The value of a cell, the same in all three runs (see openpyxl_write.py).
enum class Kind { Int, Text, Real, Date, Bool };
// The kind tells which field counts: integer for Int and Bool, real for Real and Date, text for
// Text.
struct Value {
    Kind kind;
    long long integer = 0;
    double real = 0;
    std::string text;
};

// The result depends on r and c alone, which is what makes the runs comparable. Both count from 0.
Value ValueAt(int r, int c) {
    char buffer[32];
    switch (c) {
        case 0:
            return {Kind::Int, r + 1};
        case 1:
            std::snprintf(buffer, sizeof buffer, "P-%06d", r);
            return {Kind::Text, 0, 0, buffer};
        case 2:
            return {Kind::Text, 0, 0, kNames[r % 8]};
        case 3:
            return {Kind::Real, 0, r * 0.25};
        case 4:
            return {Kind::Text, 0, 0, kUnits[r % 4]};
        case 5:
            return {Kind::Real, 0, 1.5 + (r % 100) * 0.01};
        case 6:
            return {Kind::Date, 0, kFirstDate + r % 365};
        case 7:
            return {Kind::Bool, r % 2 == 0};
        default:
            // From column 8 on, even columns hold numbers and odd ones texts: row 3 gives 12.0 in
            // column 8 and "Item 3-9" in column 9.
            if (c % 2 == 0) return {Kind::Real, 0, r * c * 0.5};
            std::snprintf(buffer, sizeof buffer, "Item %d-%d", r, c);
            return {Kind::Text, 0, 0, buffer};
    }
}

// The constructor chosen fixes the VARIANT type. A date has to name VT_DATE, since a bare double
// would arrive as VT_R8.
_variant_t ToVariant(const Value& v) {
    switch (v.kind) {
        case Kind::Int:
            return _variant_t(static_cast<int>(v.integer));
        case Kind::Text:
            // Widening char by char is enough here because the texts from ValueAt are plain ASCII.
            return _variant_t(std::wstring(v.text.begin(), v.text.end()).c_str());
        case Kind::Real:
            return _variant_t(v.real);
        case Kind::Date:
            return _variant_t(v.real, VT_DATE);
        case Kind::Bool:
            return _variant_t(v.integer != 0);
    }
    return {};
}

// The engine's run: what the report writer does for every cell of its list.
void WriteWithWrappers(const std::string& out) {
    // Starting from a new copy keeps the rows of an earlier iteration out of this one.
    fs::copy_file(TemplatePath(), out, fs::copy_options::overwrite_existing);
    KrExcelApplication app(0);
    app.SetDisplayAlerts(FALSE);
    app.SetVisible(FALSE);
    std::unique_ptr<KrExcelWorkbooks> books(app.GetWorkbooks());
    const VARIANT& m = vtMissing;
    std::wstring path = KrNativeToWindows(out);
    std::unique_ptr<KrExcelWorkbook> book(
        books->OpenFile(path.c_str(), m, m, m, m, m, m, m, m, m, m, m, m, m));
    std::unique_ptr<KrExcelWorksheets> sheets(book->GetWorksheets());
    std::unique_ptr<KrExcelWorksheet> sheet(sheets->GetItem(_variant_t(1)));
    // Indexes inside a range count from 1, so (1, 1) is the single cell that GetRange returned.
    _variant_t one(static_cast<short>(1));
    wchar_t address[16];
    static const wchar_t* const kLetters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            // r = 0 and c = 3 give "D5"; the last cell is "T20004", well within the 16 characters.
            std::swprintf(address, 16, L"%lc%d", kLetters[c], kFirstRow + r);
            _variant_t cell(address);
            std::unique_ptr<KrExcelRange> range(sheet->GetRange(cell, m));
            range->SetItem(one, one, ToVariant(ValueAt(r, c)));
        }
    }
    // The clock starts after the last cell, so the saving time covers Save, Close and Quit.
    auto written = std::chrono::steady_clock::now();
    book->Save();
    book->Close(_variant_t(true), m, m);
    app.Quit();
    g_saveMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - written).count();
    ++g_saves;
}

void WriteWithXlsxwriter(const std::string& out) {
    lxw_workbook* wb = workbook_new(out.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "BOM");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    for (int r = 0; r < kRows; ++r) {
        // Index 4 for r = 0, which is sheet row 5, the same place the wrappers write to.
        lxw_row_t row = static_cast<lxw_row_t>(kFirstRow - 1 + r);
        for (int c = 0; c < kCols; ++c) {
            Value v = ValueAt(r, c);
            lxw_col_t col = static_cast<lxw_col_t>(c);
            switch (v.kind) {
                case Kind::Int:
                    worksheet_write_number(ws, row, col, static_cast<double>(v.integer), nullptr);
                    break;
                case Kind::Text:
                    worksheet_write_string(ws, row, col, v.text.c_str(), nullptr);
                    break;
                case Kind::Real:
                    worksheet_write_number(ws, row, col, v.real, nullptr);
                    break;
                case Kind::Date:
                    // The sheet stores a date as a number; without this format it would show as
                    // 45292.
                    worksheet_write_number(ws, row, col, v.real, date);
                    break;
                case Kind::Bool:
                    worksheet_write_boolean(ws, row, col, static_cast<int>(v.integer), nullptr);
                    break;
            }
        }
    }
    workbook_close(wb);
}

// The exit code tells whether the import worked; the output is thrown away so that it does not mix
// with the report.
bool HaveOpenpyxl() { return std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0; }

void BM_Wrappers(benchmark::State& state) {
    for (auto _ : state) WriteWithWrappers((Folder() / "wrappers.xlsx").string());
    state.counters["cells"] = kRows * kCols;
}

void BM_Xlsxwriter(benchmark::State& state) {
    for (auto _ : state) WriteWithXlsxwriter((Folder() / "xlsxwriter.xlsx").string());
}

void BM_Openpyxl(benchmark::State& state) {
    if (!HaveOpenpyxl()) {
        state.SkipWithError("openpyxl is not installed (python3-openpyxl)");
        return;
    }
    // The quotes keep a path with spaces in one argument. The row and column counts are passed
    // along so that the script gets the same size as the other runs.
    std::string command = std::string("/usr/bin/python3 '") + KR_SOURCE_DIR + "/bench/openpyxl_write.py' '" +
                          TemplatePath() + "' '" + (Folder() / "openpyxl.xlsx").string() + "' " +
                          std::to_string(kRows) + " " + std::to_string(kCols);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("openpyxl failed");
            return;
        }
        // The work happens in a child process, so its wall time, interpreter start included, is
        // reported by hand; this goes with UseManualTime below.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The iteration count and the manual time become part of the reported names, and main looks the
// results up by those full names. A change here needs the same change there.
BENCHMARK(BM_Wrappers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Xlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Openpyxl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// Keeps each benchmark's time per iteration, for the ratios.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    // A run that failed or was skipped gets no entry, which main then sees as a time of 0. The
    // base class still prints the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) ms[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// The field is matched at the start of a line and should include its colon. std::stol skips the
// blanks before the number and stops at the unit; -1 means that the field was not found.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// Peak resident memory that one run adds, measured in a process of its own (this program again,
// with --kr-peak): the growth of the peak (VmHWM) over what the process held before the run.
long PeakBytesOf(const char* which) {
    // The path goes through this process's own id, because /proc/self inside the shell that popen
    // starts would mean another program.
    std::string command =
        "/proc/" + std::to_string(getpid()) + "/exe --kr-peak=" + which + " '" + Folder().string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    long bytes = -1;
    if (std::fscanf(pipe, "%ld", &bytes) != 1) bytes = -1;
    pclose(pipe);
    return bytes;
}

// Runs in the child process. The template must already lie in the given folder, since the wrappers
// run copies it from there.
int MeasurePeak(const std::string& which, const std::string& folder) {
    g_folder = folder;
    long base = StatusKb("VmRSS:");
    if (which == "wrappers")
        WriteWithWrappers((Folder() / "wrappers-memory.xlsx").string());
    else
        WriteWithXlsxwriter((Folder() / "xlsxwriter-memory.xlsx").string());
    long peak = StatusKb("VmHWM:");
    // The status values are in kilobytes, hence the 1024. PeakBytesOf reads the first thing on
    // standard output as the number, so nothing may be printed ahead of it.
    std::printf("%ld\n", (peak - base) * 1024);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before the template is made and the benchmarks start, so the child does just the one
    // measured run. 10 is the length of "--kr-peak=".
    if (argc == 3 && std::strncmp(argv[1], "--kr-peak=", 10) == 0) return MeasurePeak(argv[1] + 10, argv[2]);
    benchmark::Initialize(&argc, argv);
    MakeTemplate();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    const double cells = static_cast<double>(kRows) * kCols;
    // A missing result comes back as 0, and the tests below leave out its line or print "not run".
    auto time = [&](const char* name) {
        auto it = collector.ms.find(name);
        return it == collector.ms.end() ? 0.0 : it->second;
    };
    double wrappers = time("BM_Wrappers/iterations:3");
    double xlsxwriter = time("BM_Xlsxwriter/iterations:3");
    double openpyxl = time("BM_Openpyxl/iterations:1/manual_time");
    std::printf("\n%d rows x %d columns (%.0f cells)\n", kRows, kCols, cells);
    if (wrappers > 0)
        std::printf("wrappers:    %8.0f ms  (%.2f us a cell; saving %.0f ms of it)\n", wrappers,
                    wrappers * 1000 / cells, g_saves ? g_saveMs / g_saves : 0.0);
    if (xlsxwriter > 0)
        std::printf("libxlsxwriter: %6.0f ms  wrappers / libxlsxwriter = %.2f (at most 2)\n", xlsxwriter,
                    wrappers / xlsxwriter);
    if (openpyxl > 0)
        std::printf("openpyxl:    %8.0f ms  openpyxl / wrappers = %.1f (at least 10)\n", openpyxl,
                    openpyxl / wrappers);
    else
        std::printf("openpyxl:    not run\n");
    // The children need the template, so both must run before the folder is removed below.
    long engine = PeakBytesOf("wrappers");
    long reference = PeakBytesOf("xlsxwriter");
    std::printf("peak memory: wrappers %.1f bytes a cell (at most 200), libxlsxwriter %.1f bytes a cell\n",
                engine / cells, reference / cells);
    std::error_code ignored;
    // Setting KR_BENCH_KEEP to some value keeps the files for inspection. A failed removal does
    // not change the exit code.
    if (!std::getenv("KR_BENCH_KEEP")) fs::remove_all(Folder(), ignored);
    benchmark::Shutdown();
    return 0;
}
