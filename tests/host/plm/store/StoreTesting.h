// Helpers of the store's tests: status checks that print the store's message, the sample files,
// and a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/plm/store/Database.h"
#include "host/plm/store/Model.h"
#include "host/plm/store/ModelXml.h"
#include "host/plm/store/StoreText.h"

namespace kr::store::testing {

// Has the shape EXPECT_PRED_FORMAT1 calls: the text of the expression first, then its value. This
// lets a failure print the expression with the store's code and message.
inline ::testing::AssertionResult IsOk(const char* expr, const Status& s) {
    if (s.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << expr << " failed: " << CodeName(s.code()) << ": " << s.message();
}
// Lets the same macros take a Result; only its status is looked at.
template <class T>
::testing::AssertionResult IsOk(const char* expr, const Result<T>& r) {
    return IsOk(expr, r.status());
}

#define KR_EXPECT_OK(e) EXPECT_PRED_FORMAT1(::kr::store::testing::IsOk, e)
// Returns from the current function on failure, so it can be used only in functions returning
// void. Elsewhere use Need.
#define KR_ASSERT_OK(e) ASSERT_PRED_FORMAT1(::kr::store::testing::IsOk, e)

inline std::string ToUtf8Text(std::wstring_view text) { return ToUtf8(text); }

inline std::string SamplePath(const char* file) { return std::string(KR_SOURCE_DIR) + "/sample/" + file; }

// The value of a result the test cannot go on without.
template <class T>
T Need(Result<T> r) {
    if (!r) {
        ADD_FAILURE() << CodeName(r.code()) << ": " << r.status().message();
        // There is no T to return, so the whole test process ends here; the failure is reported
        // first so that its message is not lost.
        std::abort();
    }
    // Moved out, so T need not be copyable.
    return std::move(r).value();
}

inline Database MemoryDatabase() { return Need(Database::Open(":memory:")); }

inline const Model& SampleModel() {
    // Loaded on the first call and then shared by every test in the process, hence const.
    static const Model model = Need(LoadModelFile(SamplePath("model.xml")));
    return model;
}

class TempFolder {
public:
    TempFolder() {
        // Null when no test is running, so a TempFolder must be created inside a test.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart, but two folders in one test would share this
        // path and the second would empty the first.
        m_path =
            std::filesystem::temp_directory_path() / ("kr_store_" + std::string(info->test_suite_name()) +
                                                      "_" + info->name() + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        // The overload with an error code is used so that a failed removal does not throw from the
        // destructor.
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace kr::store::testing
