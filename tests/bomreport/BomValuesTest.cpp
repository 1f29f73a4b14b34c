// The value computer on small structures: quantities along the structure, totals over equal items,
// row numbers, the production quantity cell, and numbers and dates put into their property's form.
#include <ObjectModelAccess.h>
#include <VariantAid.h>
#include <gtest/gtest.h>

#include <map>

#include "BomWorld.h"
#include "bomreport/BomCommon.h"
#include "frame/ArrHelper.h"
#include "host/com/ComObject.h"
#include "host/headless/LogCapture.h"
#include "host/plm/session/Platform.h"

namespace {

const char* kColumns =
    "<report-template>"
    "<cell class='Item' property='produce NUMBER'/><cell class='Part' property='Name'/>"
    "<list location='A5:D9'><column name='No.'/><column name='Name' property='Name'/>"
    "<column name='Total' role='Child' property='AssemblyQuantity'/>"
    "<column name='Reference' role='Child' property='Reference'/>"
    "<column name='\xE5\x80\x9F\xE7\x94\xA8' role='Child' property='Reference'/></list></report-template>";

class BomValuesTest : public BomWorld {
protected:
    // Builds the result set and the value computer over it.
    void Run(kr::store::Id root, ULONG number) {
        WriteTemplate("Values", kColumns);
        m_engine = Engine(root, L"Values", number);
        CComVariant none;
        ASSERT_EQ(m_engine->create_report(&none), S_OK);
        ASSERT_EQ(m_common.Init(m_engine), S_OK);
    }
    // The n-th result item (in walk order) whose object has the name.
    CComPtr<IKrCslReportResultItem> Item(const std::wstring& name, int n = 0) {
        std::vector<std::wstring> names = Names(m_engine);
        CComPtr<IKrCslReportResultSet> set;
        m_engine->get_result_set(&set);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] != name || n-- > 0) continue;
            CComPtr<IKrCslReportResultItem> item;
            set->get_result_item(static_cast<LONG>(i), &item);
            return item;
        }
        ADD_FAILURE() << "no item";
        return nullptr;
    }
    double Simple(const std::wstring& name, int n = 0) {
        CComVariant v;
        EXPECT_EQ(m_common.GetResultSimpleNum(Item(name, n), &v), S_OK);
        EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
        return v.dblVal;
    }
    double SingleSet(const std::wstring& name, int n = 0) {
        CComVariant v;
        EXPECT_EQ(m_common.GetResultSingleSetNum(Item(name, n), &v), S_OK);
        EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
        return v.dblVal;
    }
    // The total over equal items, asked with nothing written before it.
    double Total(const std::wstring& name) {
        SameResultMap written;
        CComVariant v;
        EXPECT_EQ(m_common.GetResultTotalNum(Item(name), &v, &written), S_OK);
        return CVariantHelper::VariantToDouble(v);
    }
    CComPtr<IKrMetaReportListItem> Column(int index) {
        CComPtr<IKrMetaReportTemplate> tmpl;
        m_engine->get_template(&tmpl);
        CComPtr<IKrMetaReportList> list;
        tmpl->get_report_list(&list);
        CComVariant items;
        list->get_all_items(&items);
        std::list<CAdapt<CComPtr<IKrMetaReportListItem>>> columns;
        EXPECT_EQ(CArrHelper::Var2List(items, columns), S_OK);
        auto it = columns.begin();
        std::advance(it, index);
        return it->m_T;
    }

    CComPtr<IKrCslReportEngine> m_engine;
    CBomCommon m_common;
};

