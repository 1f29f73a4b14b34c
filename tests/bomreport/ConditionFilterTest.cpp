// The engine's filter of query conditions, as the classification report hands it over: the
// operator codes, And binding closer than Or, parentheses, and conditions on the link by which an
// item was reached and on the objects linked to it in a role.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/Platform.h"
#include "BomWorld.h"
#include "host/plm/session/Platform.h"

namespace {

struct Cond {
    SHORT left = 0, right = 0;
    std::wstring cls, role, property;
    LONG op = 0;
    std::wstring value;
    LONG logic = 0;  // to the next condition: 0 And, 1 Or
};

class ConditionFilterTest : public BomWorld {
protected:
    // P > A (quantity 1), B (2), C (3); A carries the drawing DA, which the walk lists after A.
    void SetUp() override {
        m_p = Make(L"Product", L"P");
        m_a = Make(L"Part", L"A");
        m_b = Make(L"Part", L"B");
        m_c = Make(L"Part", L"C");
        auto& db = *KrCurrentPlatform().Database();
        ASSERT_TRUE(db.SetProperty(m_a, L"Weight", kr::store::Value(2.0)).ok());
        ASSERT_TRUE(db.SetProperty(m_a, L"SourceType", kr::store::Value(L"Bought")).ok());
        ASSERT_TRUE(db.SetProperty(m_b, L"Weight", kr::store::Value(0.5)).ok());
        Link(m_p, m_a, 1.0);
        Link(m_p, m_b, 2.0);
        Link(m_p, m_c, 3.0);
        auto drawing = Make(L"Drawing", L"DA");
        Link(m_a, drawing, {}, false, L"PartDrawing");
        WriteTemplate("Cond", "<report-template/>");
    }

    std::vector<std::wstring> Report(const std::vector<Cond>& conds) {
        CComPtr<IKrCslReportEngine> engine = Engine(m_p, L"Cond");
        CComPtr<IKrCslReportExpressionFilterItem> filter;
        EXPECT_EQ(filter.CoCreateInstance(CLSID_KrCslReportExpressionFilterItem), S_OK);
        for (const Cond& c : conds) {
            CComPtr<IKrDalWhereClause> clause = BomClause(c.cls, c.property, c.op, c.value);
            clause->put_role_name(CComBSTR(c.role.c_str()));
            clause->put_left_splitter_num(c.left);
            clause->put_right_splitter_num(c.right);
            clause->put_logic_op_symbol(c.logic);
            filter->add_expression_item(clause);
        }
        CComQIPtr<IKrCslReportFilterItem> item(filter);
        engine->add_filter_item(item);
        CComVariant none;
        EXPECT_EQ(engine->create_report(&none), S_OK);
        return Names(engine);
    }

    kr::store::Id m_p{}, m_a{}, m_b{}, m_c{};
};

TEST_F(ConditionFilterTest, ConditionsFilterTheResultSet) {
    using Names = std::vector<std::wstring>;
    struct Case {
        const char* what;
        std::vector<Cond> conds;
        Names expected;
    } cases[] = {
        // A missing weight is neither less nor more than anything.
        {"less than", {{0, 0, L"", L"", L"Weight", 4, L"1"}}, {L"B"}},
        {"more than or equal", {{0, 0, L"", L"", L"Weight", 3, L"0.5"}}, {L"A", L"B"}},
        {"unequal holds for a missing value",
         {{0, 0, L"", L"", L"SourceType", 1, L"bought"}},
         {L"P", L"DA", L"B", L"C"}},
        {"or", {{0, 0, L"", L"", L"Weight", 4, L"1", 1}, {0, 0, L"", L"", L"Name", 0, L"C"}}, {L"B", L"C"}},
        // And binds closer: Name = A Or (Weight < 1 And Name = C) ...
        {"and before or",
         {{0, 0, L"", L"", L"Name", 0, L"A", 1},
          {0, 0, L"", L"", L"Weight", 4, L"1", 0},
          {0, 0, L"", L"", L"Name", 0, L"C"}},
         {L"A"}},
        // ... unless parentheses say otherwise: (Name = A Or Weight < 1) And Name <> A.
        {"parentheses",
         {{1, 0, L"", L"", L"Name", 0, L"A", 1},
          {0, 1, L"", L"", L"Weight", 4, L"1", 0},
          {0, 0, L"", L"", L"Name", 1, L"A"}},
         {L"B"}},
        {"the link's attribute", {{0, 0, L"PartPartLink", L"", L"AssemblyQuantity", 3, L"2"}}, {L"B", L"C"}},
        {"the objects in a role", {{0, 0, L"Drawing", L"DrawingInPart", L"Name", 0, L"da"}}, {L"A"}},
        {"no object in the role compares empty",
         {{0, 0, L"Drawing", L"DrawingInPart", L"Name", 1, L"DA"}},
         {L"P", L"DA", L"B", L"C"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Report(c.conds), c.expected) << c.what;
}

}  // namespace
