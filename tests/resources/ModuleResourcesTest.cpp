// The module's own compiled resources (resources/krtools.rc), linked into this program as into
// libkrtools.so: the manifest, and the version and strings of each language.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <winuser_res.h>

#include "host/testing/Resources.h"
#include "resource.h"

namespace {

TEST(ModuleResources, ManifestRunsAsInvokerAndIsDpiAware) {
    const HMODULE module = KrMainProgramInstance();
    HRSRC found = FindResourceW(module, MAKEINTRESOURCE(2), RT_MANIFEST);
    ASSERT_NE(found, nullptr);
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    pugi::xml_document doc;
    // Passes the size from the resource, so the parser does not depend on a terminator after the
    // text.
    ASSERT_TRUE(doc.load_buffer(text, SizeofResource(module, found)));
    // Matches by local name because the manifest's elements belong to XML namespaces, and pugixml
    // compares names with their prefix. A missing element gives an empty value, which fails the
    // comparison instead of crashing.
    pugi::xml_node level = doc.select_node("//*[local-name()='requestedExecutionLevel']").node();
    EXPECT_STREQ(level.attribute("level").value(), "asInvoker");
    EXPECT_STREQ(level.attribute("uiAccess").value(), "false");
    EXPECT_STREQ(doc.select_node("//*[local-name()='dpiAware']").node().text().get(), "true");
}

// The language asked for, the one the version must come in and the module's name in it.
struct LanguageCase {
    LANGID ui;
    LANGID expected;
    const wchar_t* name;
};

class ModuleLanguages : public testing::TestWithParam<LanguageCase> {};

TEST_P(ModuleLanguages, VersionAndStringsComeInTheUILanguage) {
    const LanguageCase& c = GetParam();
    KrUILanguageScope pinned(c.ui);
    const KrResBlob* version = KrFindBlob(KrMainProgramInstance(), L"VERSION", 1);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->lang, c.expected);
    std::wstring value;
    // The version numbers must be the same in each language; only the description below changes.
    for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
        ASSERT_TRUE(KrReadVersionValue(*version, key, value)) << key;
        EXPECT_EQ(value, L"1.0.0.1") << key;
    }
    ASSERT_TRUE(KrReadVersionValue(*version, L"FileDescription", value));
    EXPECT_EQ(value, c.name);
    EXPECT_TRUE(KrReadVersionValue(*version, L"CompanyName", value));
    // An unknown key must be reported as missing.
    EXPECT_FALSE(KrReadVersionValue(*version, L"NoSuchValue", value));

    wchar_t buffer[32];
    // A null module means the main program, where the module's table is linked in.
    EXPECT_GT(LoadStringW(nullptr, IDS_KRTOOLS_NAME, buffer, 32), 0);
    EXPECT_STREQ(buffer, c.name);
}

// The last two rows ask for languages the module lacks: 0x0C04 gets the traditional Chinese of
// 0x0404, and 0x0407 falls back to English.
INSTANTIATE_TEST_SUITE_P(Resources, ModuleLanguages,
                         testing::Values(LanguageCase{0x0409, 0x0409, L"Tools module"},
                                         LanguageCase{0x0804, 0x0804, L"工具模块"},
                                         LanguageCase{0x0404, 0x0404, L"工具模組"},
                                         LanguageCase{0x0C04, 0x0404, L"工具模組"},
                                         LanguageCase{0x0407, 0x0409, L"Tools module"}));

}  // namespace