TEST_F(BomValuesTest, QuantitiesMultiplyAlongTheStructureAndTotalOverTheSamePart) {
    // P > A (2) > X (3), P > X (1); A > B (2) > D (no quantity)
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), x = Make(L"Part", L"X"), b = Make(L"Part", L"B"),
         d = Make(L"Part", L"D");
    Link(p, a, 2.0);
    Link(a, x, 3.0);
    Link(p, x, 1.0);
    Link(a, b, 2.0);
    Link(b, d);
    Run(p, 10);
    EXPECT_EQ(Simple(L"P"), 10);
    EXPECT_EQ(SingleSet(L"P"), 1);
    EXPECT_EQ(Simple(L"X", 0), 60);
    EXPECT_EQ(SingleSet(L"X", 0), 6);
    EXPECT_EQ(Simple(L"X", 1), 10);
    // B has D without a quantity: D counts as many as B, 2 x 2 x the production quantity.
    EXPECT_EQ(Simple(L"D"), 40);
    EXPECT_EQ(SingleSet(L"D"), 4);

    SameResultMap written;
    CComVariant total, singleSet, later;
    ASSERT_EQ(m_common.GetResultTotalNum(Item(L"X", 1), &total, &written), S_OK);
    ASSERT_EQ(m_common.GetSingleSetTotalNum(Item(L"X", 1), &singleSet, &written), S_OK);
    EXPECT_EQ(CVariantHelper::VariantToDouble(total), 70);
    EXPECT_EQ(CVariantHelper::VariantToDouble(singleSet), 7);
    CString key;
    ASSERT_EQ(m_common.CreateResultItemKeyVal(Item(L"X"), key), S_OK);
    written[key];
    ASSERT_EQ(m_common.GetResultTotalNum(Item(L"X"), &later, &written), S_OK);
    EXPECT_EQ(CString(later.bstrVal), L"---");
}

// More items than the value computer keeps in one block, their keys asked from the last to the
// first before any total: every total is the sum over the items of its part, for the whole
// production and for one set, with the quantities kept for the rows and without; "---" once the
// part's key was written.
TEST_F(BomValuesTest, TotalsOverEqualPartsOfALargeStructure) {
    auto p = Make(L"Product", L"P");
    std::vector<kr::store::Id> parts;
    for (int k = 0; k < 7; ++k) parts.push_back(Make(L"Part", L"X" + std::to_wstring(k)));
    std::map<std::wstring, double> expected{{L"P", 1.0}};  // for one set
    for (int i = 0; i < 40; ++i) {
        auto a = Make(L"Part", L"A" + std::to_wstring(i));
        Link(p, a, 1.0 + i % 3);
        expected[L"A" + std::to_wstring(i)] = 1.0 + i % 3;
        for (int j = 0; j < 7; ++j) {
            const int k = (i + 3 * j) % 7;
            Link(a, parts[k], 1.0 + j % 4);
            expected[L"X" + std::to_wstring(k)] += (1.0 + i % 3) * (1.0 + j % 4);
        }
    }
    Run(p, 3);
    const std::vector<std::wstring> names = Names(m_engine);
    ASSERT_EQ(names.size(), 1u + 40 * 8);
    CComPtr<IKrCslReportResultSet> set;
    ASSERT_EQ(m_engine->get_result_set(&set), S_OK);
    auto item = [&](size_t i) {
        CComPtr<IKrCslReportResultItem> one;
        EXPECT_EQ(set->get_result_item(static_cast<LONG>(i), &one), S_OK);
        return one;
    };
    CString key;
    for (size_t i = names.size(); i-- > 0;) ASSERT_EQ(m_common.CreateResultItemKeyVal(item(i), key), S_OK);
    for (bool keep : {false, true}) {
        m_common.KeepQuantities(keep);
        for (size_t i = 0; i < names.size(); ++i) {
            SameResultMap written;
            CComVariant total, singleSet;
            ASSERT_EQ(m_common.GetResultTotalNum(item(i), &total, &written), S_OK);
            ASSERT_EQ(m_common.GetSingleSetTotalNum(item(i), &singleSet, &written), S_OK);
            EXPECT_EQ(CVariantHelper::VariantToDouble(total), 3 * expected[names[i]]) << names[i];
            EXPECT_EQ(CVariantHelper::VariantToDouble(singleSet), expected[names[i]]) << names[i];
        }
    }
    m_common.KeepQuantities(false);
    SameResultMap written;
    ASSERT_EQ(m_common.CreateResultItemKeyVal(Item(L"X3", 2), key), S_OK);
    written[key];
    CComVariant later, other;
    ASSERT_EQ(m_common.GetResultTotalNum(Item(L"X3", 5), &later, &written), S_OK);
    EXPECT_EQ(CString(later.bstrVal), L"---");
    ASSERT_EQ(m_common.GetResultTotalNum(Item(L"X4", 5), &other, &written), S_OK);
    EXPECT_EQ(CVariantHelper::VariantToDouble(other), 3 * expected[L"X4"]);
}

