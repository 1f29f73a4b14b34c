// The read memo of the product database: a reader that holds it gets the same answers as without
// it, before and after every kind of change, and reads again without a query.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::MemoryDatabase;
using testing::Need;

// What a report reads of the structure, in a form that compares: each answer or its failure code.
// With crossKinds also an object's reading of a link and the other way round (which fail).
std::vector<std::wstring> Reads(const Database& db, Id root, const std::vector<Id>& ids, const std::vector<Id>& links,
                                bool crossKinds = true) {
    std::vector<std::wstring> out;
    auto code = [](const Status& s) { return L"#" + std::to_wstring(static_cast<int>(s.code())); };
    if (auto links = db.ChildLinks(root); links) {
        for (const LinkRecord& l : *links)
            out.push_back(std::to_wstring(l.id) + L">" + std::to_wstring(l.b) + L"@" + std::to_wstring(l.order));
    } else {
        out.push_back(code(links.status()));
    }
    for (Id id : ids) {
        for (const wchar_t* name : {L"Name", L"name", L"Qty", L"Missing"}) {
            auto v = db.GetProperty(id, name);
            out.push_back(v ? FormatValue(*v) : code(v.status()));
            auto all = db.GetProperty(id, name, Visibility::WithRecycled);
            out.push_back(all ? FormatValue(*all) : code(all.status()));
        }
        const bool link = std::find(links.begin(), links.end(), id) != links.end();
        if (crossKinds || !link) {
            auto o = db.GetObject(id);
            out.push_back(o ? o->className + std::to_wstring(o->recycleEntry) : code(o.status()));
            out.push_back(code(db.LiveObject(id)));
        }
        if (crossKinds || link) {
            auto l = db.GetLink(id, Visibility::WithRecycled);
            out.push_back(l ? l->linkClass + std::to_wstring(l->a) + std::to_wstring(l->b) : code(l.status()));
            out.push_back(code(db.LiveLink(id)));
        }
    }
    return out;
}

TEST(ReadMemoTest, AnswersAsWithoutBeforeAndAfterEveryChange) {
    Database db = MemoryDatabase();
    const Id root = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Frame"}}));
    const Id a = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Bolt"}}));
    const Id b = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Nut"}}));
    const Id other = Need(db.CreateObject(L"Assembly"));
    const Id la = Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", a, L"Child", {{L"Qty", 2}}}));
    const Id lb = Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", b, L"Child", {{L"Qty", 4}}}));
    const std::vector<Id> ids{root, a, b, other, la, lb};
    const std::vector<Id> links{la, lb};
    auto reads = [&](bool crossKinds = true) { return Reads(db, root, ids, links, crossKinds); };

    Id entry = kNoId;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"set a property", [&] { KR_ASSERT_OK(db.SetProperty(a, L"Name", L"Screw")); }},
        {"set a link attribute", [&] { KR_ASSERT_OK(db.SetProperty(la, L"QTY", 3)); }},
        {"delete a property", [&] { KR_ASSERT_OK(db.DeleteProperty(b, L"Name")); }},
        {"reorder", [&] { KR_ASSERT_OK(db.SetLinkOrder(la, 99)); }},
        {"recycle", [&] { entry = Need(db.DeleteToRecycleBin(b, lb)); }},
        {"restore", [&] { KR_ASSERT_OK(db.Restore(entry)); }},
        {"relink", [&] { KR_ASSERT_OK(db.Relink(lb, End::A, other)); }},
        {"link", [&] { Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", other, L"Child"})); }},
        {"roll back",
         [&] {
             Transaction t(db);
             KR_ASSERT_OK(db.SetProperty(root, L"Name", L"Gone"));
             (void)reads();  // read inside the transaction, then undone
             KR_ASSERT_OK(t.Rollback());
         }},
        {"fail a change",
         [&] {
             int n = 0;
             db.SetFault([&] { return ++n == 3; });
             EXPECT_FALSE(db.SetProperty(a, L"Name", L"Half"));
             db.SetFault({});
         }},
        {"delete a link", [&] { KR_ASSERT_OK(db.DeleteLink(la)); }},
        {"erase", [&] { KR_ASSERT_OK(db.EraseObject(a)); }},
    };
    ReadMemoScope memo(db);
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const auto held = reads();
        EXPECT_EQ(reads(), held);
        // What is gone is asked again (a report does not read it twice).
        const bool allThere = std::all_of(ids.begin(), ids.end(), [&](Id id) { return Need(db.KindOf(id)) != Kind::None; });
        const auto statements = db.StatementCount();
        (void)reads(false);
        if (allThere) {
            EXPECT_EQ(db.StatementCount(), statements) << "read again without a query";
        }
        db.EndReadMemo();
        EXPECT_EQ(reads(), held);
        db.BeginReadMemo();
        change();
        const auto after = reads();
        db.EndReadMemo();
        EXPECT_EQ(reads(), after);
        db.BeginReadMemo();
    }
}

// Memos nest; the last one ended forgets everything, and reads query again.
TEST(ReadMemoTest, LastEndForgets) {
    Database db = MemoryDatabase();
    const Id root = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Frame"}}));
    db.BeginReadMemo();
    {
        ReadMemoScope inner(db);
        Need(db.GetProperty(root, L"Name"));
    }
    auto statements = db.StatementCount();
    Need(db.GetProperty(root, L"Name"));
    EXPECT_EQ(db.StatementCount(), statements);
    db.EndReadMemo();
    statements = db.StatementCount();
    Need(db.GetProperty(root, L"Name"));
    EXPECT_GT(db.StatementCount(), statements);
}

}  // namespace
}  // namespace kr::store
