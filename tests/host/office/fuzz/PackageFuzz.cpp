// A fuzz target for the workbook engine's package reader: the bytes are opened as a user's
// workbook through the ExcelAutomation wrappers, every sheet is read, written and copied, and the
// result saved. Any outcome but a result or a COleDispatchException is a fault (a crash, a hang,
// another exception, a sanitizer report).
//
// Built with clang and -fsanitize=fuzzer (KR_LIBFUZZER defined) it is a libFuzzer target; otherwise
// main() runs the entry once for each file named on the command line or found in a named folder,
// which is how CI runs the seed corpus as a plain test.
#include <ExcelAutomation.h>
#include <comdef.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/win/kernel/PathLayer.h"

namespace {

bool g_report = false;  // print what became of each input (the seed run, not the fuzzer)

const std::string& Folder() {
    static const std::string folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "kr-fuzz-package-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        return name;
    }();
    return folder;
}

void Exercise(const std::wstring& path, const std::wstring& copyPath) {
    KrExcelApplication app(0);
    if (!app.IsRunning()) std::abort();
    app.SetDisplayAlerts(FALSE);
    std::unique_ptr<KrExcelWorkbooks> books(app.GetWorkbooks());
    const VARIANT& m = vtMissing;
    std::unique_ptr<KrExcelWorkbook> book(
        books->OpenFile(path.c_str(), m, m, m, m, m, m, m, m, m, m, m, m, m));
    std::unique_ptr<KrExcelWorksheets> sheets(book->GetWorksheets());
    long count = std::min<long>(sheets->GetCount(), 8);
    for (long i = 1; i <= count; ++i) {
        std::unique_ptr<KrExcelWorksheet> sheet(sheets->GetItem(_variant_t(static_cast<int>(i))));
        sheet->GetName();
        for (const wchar_t* address : {L"A1", L"B2", L"XFD1048576"}) {
            std::unique_ptr<KrExcelRange> range(sheet->GetRange(_variant_t(address), m));
            VARIANT value = range->GetValue();
            VariantClear(&value);
        }
        std::unique_ptr<KrExcelRange> range(sheet->GetRange(_variant_t(L"C3"), m));
        range->SetValue(_variant_t(L"written"));
    }
    std::unique_ptr<KrExcelWorksheet> first(sheets->GetItem(_variant_t(1)));
    VARIANT before;
    VariantInit(&before);
    before.vt = VT_DISPATCH;
    before.pdispVal = first->GetDispatch();
    first->Copy(before, m);
    book->Save();
    book->Close(_variant_t(true), _variant_t(copyPath.c_str()), m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = Folder() + "/input.xlsx";
    const std::string copy = Folder() + "/copy.xlsx";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        Exercise(KrNativeToWindows(input), KrNativeToWindows(copy));
        if (g_report) std::printf("  opened, written, copied and saved\n");
    } catch (COleDispatchException* e) {
        // A refusal is a fine answer to any input.
        if (g_report) std::printf("  refused: %ls\n", static_cast<const wchar_t*>(e->m_strDescription));
        e->Delete();
    }
    std::remove(input.c_str());
    std::remove(copy.c_str());
    return 0;
}

#ifndef KR_LIBFUZZER
int main(int argc, char** argv) {
    g_report = true;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s SEED_FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s\n", file.filename().string().c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::filesystem::remove_all(Folder());
    std::printf("%zu inputs\n", files.size());
    return 0;
}
#endif