// The map of written keys: every key finds its own list however many keys follow it (the lists
// stay where they are), and only the same text is the same key (an empty key, one that differs
// after an embedded 0, one a prefix of another).
TEST(SameResultMapTest, EveryKeyFindsItsOwnListAsTheMapGrows) {
    SameResultMap map;
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(CString(L"K0")), map.end());
    ResultItemList& first = map[CString(L"K0")];
    first.resize(1);
    for (int i = 1; i < 3000; ++i) {
        CString key;
        key.Format(L"K%d", i);
        if (i % 2 == 0) map[key].resize(static_cast<size_t>(1 + i % 3));
        else map[std::move(key)].resize(static_cast<size_t>(1 + i % 3));
    }
    map[CString(L"K7")].resize(5);  // a known key: its own list again
    EXPECT_EQ(map.size(), 3000u);
    EXPECT_EQ(&map[CString(L"K0")], &first);
    for (int i = 0; i < 3000; ++i) {
        CString key;
        key.Format(L"K%d", i);
        auto found = map.find(key);
        ASSERT_NE(found, map.end()) << i;
        EXPECT_EQ(found->first, key);
        EXPECT_EQ(found->second.size(), i == 7 ? 5u : static_cast<size_t>(1 + i % 3)) << i;
    }
    const wchar_t withZero[] = {L'K', L'1', 0, L'x'};
    for (const CString& absent : {CString(L""), CString(L"K"), CString(L"K3000"), CString(withZero, 4)})
        EXPECT_EQ(map.find(absent), map.end());
    map[CString(withZero, 4)];
    map[CString(L"")].resize(2);
    EXPECT_EQ(map.find(CString(withZero, 4))->second.size(), 0u);
    EXPECT_EQ(map.find(CString(L""))->second.size(), 2u);
    EXPECT_EQ(map.find(CString(L"K1"))->second.size(), 2u);
}

// The engine keeps what it read of the structure for the report; a change to the database in
// the meantime is read anew, never answered from before.
TEST_F(BomValuesTest, ValuesReadAfterAChangeAreTheNewOnes) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A");
    const kr::store::Id link = Link(p, a, 2.0);
    Run(p, 1);
    auto value = [&](const wchar_t* item, int column) {
        CComVariant v;
        EXPECT_EQ(m_common.GetResultValue(1, Item(item), Column(column), &v, nullptr), S_OK);
        return std::wstring(CVariantHelper::VariantToString(v).GetString());
    };
    EXPECT_EQ(value(L"A", 1), L"A");
    EXPECT_EQ(value(L"A", 2), L"2");
    kr::store::Database& db = *KrCurrentPlatform().Database();
    ASSERT_TRUE(db.SetProperty(a, L"Name", std::wstring(L"A2")));
    ASSERT_TRUE(db.SetProperty(link, L"AssemblyQuantity", 5.0));
    EXPECT_EQ(value(L"A2", 1), L"A2");
    EXPECT_EQ(value(L"A2", 2), L"5");
}

