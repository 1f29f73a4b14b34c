// The module's propagation rule as the report engine asks it while walking a structure.
#include <gtest/gtest.h>

#include "BomWorld.h"
#include "host/headless/LogCapture.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"

namespace {

using NameList = std::vector<std::wstring>;

class PropagationRuleTest : public BomWorld {
protected:
    NameList Walk(const std::string& templateBody, kr::store::Id root,
               CComPtr<IKrCslReportFilterItem> filter = nullptr) {
        WriteTemplate("Walk", templateBody);
        CComPtr<IKrCslReportEngine> engine = Engine(root, L"Walk");
        if (filter) engine->add_filter_item(filter);
        CComVariant none;
        EXPECT_EQ(engine->create_report(&none), S_OK);
        return Names(engine);
    }
};

// P > A > (X: Part, S: StdPart > T)
TEST_F(PropagationRuleTest, OnlyTheApplicationsPartClassPassesAmongPartClasses) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), x = Make(L"part", L"X"), s = Make(L"StdPart", L"S"),
         t = Make(L"Part", L"T");
    Link(p, a, 1);
    Link(a, x, 1);
    Link(a, s, 1);
    Link(s, t, 1);
    // A derived part class is left out with everything below it, whatever the template says.
    const char* templates[] = {"<report-template/>", "<report-template merge='no'/>",
                               "<report-template><option name='ReferenceExpand' value='yes'/></report-template>"};
    for (const char* body : templates) EXPECT_EQ(Walk(body, p), (NameList{L"P", L"A", L"X"})) << body;
}

TEST_F(PropagationRuleTest, TheControlProcedureDecidesAndItsAnswerIsTakenAsAnInteger) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), b = Make(L"Part", L"B");
    Link(p, a, 1);
    Link(p, b, 1);
    struct Case {
        const char* answer;  // the procedure's value for the next node B
        NameList names;
        bool logged;
    } cases[] = {
        {"2", {L"P", L"A"}, false},          {"'2'", {L"P", L"A"}, false},
        {"true", {L"P", L"A", L"B"}, false},  {"0", {L"P", L"A", L"B"}, false},
        {"'abc'", {L"P", L"A", L"B"}, true},  // no number: logged, counts as 0
    };
    for (const Case& c : cases) {
        KrClearLogLines();
        std::string body = "<report-template><propagation-control body-type='1' body=\"NEXTNODE.property('Name') == 'B' ? " +
                           std::string(c.answer) + " : 0\"/></report-template>";
        EXPECT_EQ(Walk(body, p), c.names) << c.answer;
        bool logged = false;
        for (const auto& line : KrLogLines()) logged |= line.text.find(L"is no number") != std::wstring::npos;
        EXPECT_EQ(logged, c.logged) << c.answer;
    }
}

// P > B (plain) > A > X and P > A (reference) > X; a filter hides X unless its node carries the
// execution flag. The plain path comes first, so the reference is recorded only after it.
TEST_F(PropagationRuleTest, ReferencesAreNotExpandedAndEveryReportStartsWithNoneRecorded) {
    auto p = Make(L"Product", L"P"), b = Make(L"Part", L"B"), a = Make(L"Part", L"A"), x = Make(L"Part", L"X");
    Link(p, b, 1);
    Link(b, a, 1);
    Link(p, a, 1, /*reference*/ true);
    Link(a, x, 1);
    const std::string body = "<report-template><option name='ReferenceExpand' value='YES'/></report-template>";
    WriteTemplate("Ref", body);
    auto run = [&]() {
        CComPtr<IKrCslReportEngine> engine = Engine(p, L"Ref");
        CComPtr<IKrCslReportExpressionFilterItem> filter;
        EXPECT_EQ(filter.CoCreateInstance(CLSID_KrCslReportExpressionFilterItem), S_OK);
        filter->add_expression_item(BomClause(L"Part", L"Name", 1, L"X"));
        CComQIPtr<IKrCslReportFilterItem> item(filter);
        engine->add_filter_item(item);
        EXPECT_EQ(m_export.OutReport(nullptr, engine, 1, L"Ref.xls",
                                     CString((m_folder.Windows() + L"\\out.xml").c_str()), 0),
                  S_OK);
        return Names(engine);
    };
    // Under the reference link A is listed but not walked; the first X is filtered out.
    const NameList expected{L"P", L"B", L"A", L"A"};
    EXPECT_EQ(run(), expected);
    // The second report does not inherit the first one's reference: the same result.
    EXPECT_EQ(run(), expected);
}

