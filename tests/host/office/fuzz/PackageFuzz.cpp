// A fuzz target for the workbook engine's package reader: the bytes are opened as a user's
// workbook through the ExcelAutomation wrappers, every sheet is read, written and copied, and the
// result saved. Any outcome but a result or a COleDispatchException is a fault (a crash, a hang,
// another exception, a sanitizer report).
//
// Built with clang and -fsanitize=fuzzer (KR_LIBFUZZER defined) it is a libFuzzer target; otherwise
// the seed runner (FuzzMain.cpp) runs it once for each seed file, which is how CI runs the seed
// corpus as a plain test.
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

#include "FuzzMain.h"
#include "host/win/kernel/PathLayer.h"

namespace {

#ifdef KR_LIBFUZZER
constexpr bool kReport = false;
#else
constexpr bool kReport = true;  // print what became of each input (the seed run, not the fuzzer)
#endif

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
        if (kReport) std::printf("  opened, written, copied and saved\n");
    } catch (COleDispatchException* e) {
        // A refusal is a fine answer to any input.
        if (kReport) std::printf("  refused: %ls\n", static_cast<const wchar_t*>(e->m_strDescription));
        e->Delete();
    }
    std::remove(input.c_str());
    std::remove(copy.c_str());
    return 0;
}

void KrFuzzSeedRunEnded() { std::filesystem::remove_all(Folder()); }