// Quantities are kept only while a list's rows are written: once the rows are done, a quantity
// (and a total) read after a change to the structure is the new one.
TEST_F(BomValuesTest, QuantitiesReadAfterTheRowsAndAChangeAreTheNewOnes) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), x = Make(L"Part", L"X");
    const kr::store::Id upper = Link(p, a, 2.0);
    Link(a, x, 3.0);
    Run(p, 1);
    auto total = [&] { return Total(L"X"); };
    kr::store::Database& db = *KrCurrentPlatform().Database();
    m_common.KeepQuantities(true);
    EXPECT_EQ(Simple(L"X"), 6);
    EXPECT_EQ(total(), 6);
    EXPECT_EQ(SingleSet(L"A"), 2);
    m_common.KeepQuantities(false);
    ASSERT_TRUE(db.SetProperty(upper, L"AssemblyQuantity", 5.0));
    EXPECT_EQ(Simple(L"X"), 15);
    EXPECT_EQ(SingleSet(L"X"), 15);
    EXPECT_EQ(total(), 15);
    // Without the rows being written nothing is kept at all.
    ASSERT_TRUE(db.SetProperty(upper, L"AssemblyQuantity", 4.0));
    EXPECT_EQ(total(), 12);
}

// While the rows are written a script may change the structure: what was kept before it is worked
// out again, what is kept after it stands.
TEST_F(BomValuesTest, QuantitiesKeptForTheRowsAreWorkedOutAgainAfterAScript) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), x = Make(L"Part", L"X");
    const kr::store::Id upper = Link(p, a, 2.0);
    Link(a, x, 3.0);
    Run(p, 1);
    auto total = [&] { return Total(L"X"); };
    kr::store::Database& db = *KrCurrentPlatform().Database();
    m_common.KeepQuantities(true);
    EXPECT_EQ(Simple(L"X"), 6);
    EXPECT_EQ(SingleSet(L"X"), 6);
    ASSERT_TRUE(db.SetProperty(upper, L"AssemblyQuantity", 5.0));
    EXPECT_EQ(total(), 6) << "kept for the rows";
    m_common.ForgetQuantities();
    EXPECT_EQ(Simple(L"X"), 15);
    EXPECT_EQ(SingleSet(L"A"), 5);
    EXPECT_EQ(total(), 15);
    ASSERT_TRUE(db.SetProperty(upper, L"AssemblyQuantity", 4.0));
    EXPECT_EQ(SingleSet(L"X"), 15) << "kept again after the script";
    m_common.KeepQuantities(false);
    EXPECT_EQ(Simple(L"X"), 12);
}

// While the rows are written a link's AssemblyQuantity is read once per turn, for its column and
// for the quantities alike; a script starts a new turn, and outside the rows it is read anew.
TEST_F(BomValuesTest, ALinkQuantityKeptForTheRowsIsReadAgainAfterAScript) {
    auto p = Make(L"Product", L"P"), x = Make(L"Part", L"X");
    const kr::store::Id link = Link(p, x, 4.0);
    WriteTemplate("Quantities",
                  "<report-template><list><column name='Qty' role='Child' property='AssemblyQuantity'/>"
                  "</list></report-template>");
    m_engine = Engine(p, L"Quantities", 1);
    CComVariant none;
    ASSERT_EQ(m_engine->create_report(&none), S_OK);
    ASSERT_EQ(m_common.Init(m_engine), S_OK);
    auto column = [&] {
        CComVariant v;
        EXPECT_EQ(m_common.GetResultValue(2, Item(L"X"), Column(0), &v, nullptr), S_OK);
        return CVariantHelper::VariantToDouble(v);
    };
    kr::store::Database& db = *KrCurrentPlatform().Database();
    m_common.KeepQuantities(true);
    EXPECT_EQ(column(), 4);
    ASSERT_TRUE(db.SetProperty(link, L"AssemblyQuantity", 5.0));
    EXPECT_EQ(Simple(L"X"), 4) << "kept for the rows";
    EXPECT_EQ(column(), 4);
    m_common.ForgetQuantities();
    EXPECT_EQ(Simple(L"X"), 5) << "read again after the script";
    ASSERT_TRUE(db.SetProperty(link, L"AssemblyQuantity", 6.0));
    EXPECT_EQ(column(), 5) << "kept again after the script";
    m_common.KeepQuantities(false);
    EXPECT_EQ(column(), 6) << "nothing kept outside the rows";
    EXPECT_EQ(Simple(L"X"), 6);
}