// P > (A > X, B > Y): a rule that changes what hangs below B while the walk is below A. The walk
// shows B with what hangs below it when B's turn comes, whatever it read of B before.
TEST_F(PropagationRuleTest, TheWalkSeesWhatTheRuleChangedOnTheWay) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), b = Make(L"Part", L"B"), x = Make(L"Part", L"X"),
         y = Make(L"Part", L"Y"), z = Make(L"Part", L"Z");
    Link(p, a, 1);
    Link(p, b, 1);
    Link(a, x, 1);
    const kr::store::Id by = Link(b, y, 1);
    kr::store::Database& db = *KrCurrentPlatform().Database();
    KrReportPropagationRuleScope rule([&](IKrOtlBehaviorPropagationNode* cur, IKrOtlBehaviorPropagationNode* next,
                                          VARIANT* result) {
        CComPtr<IKrOtlObject> object;
        next->get_executing_object(&object);
        if (KrIdOf(object) == x) {
            EXPECT_TRUE(db.DeleteLink(by));
            Link(b, z, 2);
        }
        return m_export.PropagationRuleForReport(cur, next, result);
    });
    WriteTemplate("Plain", "<report-template/>");
    CComPtr<IKrCslReportEngine> engine = Engine(p, L"Plain");
    CComVariant none;
    ASSERT_EQ(engine->create_report(&none), S_OK);
    EXPECT_EQ(Names(engine), (NameList{L"P", L"A", L"X", L"B", L"Z"}));
}

TEST_F(PropagationRuleTest, AnEngineMissingFromTheContextIsAFailureNotACall) {
    // A node whose context holds no engine: the rule fails instead of calling through nothing.
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A");
    Link(p, a, 1);
    WriteTemplate("Plain", "<report-template/>");
    KrReportPropagationRuleScope rule([this](IKrOtlBehaviorPropagationNode* cur, IKrOtlBehaviorPropagationNode* next,
                                             VARIANT* result) {
        struct NoContext : IKrOtlBehaviorPropagationNode {
            IKrOtlBehaviorPropagationNode* inner;
            HRESULT STDMETHODCALLTYPE QueryInterface(REFIID r, void** p) override { return inner->QueryInterface(r, p); }
            ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
            ULONG STDMETHODCALLTYPE Release() override { return 1; }
            HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
            HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
            HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
            HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
                return E_NOTIMPL;
            }
            HRESULT STDMETHODCALLTYPE get_executing_class(BSTR* p) override { return inner->get_executing_class(p); }
            HRESULT STDMETHODCALLTYPE get_executing_object(IKrOtlObject** p) override { return inner->get_executing_object(p); }
            HRESULT STDMETHODCALLTYPE get_propagating_path(IKrOtlLink** p) override { return inner->get_propagating_path(p); }
            HRESULT STDMETHODCALLTYPE put_execution_flag(VARIANT_BOOL b) override { return inner->put_execution_flag(b); }
            HRESULT STDMETHODCALLTYPE get_context(IKrOtlBehaviorPropagationContext** pp) override {
                *pp = nullptr;
                return S_OK;
            }
        } node;
        node.inner = cur;
        return m_export.PropagationRuleForReport(&node, next, result);
    });
    CComPtr<IKrCslReportEngine> engine = Engine(p, L"Plain");
    CComVariant none;
    EXPECT_TRUE(FAILED(engine->create_report(&none)));
}

