// The part-copy callback and the identity-number pattern: through the object's stored "IdentityNo",
// the callback's output array and the log.
#include <gtest/gtest.h>

#include <KrPlatform.h>
#include <atlbase.h>

#include "doctools/PartIdentityNoCopy.h"
#include "doctools/ToolsExport.h"
#include "host/headless/LogCapture.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/session/ServerTime.h"
#include "host/plm/store/ModelBuilder.h"
#include "support/TestFolder.h"
#include "support/World.h"

namespace {

using kr::store::Id;

// Checks which identity number a copied part gets, what the copy callback hands back and that it
// logs nothing. Tests of the engine write a pattern file and call ExeCopy on a CPartIdentityNoCopy
// of their own, so counter and times start afresh. Tests of the callback pack the object and link
// with CopyInput, call CToolsExport::PartCopy and unpack the answer with OutputOf. That path uses
// one engine for the whole module, which keeps the first pattern it reads, so those tests must all
// write the same pattern.
class PartCopyTest : public ::testing::Test {
protected:
    PartCopyTest() {
        KrSystemFolders folders;
        // The same folder that WritePattern fills under the relative name "config".
        folders.appConfig = m_folder.Windows() + L"\\config";
        KrCurrentPlatform().SetFolders(folders);
        KrClearLogLines();
    }
    // The platform outlives the fixture and must not go on pointing into this test's folder.
    ~PartCopyTest() override { KrCurrentPlatform().SetFolders({}); }

    // The format goes into the attribute unescaped, so a pattern with a double quote, "&" or "<"
    // would make the file invalid XML.
    void WritePattern(const std::string& format) const {
        m_folder.Write("config/PartIdentityNoCopy.xml",
                       "<?xml version=\"1.0\"?>\n<Config><IdentityNo Format=\"" + format + "\"/></Config>\n");
    }
    std::wstring IdentityNo(Id id) const {
        auto value = m_world.Db().GetProperty(id, L"IdentityNo");
        return value ? kr::store::FormatValue(*value) : L"<none>";
    }
    // Without a material the property is not set at all, which is not the same as setting it to an
    // empty text.
    Id Part(std::wstring_view name, std::wstring_view code, std::wstring_view material = {}) {
        Id id = m_world.Make(L"Part", name, code);
        if (!material.empty()) {
            EXPECT_TRUE(m_world.Db().SetProperty(id, L"Material", std::wstring(material)));
        }
        return id;
    }

    KrTestFolder m_folder;
    KrTestWorld m_world;
};

// The callback's input: the platform's array of named values.
CComVariant CopyInput(std::vector<std::pair<std::wstring, CComVariant>> entries) {
    // The array is created as a plain IUnknown and then queried for its own interface, which the
    // calls below need.
    CComPtr<IUnknown> pUnknown;
    EXPECT_EQ(CoCreateInstance(CLSID_KrIDispatchArray, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&pUnknown)),
              S_OK);
    CComQIPtr<IKrIDispatchArray> pArray(pUnknown);
    // The array gets its full size first; put_element then fills the slots by index.
    pArray->create_new(static_cast<LONG>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Declared inside the loop because CComPtr's operator& expects an empty pointer; one
        // reused from the last round would still hold its property.
        CComPtr<IKrProperty> pProperty;
        EXPECT_EQ(KrNewProperty(entries[i].first, entries[i].second, &pProperty), S_OK);
        pArray->put_element(static_cast<LONG>(i), pProperty);
    }
    CComVariant var;
    pArray->to_variant(&var);
    return var;
}