// While the rows are written, the class names of an item's object and link are read once per
// turn; a script (which may give the object another class) starts a new turn, and once the rows
// are done every value reads the class again.
TEST_F(BomValuesTest, AClassNameKeptForTheRowsIsReadAgainAfterAScript) {
    auto p = Make(L"Product", L"P"), x = Make(L"Part", L"X");
    Link(p, x, 4.0);
    Run(p, 1);
    CComPtr<IKrOtlObject> contained;
    ASSERT_EQ(Item(L"X")->get_contained_object(&contained), S_OK);
    CComQIPtr<IKrOtlIdentifier> object(contained);
    ASSERT_TRUE(object);
    auto value = [&](int column) {
        CComVariant v;
        return m_common.GetResultValue(2, Item(L"X"), Column(column), &v, nullptr);
    };
    m_common.KeepQuantities(true);
    EXPECT_EQ(value(1), S_OK);
    EXPECT_EQ(value(2), S_OK);
    // A class the model does not know: its property cannot be looked up.
    ASSERT_EQ(object->set_class_name(CComBSTR(L"NoSuchClass")), S_OK);
    EXPECT_EQ(value(1), S_OK) << "kept for the rows";
    m_common.ForgetQuantities();
    EXPECT_TRUE(FAILED(value(1))) << "read again after the script";
    ASSERT_EQ(object->set_class_name(CComBSTR(L"Part")), S_OK);
    m_common.ForgetQuantities();
    EXPECT_EQ(value(1), S_OK);
    m_common.KeepQuantities(false);
    ASSERT_EQ(object->set_class_name(CComBSTR(L"NoSuchClass")), S_OK);
    EXPECT_TRUE(FAILED(value(1))) << "nothing kept outside the rows";
    ASSERT_EQ(object->set_class_name(CComBSTR(L"Part")), S_OK);
}

TEST_F(BomValuesTest, AQuantityThatIsNoNumberIsLoggedWithItsLinkAndLeavesItsTotalEmpty) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), x = Make(L"Part", L"X");
    auto loose = Link(p, a, std::wstring(L"two"), false, L"LooseLink");
    Link(a, x, 3.0);
    Link(p, x, 1.0);
    Run(p, 5);
    KrClearLogLines();
    CComVariant v(123L);
    EXPECT_EQ(m_common.GetResultSimpleNum(Item(L"X"), &v), S_FALSE);
    EXPECT_EQ(v.vt, VT_EMPTY);
    bool named = false;
    for (const auto& line : KrLogLines())
        named |= line.text.find(L"link " + std::to_wstring(loose)) != std::wstring::npos;
    EXPECT_TRUE(named);
    // The other X alone would give 5: the total of X is not 5 but empty.
    SameResultMap written;
    CComVariant total;
    EXPECT_EQ(m_common.GetResultTotalNum(Item(L"X", 1), &total, &written), S_FALSE);
    EXPECT_EQ(total.vt, VT_EMPTY);
}