// The walk's items and the objects and links it made for them share their storage and mostly go
// with the engine: what a caller still holds stays valid after the engine went, each part as long
// as it is held (an object's property set longer than its object).
TEST_F(PropagationRuleTest, WhatTheWalkMadeStaysValidAfterTheEngineGoes) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), x = Make(L"Part", L"X");
    Link(p, a, 1);
    const kr::store::Id ax = Link(a, x, 3);
    WriteTemplate("Plain", "<report-template/>");
    CComPtr<IKrCslReportResultItem> item;
    CComPtr<IKrOtlObject> object;
    CComPtr<IKrOtlLink> link;
    CComPtr<IKrPropertySet> objectInfo, linkInfo;
    {
        CComPtr<IKrCslReportEngine> engine = Engine(p, L"Plain");
        CComVariant none;
        ASSERT_EQ(engine->create_report(&none), S_OK);
        ASSERT_EQ(Names(engine), (NameList{L"P", L"A", L"X"}));
        CComPtr<IKrCslReportResultSet> set;
        ASSERT_EQ(engine->get_result_set(&set), S_OK);
        ASSERT_EQ(set->get_result_item(2, &item), S_OK);
        ASSERT_EQ(item->get_contained_object(&object), S_OK);
        ASSERT_EQ(item->get_contained_link(&link), S_OK);
        CComQIPtr<IKrOtlAttribute> objectAttribute(object), linkAttribute(link);
        ASSERT_TRUE(objectAttribute && linkAttribute);
        ASSERT_EQ(objectAttribute->get_info(&objectInfo), S_OK);
        ASSERT_EQ(linkAttribute->get_info(&linkInfo), S_OK);
        // A second walk of the same engine replaces the first one's items.
        ASSERT_EQ(engine->create_report(&none), S_OK);
    }
    auto text = [](IKrPropertySet* info, const wchar_t* name) {
        CComVariant value;
        EXPECT_EQ(info->get_property_value(CComBSTR(name), &value), S_OK) << name;
        EXPECT_EQ(value.ChangeType(VT_BSTR), S_OK) << name;
        return value.vt == VT_BSTR ? std::wstring(value.bstrVal) : std::wstring();
    };
    // The item still knows its previous item and what it holds.
    CComPtr<IKrCslReportResultItem> prev;
    ASSERT_EQ(item->get_prev_result_item(&prev), S_OK);
    CComPtr<IKrOtlObject> prevObject;
    ASSERT_EQ(prev->get_contained_object(&prevObject), S_OK);
    EXPECT_EQ(KrIdOf(prevObject), a);
    prev.Release();
    prevObject.Release();
    item.Release();
    EXPECT_EQ(KrIdOf(object), x);
    EXPECT_EQ(KrIdOf(link), ax);
    CComQIPtr<IKrOtlIdentifier> identifier(object);
    CComBSTR cls;
    ASSERT_EQ(identifier->get_class_name(&cls), S_OK);
    EXPECT_EQ(std::wstring(cls), L"Part");
    CComPtr<IKrOtlNode> end;
    ASSERT_EQ(link->get_nodeB(&end), S_OK);
    EXPECT_EQ(KrIdOf(end), x);
    CComVariant mark(L"kept");
    ASSERT_EQ(objectInfo->define_property(CComBSTR(L"*Mark"), &mark), S_OK);
    // Without their object and link the property sets still read the stored data.
    object.Release();
    identifier.Release();
    end.Release();
    link.Release();
    EXPECT_EQ(text(objectInfo, L"Name"), L"X");
    EXPECT_EQ(text(objectInfo, L"*Mark"), L"kept");
    EXPECT_EQ(text(linkInfo, L"AssemblyQuantity"), L"3");
}

// The walk takes a node again only when nobody holds it: nodes the rule kept still stand for the
// objects and links they were asked about.
TEST_F(PropagationRuleTest, NodesTheRuleKeepsStayTheirOwn) {
    auto p = Make(L"Product", L"P"), a = Make(L"Part", L"A"), b = Make(L"Part", L"B"), x = Make(L"Part", L"X"),
         y = Make(L"Part", L"Y");
    Link(p, a, 1);
    Link(p, b, 1);
    const kr::store::Id ax = Link(a, x, 1), by = Link(b, y, 1);
    std::vector<CComPtr<IKrOtlBehaviorPropagationNode>> kept;
    KrReportPropagationRuleScope rule([&](IKrOtlBehaviorPropagationNode* cur, IKrOtlBehaviorPropagationNode* next,
                                          VARIANT* result) {
        CComPtr<IKrOtlObject> object;
        next->get_executing_object(&object);
        // Every other node is kept: the ones between are free to be taken again.
        if (KrIdOf(object) == x || KrIdOf(object) == y) kept.emplace_back(next);
        return m_export.PropagationRuleForReport(cur, next, result);
    });
    WriteTemplate("Plain", "<report-template/>");
    CComPtr<IKrCslReportEngine> engine = Engine(p, L"Plain");
    CComVariant none;
    ASSERT_EQ(engine->create_report(&none), S_OK);
    EXPECT_EQ(Names(engine), (NameList{L"P", L"A", L"X", L"B", L"Y"}));
    ASSERT_EQ(kept.size(), 2u);
    const kr::store::Id objects[] = {x, y}, links[] = {ax, by};
    for (size_t i = 0; i < kept.size(); ++i) {
        CComPtr<IKrOtlObject> object;
        CComPtr<IKrOtlLink> link;
        ASSERT_EQ(kept[i]->get_executing_object(&object), S_OK);
        ASSERT_EQ(kept[i]->get_propagating_path(&link), S_OK);
        EXPECT_EQ(KrIdOf(object), objects[i]) << i;
        EXPECT_EQ(KrIdOf(link), links[i]) << i;
    }
}

}  // namespace
