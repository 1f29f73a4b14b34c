// The failure display: which records the user is shown for a failed step.
#include <gtest/gtest.h>

#include "frame/PlatformError.h"
#include "host/plm/errors/ErrorService.h"
#include "host/testing/ClassRegistry.h"
#include "host/headless/Platform.h"

namespace {

// These tests drive ShowPlatformError against two lists the host keeps, the collected and the
// shown errors. Each table row empties both, collects its records, makes one call, then compares
// the codes shown, the newest record and what is left in the collector. The lists outlive a test,
// so the fixture clears them as well. The second test makes the reporter class fail to create.
constexpr HRESULT kFailed = static_cast<HRESULT>(0x80070005);
constexpr HRESULT kOther = static_cast<HRESULT>(0x83060101);

class PlatformError : public ::testing::Test {
protected:
    void SetUp() override {
        KrClearCollectedErrors();
        KrClearShownErrors();
    }
    void TearDown() override { KrClearCollectedErrors(); }
};

TEST_F(PlatformError, DecidesWhatIsShown) {
    struct Case {
        const char* name;
        std::vector<HRESULT> collected;  // codes of the records collected before, oldest first
        HRESULT hr;
        std::vector<HRESULT> shown;     // codes shown; empty: nothing shown
        // An empty source means no new record is expected, so parameters and icon go unchecked for
        // that row.
        std::wstring newSource;         // the source of the one new record, when one is made
        bool collectorKept;             // the collected records stay in the collector
    } cases[] = {
        {"cancelled", {kOther}, static_cast<HRESULT>(0x83080132), {}, L"", true},
        {"already shown", {kOther}, static_cast<HRESULT>(0x83070101), {}, L"", true},
        {"never shown", {kOther}, static_cast<HRESULT>(0x83250001), {}, L"", true},
        {"nothing collected", {}, kFailed, {kFailed}, L"BOMConditionPage:97", false},
        {"last record has the code", {kOther, kFailed}, kFailed, {kOther, kFailed}, L"", false},
        {"last record has another code", {kFailed, kOther}, kFailed, {kFailed}, L"BOMConditionPage:97", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each row must drop what the row before it left.
        KrClearCollectedErrors();
        KrClearShownErrors();
        for (HRESULT code : c.collected) KrCollectError(code, nullptr, L"ObjectModel:1");

        ShowPlatformError(c.hr, L"BOMConditionPage", 97, MB_ICONINFORMATION);

        auto shown = KrShownErrors();
        if (c.shown.empty()) {
            EXPECT_TRUE(shown.empty());
        } else {
            // The checks below read shown[0], so a wrong count has to end the test here.
            ASSERT_EQ(shown.size(), 1u);
            std::vector<HRESULT> codes;
            for (auto& r : shown[0].records) codes.push_back(r.code);
            EXPECT_EQ(codes, c.shown);
            if (!c.newSource.empty()) {
                EXPECT_EQ(shown[0].records.back().source, c.newSource);
                EXPECT_TRUE(shown[0].records.back().parameters.empty());
                EXPECT_EQ(shown[0].iconStyle, static_cast<UINT>(MB_ICONINFORMATION));
            }
        }
        // In the last row two records were collected and only the new one is shown, yet the
        // collector must end at 0, not 2.
        EXPECT_EQ(KrCollectedErrors().size(), c.collectorKept ? c.collected.size() : 0u);
    }
}

TEST_F(PlatformError, WithoutAReporterNothingIsShownButTheCollectorIsEmptied) {
    KrCollectError(kOther, nullptr, L"ObjectModel:1");
    {
        // The failure lasts until the block closes.
        KrScopedClassFailure noReporter(CLSID_KrErrorReporter, E_FAIL);
        ShowPlatformError(kFailed, L"BOMTypeOutputPage", 12, MB_ICONINFORMATION);
    }
    EXPECT_TRUE(KrShownErrors().empty());
    EXPECT_TRUE(KrCollectedErrors().empty());
}

}  // namespace