TEST_F(BomValuesTest, CellsAndColumns) {
    auto p = Make(L"Product", L"P"), x = Make(L"Part", L"X"), y = Make(L"Part", L"Y");
    Link(p, x, 4.0);
    Link(p, y, 1.0, /*reference*/ true);
    Run(p, 7);
    // The production quantity cell, whatever the letter case of its name.
    CComPtr<IKrMetaReportTemplate> tmpl;
    m_engine->get_template(&tmpl);
    CComVariant cells;
    tmpl->get_all_report_cells(&cells);
    std::list<CAdapt<CComPtr<IKrMetaReportCell>>> list;
    ASSERT_EQ(CArrHelper::Var2List(cells, list), S_OK);
    CComVariant number, name;
    EXPECT_EQ(m_common.GetCellValue(Object(p), list.front().m_T, number), S_OK);
    EXPECT_EQ(number.vt, VT_UI4);
    EXPECT_EQ(number.ulVal, 7u);
    // A Part cell on a product: nothing.
    EXPECT_EQ(m_common.GetCellValue(Object(p), list.back().m_T, name), S_FALSE);
    EXPECT_EQ(name.vt, VT_EMPTY);

    // Row numbers are 32-bit.
    CComVariant row;
    EXPECT_EQ(m_common.GetResultValue(40000, Item(L"X"), Column(0), &row, nullptr), S_OK);
    EXPECT_EQ(row.vt, VT_I4);
    EXPECT_EQ(row.lVal, 40000);
    // A link column on the root: empty; on X: the total of its key.
    SameResultMap written;
    CComVariant rootTotal, total;
    EXPECT_EQ(m_common.GetResultValue(1, Item(L"P"), Column(2), &rootTotal, &written), S_OK);
    EXPECT_EQ(rootTotal.vt, VT_EMPTY);
    EXPECT_EQ(m_common.GetResultValue(2, Item(L"X"), Column(2), &total, &written), S_OK);
    EXPECT_EQ(CVariantHelper::VariantToDouble(total), 28);
    // The link's Reference as a word in the language of the column's name.
    struct {
        int column;
        const wchar_t* plain;
        const wchar_t* reference;
    } words[] = {{3, L"NO", L"YES"}, {4, L"\x5426", L"\x662F"}};
    for (const auto& w : words) {
        CComVariant plain, reference;
        EXPECT_EQ(m_common.GetResultValue(2, Item(L"X"), Column(w.column), &plain, &written), S_OK);
        EXPECT_EQ(m_common.GetResultValue(3, Item(L"Y"), Column(w.column), &reference, &written), S_OK);
        EXPECT_EQ(CString(plain.bstrVal), w.plain);
        EXPECT_EQ(CString(reference.bstrVal), w.reference);
    }
}

TEST_F(BomValuesTest, RelatedObjectsAndDocumentsOneOrAllJoined) {
    // P > X, Y (Part) and Z (StdPart: a descendant does not count); P has drawings D1, D2 and a document.
    auto p = Make(L"Product", L"P"), x = Make(L"Part", L"X"), y = Make(L"Part", L"Y"), z = Make(L"StdPart", L"Z");
    auto d1 = Make(L"Drawing", L"D1"), d2 = Make(L"Drawing", L"D2"), doc = Make(L"Document", L"Manual");
    Link(p, x, 1.0);
    Link(p, z, 1.0);
    Link(p, y, 1.0);
    Link(p, doc, {}, false, L"PartDrawing");
    Link(p, d1, {}, false, L"PartDrawing");
    Link(p, d2, {}, false, L"PartDrawing");
    const std::string columns =
        "<list><column name='Parts' class='Part' role='Child' property='Name'/>"
        "<column name='Drawings' output-class='Drawing' property='Name'/>"
        "<column name='Sheets' output-class='Drawing' class='Part' role='Nothing' property='Name'/>"
        "<column name='Owners' output-class='Drawing' class='Product' role='DrawingInPart' "
        "property='Name'/></list>";
    struct Case {
        const char* options;
        const wchar_t* parts;
        const wchar_t* drawings;
        const wchar_t* owners;  // the products of each drawing, joined across the drawings
    } cases[] = {
        {"", L"X", L"D1", L"P"},
        {"<option name='RelationOption' value='1'/><option name='ConnectSign' value='/'/>", L"X/Y", L"D1/D2",
         L"P/P"},
    };
    for (const Case& c : cases) {
        WriteTemplate("Related", std::string("<report-template>") + c.options + columns + "</report-template>");
        m_engine = Engine(p, L"Related");
        CComVariant none;
        ASSERT_EQ(m_engine->create_report(&none), S_OK);
        CBomCommon common;
        ASSERT_EQ(common.Init(m_engine), S_OK);
        CComVariant parts, drawings, sheets;
        EXPECT_EQ(common.GetResultValue(1, Item(L"P"), Column(0), &parts, nullptr), S_OK);
        EXPECT_EQ(common.GetResultValue(1, Item(L"P"), Column(1), &drawings, nullptr), S_OK);
        EXPECT_EQ(common.GetResultValue(1, Item(L"P"), Column(2), &sheets, nullptr), S_OK);
        EXPECT_EQ(CString(parts.bstrVal), c.parts) << c.options;
        EXPECT_EQ(CString(drawings.bstrVal), c.drawings) << c.options;
        CComVariant owners;
        EXPECT_EQ(common.GetResultValue(1, Item(L"P"), Column(3), &owners, nullptr), S_OK);
        EXPECT_EQ(CString(owners.bstrVal), c.owners) << c.options;
        // Nothing qualifies: an empty text, not an empty cell.
        EXPECT_EQ(sheets.vt, VT_BSTR);
        EXPECT_EQ(CString(sheets.bstrVal), L"");
    }
}