// The output's names and whether each holds a dispatch.
std::vector<std::pair<std::wstring, VARTYPE>> OutputOf(VARIANT& output) {
    std::vector<std::pair<std::wstring, VARTYPE>> out;
    CComPtr<IUnknown> pUnknown;
    CoCreateInstance(CLSID_KrIDispatchArray, nullptr, CLSCTX_ALL, IID_IUnknown,
                     reinterpret_cast<void**>(&pUnknown));
    CComQIPtr<IKrIDispatchArray> pArray(pUnknown);
    // An output that is no array gives an empty list, so the caller's comparison fails and prints
    // the difference.
    if (FAILED(pArray->create_from(&output))) return out;
    ULONG n = 0;
    pArray->size(&n);
    for (ULONG i = 0; i < n; ++i) {
        // A fresh pointer each round, for the same reason as in CopyInput.
        CComPtr<IDispatch> pElement;
        pArray->get_element(static_cast<LONG>(i), &pElement);
        CComQIPtr<IKrProperty> pProperty(pElement);
        CComBSTR name;
        CComVariant value;
        pProperty->get_property_name(&name);
        pProperty->get_property_value(&value);
        // Only the type of the value is kept: enough to tell a dispatch from VT_EMPTY without
        // comparing pointers.
        out.emplace_back(static_cast<const wchar_t*>(name), value.vt);
    }
    return out;
}