// A property's metadata with a precision or a date format.
class FakeProperty final : public KrComObject<IKrMetaProperty, IKrMetaNumberDescriptor, IKrMetaDateDescriptor> {
public:
    FakeProperty(LONG type, SHORT precision, std::wstring format) : m_type(type), m_precision(precision), m_format(format) {}
    HRESULT STDMETHODCALLTYPE get_type(LONG* p) override { return *p = m_type, S_OK; }
    HRESULT STDMETHODCALLTYPE get_number_descriptor(IKrMetaNumberDescriptor** pp) override {
        *pp = this;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_date_descriptor(IKrMetaDateDescriptor** pp) override {
        *pp = this;
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_precision(SHORT* p) override { return *p = m_precision, S_OK; }
    HRESULT STDMETHODCALLTYPE get_date_format(BSTR* p) override { return *p = SysAllocString(m_format.c_str()), S_OK; }

private:
    LONG m_type;
    SHORT m_precision;
    std::wstring m_format;
};

TEST(BomValueForm, NumbersAndDatesTakeTheFormOfTheirProperty) {
    auto property = [](LONG type, SHORT precision, std::wstring format) {
        CComPtr<IKrMetaProperty> p;
        p.Attach(static_cast<IKrMetaProperty*>(new FakeProperty(type, precision, format)));
        return p;
    };
    CComVariant real(3.14159), single(2.71828f), whole(7L);
    EXPECT_EQ(CBomCommon::SetDoubleValByProperty(real, property(4, 2, L"")), S_OK);
    EXPECT_EQ(real.vt, VT_R8);
    EXPECT_DOUBLE_EQ(real.dblVal, 3.14);
    EXPECT_EQ(CBomCommon::SetDoubleValByProperty(single, property(5, 1, L"")), S_OK);
    EXPECT_EQ(single.vt, VT_R8);
    EXPECT_DOUBLE_EQ(single.dblVal, 2.7);
    EXPECT_EQ(CBomCommon::SetDoubleValByProperty(whole, property(4, 2, L"")), S_OK);
    EXPECT_EQ(whole.vt, VT_I4);

    SYSTEMTIME st = {2024, 5, 3, 1, 13, 45, 30, 0};
    DATE date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&st, &date));
    struct Case {
        const wchar_t* format;
        double expected;  // the date that results
    } cases[] = {
        {L"%Y-%m-%d", static_cast<double>(static_cast<long>(date))},  // the time of day goes
        {L"", date},                                                 // no format: as read
        {L"%H o'clock", date},                                       // a form that is no date: kept
    };
    for (const Case& c : cases) {
        CComVariant v;
        v.vt = VT_DATE;
        v.date = date;
        EXPECT_EQ(CBomCommon::SetDoubleValByProperty(v, property(7, 0, c.format)), S_OK);
        EXPECT_EQ(v.vt, VT_DATE) << c.format;
        EXPECT_DOUBLE_EQ(v.date, c.expected) << c.format;
    }
}

}  // namespace