TEST_F(PartCopyTest, PatternEngineTable) {
    // The counter moves once per copy, not once per token: "X%cY%c" gives X0Y0 and then X1Y1.
    struct Row {
        const char* format;
        std::vector<std::wstring> expected;  // the identity numbers of three copies in a row
    } rows[] = {
        {"NEW-1", {L"NEW-1", L"NEW-1", L"NEW-1"}},
        {"X%cY%c", {L"X0Y0", L"X1Y1", L"X2Y2"}},
        {"C-%C", {L"C-0", L"C-1", L"C-2"}},      // tokens in any case
        {"%c/%C", {L"0/%C", L"1/%C", L"2/%C"}},  // only the spelling met first
        {"[Name]-[IdentityNo]", {L"Bracket-P-1", L"Bracket-P-1", L"Bracket-P-1"}},
        {"[name]/[NAME]", {L"Bracket/[NAME]", L"Bracket/[NAME]", L"Bracket/[NAME]"}},
        {"[Material][]x[]", {L"Steel-x", L"Steel-x", L"Steel-x"}},    // "[]" also from a value
        {"[Colour]-[]", {L"[Colour]-", L"[Colour]-", L"[Colour]-"}},  // no property of the part class
        {"[Description]!", {L"!", L"!", L"!"}},                       // no value: empty
        {"T%t", {L"T--45291.500000", L"T--45292.500000", L"T--45293.500000"}},
        {"%T|%t", {L"--45291.500000|%t", L"--45292.500000|%t", L"--45293.500000|%t"}},
    };
    // The clock stands still, so 45292.5 and 45293.5 in the %t rows come from the engine, which
    // moves on by whole units when a time was already given out.
    KrServerClockScope clock([] { return 45291.5; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        WritePattern(row.format);
        CPartIdentityNoCopy engine;  // a process's engine: its own counter and times
        // The material holds "[]" itself. "[Material][]x[]" becomes "Steel[]-[]x[]", and with
        // every "[]" taken out "Steel-x" is left, so the removal has to come after the values are
        // put in.
        Id part = Part(L"Bracket", L"P-1", L"Steel[]-");
        for (const std::wstring& expected : row.expected) {
            ASSERT_EQ(engine.ExeCopy(m_world.Object(part)), S_OK);
            EXPECT_EQ(IdentityNo(part), expected);
            // Puts the old number back for the next copy. Without it "[Name]-[IdentityNo]" would
            // build on its own result and give "Bracket-Bracket-P-1" the second time.
            EXPECT_TRUE(m_world.Db().SetProperty(part, L"IdentityNo", std::wstring(L"P-1")));
        }
    }
}

// Times that print alike are one time: the next copy gets a later one.
TEST_F(PartCopyTest, TimesCloserThanTheDecimalsStayUnique) {
    WritePattern("%t");
    double now = 45291.5;
    // The lambda holds now by reference, so each assignment in the loop changes the time the
    // engine sees.
    KrServerClockScope clock([&now] { return now; });
    CPartIdentityNoCopy engine;
    Id part = Part(L"Bracket", L"P-1");
    std::vector<std::wstring> numbers;
    // With six decimals the second time prints as 45291.500000, which is taken, so it becomes
    // 45292.5; the third becomes 45293.5. The last prints as 45292.500000, also given out already,
    // and ends at 45294.5.
    for (double t : {45291.5, 45291.5000001, 45291.5, 45292.4999999}) {
        now = t;
        ASSERT_EQ(engine.ExeCopy(m_world.Object(part)), S_OK);
        numbers.push_back(IdentityNo(part));
    }
    EXPECT_EQ(numbers, (std::vector<std::wstring>{L"--45291.500000", L"--45292.500000", L"--45293.500000",
                                                  L"--45294.500000"}));
}

// The file is read once it is there, and looked for again at each copy while it is missing.
TEST_F(PartCopyTest, PatternFileReadOnceAndLookedForWhileMissing) {
    CPartIdentityNoCopy engine;
    Id part = Part(L"Bracket", L"P-1");
    ASSERT_EQ(engine.ExeCopy(m_world.Object(part)), S_OK);
    // With no pattern file the copy succeeds and the part keeps its number.
    EXPECT_EQ(IdentityNo(part), L"P-1");
    WritePattern("FIRST-%c");
    ASSERT_EQ(engine.ExeCopy(m_world.Object(part)), S_OK);
    // The count starts at 0 here although this is the engine's second copy: a copy without a
    // pattern uses up no number.
    EXPECT_EQ(IdentityNo(part), L"FIRST-0");
    WritePattern("SECOND-%c");
    ASSERT_EQ(engine.ExeCopy(m_world.Object(part)), S_OK);
    // The changed file has no effect on an engine that already holds a pattern, and its counter
    // simply goes on.
    EXPECT_EQ(IdentityNo(part), L"FIRST-1");

    // A file that is no XML fails the copy with E_FAIL and leaves the number; it is read again.
    CPartIdentityNoCopy broken;
    // A second engine is needed, because the first keeps its pattern and would never look at the
    // broken file.
    m_folder.Write("config/PartIdentityNoCopy.xml", "<IdentityNo Format=");
    EXPECT_EQ(broken.ExeCopy(m_world.Object(part)), E_FAIL);
    EXPECT_EQ(IdentityNo(part), L"FIRST-1");
    WritePattern("THIRD");
    EXPECT_EQ(broken.ExeCopy(m_world.Object(part)), S_OK);
    EXPECT_EQ(IdentityNo(part), L"THIRD");
}

// The callback hands back the object and the link under the platform's output names, renumbers
// parts and leaves other classes alone.
TEST_F(PartCopyTest, CallbackOutputAndRenumbering) {
    WritePattern("COPY-[Name]");  // the pattern of every test of the module's own engine
    auto product = m_world.MakeProduct();
    struct Case {
        Id object;
        Id link;
        std::wstring identityNo;
    } cases[] = {
        {product.part, product.assemblyPart, L"COPY-Bracket"},
        {product.assembly, product.productAssembly, L"<unchanged>"},
        {product.drawing, kr::store::kNoId, L"<unchanged>"},
    };
    for (const Case& c : cases) {
        // Read before the call, so that "<unchanged>" can be checked against the real number,
        // whatever the test world gave the object.
        std::wstring before = IdentityNo(c.object);
        // Stays VT_EMPTY for the drawing, which has no link; the output must then carry an empty
        // link entry, not leave it out.
        CComVariant link;
        if (c.link != kr::store::kNoId)
            link = CComVariant(static_cast<IDispatch*>(m_world.LinkObject(c.link).p));
        // The unrelated entry comes first, so the callback has to find its values by name and not
        // by position. It must not turn up in the output either.
        CComVariant input =
            CopyInput({{L"Other", CComVariant(1)},
                       {L"*COPYOBJ", CComVariant(static_cast<IDispatch*>(m_world.Object(c.object).p))},
                       {L"*COPYLINK", link}});
        CComVariant output;
        ASSERT_EQ(CToolsExport::PartCopy(&input, &output), S_OK);
        // The comparison is exact in order and case: the link goes in as "*COPYLINK" and comes out
        // as "*COPYLink".
        EXPECT_EQ(
            OutputOf(output),
            (std::vector<std::pair<std::wstring, VARTYPE>>{
                {L"*COPYOBJ", VT_DISPATCH},
                {L"*COPYLink", c.link != kr::store::kNoId ? VARTYPE(VT_DISPATCH) : VARTYPE(VT_EMPTY)}}));
        EXPECT_EQ(IdentityNo(c.object), c.identityNo == L"<unchanged>" ? before : c.identityNo);
    }
    EXPECT_TRUE(KrLogLines().empty());
}

// Parts of the source type of standard parts (glossary term 97, in any case) keep their number;
// other parts, and parts of derived classes, are renumbered; other classes never are.
TEST(PartCopySourceType, StandardPartsKeepTheirNumber) {
    using kr::store::ValueType;
    // This test builds its own model because it needs a class derived from Part and a class
    // outside Part that also has a SourceType.
    kr::store::ModelBuilder b;
    b.Class(L"Object").Property(L"Name").Property(L"IdentityNo");
    b.Class(L"Part", L"Object").Property(L"SourceType", ValueType::Text, L"Source type");
    b.Class(L"BoughtPart", L"Part");
    // Gear has the same property as Part, so a Gear that keeps its number shows that the class
    // decides, not the presence of a source type.
    b.Class(L"Gear", L"Object").Property(L"SourceType", ValueType::Text, L"Source type");
    // The term exists in two languages; the cases below use the English text.
    b.Term(97, L"Standard", 0x0409).Term(97, L"标准件", 0x0804);
    auto model = b.Build();
    ASSERT_TRUE(model) << model.status().message();
    KrPlatform& platform = KrCurrentPlatform();
    ASSERT_EQ(platform.Open(":memory:", std::make_shared<const kr::store::Model>(std::move(model).value())),
              S_OK);
    KrTestFolder folder;
    // The same pattern as in the callback test: whichever of the two runs first in a process, the
    // module's engine ends up with this one.
    folder.Write("config/PartIdentityNoCopy.xml", "<Config><IdentityNo Format=\"COPY-[Name]\"/></Config>");
    KrSystemFolders folders;
    folders.appConfig = folder.Windows() + L"\\config";
    platform.SetFolders(folders);

    struct Case {
        const wchar_t* cls;
        const wchar_t* sourceType;  // null: never set
        bool renumbered;
    } cases[] = {
        {L"Part", nullptr, true},
        {L"Part", L"", true},
        {L"Part", L"Standard", false},
        {L"Part", L"sTANDARD", false},
        {L"Part", L"Self-made", true},
        {L"BoughtPart", nullptr, true},
        {L"BoughtPart", L"STANDARD", false},
        {L"Gear", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls, c.cls + wcslen(c.cls)) + (c.sourceType ? " with a source type" : ""));
        std::vector<kr::store::Property> properties{{L"Name", L"Gear wheel"}, {L"IdentityNo", L"G-1"}};
        // A null source type leaves the property out, while an empty one is stored; both count as
        // not standard, so both parts are renumbered.
        if (c.sourceType) properties.push_back({L"SourceType", c.sourceType});
        auto id = platform.Database()->CreateObject(c.cls, properties);
        ASSERT_TRUE(id);
        CComPtr<IKrOtlObject> object;
        ASSERT_EQ(KrNewObject(*id, &object), S_OK);
        // No link entry at all this time, which the callback must accept as well.
        CComVariant input = CopyInput({{L"*COPYOBJ", CComVariant(static_cast<IDispatch*>(object.p))}});
        CComVariant output;
        EXPECT_EQ(CToolsExport::PartCopy(&input, &output), S_OK);
        // The name is "Gear wheel", so a renumbered part reads "COPY-Gear wheel"; the others still
        // have "G-1".
        EXPECT_EQ(platform.Database()->GetProperty(*id, L"IdentityNo").value(),
                  kr::store::Value(c.renumbered ? L"COPY-Gear wheel" : L"G-1"));
    }
    EXPECT_TRUE(KrLogLines().empty());
    // There is no fixture here to do it, so the test itself resets the folders and closes the
    // store it opened.
    platform.SetFolders({});
    platform.Close();
}

}  // namespace
