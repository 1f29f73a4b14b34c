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

// A level of a structure read at once: what ChildLinks and GetLinkEnds answer for each object
// asked (twice, unknown, hidden or without links), with the memo as without it, before and after
// changes of what it read ahead; the memo answers again, and the properties of the links and of
// the objects below, without a query.
TEST(ReadMemoTest, ALevelReadAtOnceAnswersAsOneByOne) {
    Database db = MemoryDatabase();
    const Id root = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Frame"}}));
    const Id a = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Fork"}}));
    const Id b = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Crank"}}));
    const Id c = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Bolt"}, {L"Qty", 1}}));
    const Id d = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Nut"}}));
    const Id la = Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", a, L"Child", {{L"Qty", 2}}}));
    const Id lb = Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", b, L"Child"}));
    const Id lac = Need(db.CreateLink({L"AssemblyStructure", a, L"Parent", c, L"Child", {{L"Qty", 4}}}));
    const Id lbc = Need(db.CreateLink({L"Reference", b, L"Owner", c, L"Used"}));
    const Id lb2 = Need(db.CreateLink({L"AssemblyStructure", b, L"Parent", a, L"Child", {{L"Qty", 3}}}));
    const std::vector<Id> asked{root, a, b, c, 9999, a, lb};

    auto code = [](const Status& s) { return L"#" + std::to_wstring(static_cast<int>(s.code())); };
    auto show = [](const LinkEndsRecord& e) {
        return std::to_wstring(e.link.id) + L":" + std::to_wstring(e.link.a) + L">" + std::to_wstring(e.link.b) +
               L" " + e.link.linkClass + L" " + e.link.roleA + L" " + e.link.roleB + L" " +
               std::to_wstring(e.link.order) + L" " + e.classA + L" " + e.classB;
    };
    // The level as ChildLinks and GetLinkEnds give it, object by object.
    auto oneByOne = [&] {
        std::vector<std::wstring> out;
        for (Id id : asked) {
            out.push_back(L"|");
            auto links = db.ChildLinks(id);
            if (!links) {
                out.push_back(code(links.status()));
                continue;
            }
            for (const LinkRecord& l : *links) {
                auto ends = db.GetLinkEnds(l.id);
                out.push_back(ends ? show(*ends) : code(ends.status()));
            }
        }
        return out;
    };
    auto atOnce = [&] {
        std::vector<std::wstring> out;
        auto level = db.ChildLinkEnds(asked);
        if (!level) return std::vector<std::wstring>{code(level.status())};
        EXPECT_EQ(level->size(), asked.size());
        for (const auto& links : *level) {
            out.push_back(L"|");
            for (const LinkEndsRecord& e : *links) out.push_back(show(e));
        }
        return out;
    };
    auto properties = [&] {
        std::vector<std::wstring> out;
        for (Id id : {la, lb, lac, lbc, lb2, a, b, c, d})
            for (const wchar_t* name : {L"Name", L"qty"}) {
                auto v = db.GetProperty(id, name);
                out.push_back(v ? FormatValue(*v) : code(v.status()));
            }
        return out;
    };

    Id entry = kNoId;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"set an attribute", [&] { KR_ASSERT_OK(db.SetProperty(lac, L"Qty", 5)); }},
        {"reorder", [&] { KR_ASSERT_OK(db.SetLinkOrder(la, 99)); }},
        {"recycle", [&] { entry = Need(db.DeleteToRecycleBin(a, la)); }},
        {"restore", [&] { KR_ASSERT_OK(db.Restore(entry)); }},
        {"relink", [&] { KR_ASSERT_OK(db.Relink(lbc, End::A, a)); }},
        {"link", [&] { Need(db.CreateLink({L"AssemblyStructure", c, L"Parent", d, L"Child", {{L"Qty", 7}}})); }},
        {"delete a link", [&] { KR_ASSERT_OK(db.DeleteLink(lb)); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        const auto expected = oneByOne();
        const auto expectedProperties = properties();
        EXPECT_EQ(atOnce(), expected);
        ReadMemoScope memo(db);
        const auto statements = db.StatementCount();
        EXPECT_EQ(atOnce(), expected);
        EXPECT_LE(db.StatementCount(), statements + 2) << "one statement for the links, one for the properties";
        EXPECT_EQ(properties(), expectedProperties);
        const bool allThere = Need(db.KindOf(lb)) != Kind::None;
        const auto read = db.StatementCount();
        EXPECT_EQ(atOnce(), expected);
        EXPECT_EQ(properties(), expectedProperties);
        EXPECT_EQ(oneByOne(), expected);
        // (What is gone is asked again.)
        if (allThere) {
            EXPECT_EQ(db.StatementCount(), read) << "read again without a query";
        }
        // A change while the memo is held: its next answers are those of the changed data.
        KR_ASSERT_OK(db.SetProperty(c, L"Name", std::wstring(L"Nut ") + std::wstring(what, what + 3)));
        const auto changedProperties = properties();
        db.EndReadMemo();
        EXPECT_EQ(properties(), changedProperties);
        db.BeginReadMemo();
    }
}

// A level read by runs of consecutive identities: the links and the objects below lie in runs,
// with identities between them that the level does not ask for (other objects and links with
// properties of their own, an object below without properties, one in the recycle bin, one read
// before). The memo answers for every one of them what the database answers without it.
TEST(ReadMemoTest, ALevelReadByRunsTakesNothingOfWhatLiesBetween) {
    Database db = MemoryDatabase();
    const Id root = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Frame"}}));
    std::vector<Id> ids{root};
    std::vector<Id> parts;
    for (int i = 0; i < 8; ++i) {
        std::vector<Property> properties;
        if (i != 3)
            properties = {{L"Name", L"P" + std::to_wstring(i)}, {L"Code", L"C-" + std::to_wstring(i)}};
        parts.push_back(Need(db.CreateObject(i == 5 ? L"Tool" : L"Part", properties)));
        ids.push_back(parts.back());
        if (i % 3 == 1)
            ids.push_back(Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Between"}})));
    }
    const Id other = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Other"}}));
    ids.push_back(other);
    Id recycledLink = kNoId;
    for (int i = 0; i < 8; ++i) {
        std::vector<Property> attributes;
        if (i != 2) attributes = {{L"Qty", i + 1}};
        const Id link =
            Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", parts[i], L"Child", attributes}));
        ids.push_back(link);
        if (i == 6) recycledLink = link;
        if (i % 2 == 0)
            ids.push_back(Need(
                db.CreateLink({L"AssemblyStructure", other, L"Parent", parts[i], L"Child", {{L"Qty", 99}}})));
    }
    // Twice below the root: read once.
    ids.push_back(Need(db.CreateLink({L"Reference", root, L"Owner", parts[1], L"Used", {{L"Qty", 7}}})));
    Need(db.DeleteToRecycleBin(parts[6], recycledLink));

    auto code = [](const Status& s) { return L"#" + std::to_wstring(static_cast<int>(s.code())); };
    auto level = [&] {
        std::vector<std::wstring> out;
        auto read = db.ChildLinkEnds(std::vector<Id>{root, other});
        if (!read) return std::vector<std::wstring>{code(read.status())};
        for (const auto& links : *read) {
            out.push_back(L"|");
            for (const LinkEndsRecord& e : *links)
                out.push_back(std::to_wstring(e.link.id) + L">" + std::to_wstring(e.link.b) + L" " +
                              e.link.linkClass + L" " + e.link.roleA + L" " + e.link.roleB + L" " + e.classA +
                              L" " + e.classB);
        }
        return out;
    };
    auto properties = [&] {
        std::vector<std::wstring> out;
        for (Id id : ids)
            for (const wchar_t* name : {L"Name", L"code", L"Qty"}) {
                auto v = db.GetProperty(id, name);
                out.push_back(v ? FormatValue(*v) : code(v.status()));
            }
        return out;
    };
    const auto expectedLevel = level();
    const auto expectedProperties = properties();

    ReadMemoScope memo(db);
    Need(db.GetProperty(parts[4], L"Name"));  // read before the level
    const auto statements = db.StatementCount();
    EXPECT_EQ(level(), expectedLevel);
    EXPECT_LE(db.StatementCount(), statements + 2) << "one statement for the links, one for the rest";
    // What the level read answers without a query, and what it did not read is read as before.
    for (Id id : ids) {
        const bool link = Need(db.KindOf(id)) == Kind::Link;
        for (const wchar_t* name : {L"NAME", L"Code", L"qty"}) {
            if (const Value* remembered = db.RememberedLiveProperty(id, link, name)) {
                auto stored = db.GetProperty(id, name);
                ASSERT_TRUE(stored) << id;
                EXPECT_EQ(FormatValue(*remembered), FormatValue(*stored)) << id;
            }
        }
    }
    EXPECT_EQ(properties(), expectedProperties);
    EXPECT_EQ(level(), expectedLevel);
    EXPECT_NE(db.RememberedLiveProperty(parts[7], false, L"code"), nullptr) << "read with the level";
    EXPECT_EQ(db.RememberedLiveProperty(parts[6], false, L"Name"), nullptr) << "in the recycle bin";
}

// Memos nest; the last one ended forgets everything, and reads query again.
// The memo's own answer of a live owner's property (what a property set reads first): it is
// given only where LiveObject or LiveLink and GetProperty would give the same, before and after
// changes, inside a transaction and after a rollback.
TEST(ReadMemoTest, RememberedPropertyOnlyWhereLiveAndStored) {
    Database db = MemoryDatabase();
    const Id root = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Frame"}}));
    const Id a = Need(db.CreateObject(L"Part", std::vector<Property>{{L"Name", L"Bolt"}}));
    const Id la = Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", a, L"Child", {{L"Qty", 2}}}));
    struct Ask {
        Id id;
        bool link;
        const wchar_t* name;
    };
    const std::vector<Ask> asks = {{root, false, L"NAME"}, {a, false, L"Name"}, {a, false, L"Missing"},
                                   {la, true, L"qty"},     {la, false, L"Qty"}, {a, true, L"Name"}};
    // Where the memo answers, the readings without it answer the same.
    auto check = [&] {
        for (const Ask& ask : asks) {
            const bool live = ask.link ? bool(db.LiveLink(ask.id)) : bool(db.LiveObject(ask.id));
            auto stored = db.GetProperty(ask.id, ask.name);
            const Value* remembered = db.RememberedLiveProperty(ask.id, ask.link, ask.name);
            if (remembered) {
                EXPECT_TRUE(live && stored) << ask.id << " " << ask.link;
                if (stored) {
                    EXPECT_EQ(FormatValue(*remembered), FormatValue(*stored));
                }
            }
        }
    };
    EXPECT_EQ(db.RememberedLiveProperty(a, false, L"Name"), nullptr) << "no memo held";
    ReadMemoScope memo(db);
    check();
    ASSERT_NE(db.RememberedLiveProperty(a, false, L"Name"), nullptr);
    EXPECT_EQ(FormatValue(*db.RememberedLiveProperty(la, true, L"QTY")), FormatValue(Value(2)));
    EXPECT_EQ(db.RememberedLiveProperty(a, true, L"Name"), nullptr) << "an object asked as a link";

    KR_ASSERT_OK(db.SetProperty(a, L"Name", L"Screw"));
    EXPECT_EQ(db.RememberedLiveProperty(a, false, L"Name"), nullptr) << "the change emptied the memo";
    check();
    EXPECT_EQ(FormatValue(*db.RememberedLiveProperty(a, false, L"Name")), FormatValue(Value(L"Screw")));

    const Id entry = Need(db.DeleteToRecycleBin(a, la));
    check();
    EXPECT_EQ(db.RememberedLiveProperty(a, false, L"Name"), nullptr) << "in the recycle bin";
    EXPECT_EQ(db.RememberedLiveProperty(la, true, L"Qty"), nullptr) << "its end in the recycle bin";
    KR_ASSERT_OK(db.Restore(entry));
    check();
    {
        Transaction t(db);
        KR_ASSERT_OK(db.SetProperty(root, L"Name", L"Gone"));
        check();
        KR_ASSERT_OK(t.Rollback());
    }
    check();
    EXPECT_EQ(FormatValue(*db.RememberedLiveProperty(root, false, L"Name")), FormatValue(Value(L"Frame")));
}

// Many owners (more than the memo keeps in one block and than its first table holds), read one by
// one before and after a level and with the level, with values of every type: each reads through
// the memo as the database stores it, also texts beyond ASCII, empty ones and long ones, and names
// spelt in another case.
TEST(ReadMemoTest, ManyOwnersKeepEveryKindOfValue) {
    Database db = MemoryDatabase();
    const Id root = Need(db.CreateObject(L"Assembly", std::vector<Property>{{L"Name", L"Frame"}}));
    std::vector<std::pair<Id, bool>> owners;  // and whether a link
    std::vector<Id> spares;                    // outside the level
    for (int i = 0; i < 1600; ++i) {
        const std::wstring n = std::to_wstring(i);
        std::vector<Property> props{{L"Name", L"Schraube \u00d8" + n + L" \u00fc\U0001F527"}, {L"Code", L"C-" + n}};
        if (i % 3 == 0) props.push_back({L"Note", std::wstring(40 + i % 7, L'x') + n});
        if (i % 5 == 0) props.push_back({L"Empty", L""});
        if (i % 4 == 1) props.push_back({L"Mass", 0.25 * i});
        if (i % 4 == 2) props.push_back({L"Big", std::int64_t{1} << 40 | i});
        if (i % 4 == 3) props.push_back({L"Checked", i % 8 == 3});
        if (i % 6 == 0) props.push_back({L"Made", Date(std::chrono::milliseconds(1'700'000'000'123LL + i))});
        const Id part = Need(db.CreateObject(L"Part", props));
        owners.emplace_back(part, false);
        if (i >= 600) {
            spares.push_back(part);
            continue;
        }
        const Id link = Need(db.CreateLink({L"AssemblyStructure", root, L"Parent", part, L"Child", {{L"Qty", i}}}));
        owners.emplace_back(link, true);
    }
    const std::vector<const wchar_t*> names = {L"Name", L"CODE", L"note", L"Empty", L"Mass",
                                               L"big",  L"Checked", L"MADE", L"qty", L"Missing"};
    auto show = [](const Value& v) { return std::wstring(ValueTypeName(v.type())) + L":" + FormatValue(v); };
    auto reads = [&](bool remembered) {
        std::vector<std::wstring> out;
        for (const auto& [owner, link] : owners)
            for (const wchar_t* name : names) {
                if (remembered) {
                    const Value* v = db.RememberedLiveProperty(owner, link, name);
                    out.push_back(v ? show(*v) : L"-");
                    continue;
                }
                auto v = db.GetProperty(owner, name);
                out.push_back(v ? show(*v) : v.code() == Code::NoProperty ? L"-" : L"#");
            }
        return out;
    };
    const auto expected = reads(false);
    ReadMemoScope memo(db);
    // The memo grows by those read one by one, before the level and after it.
    for (size_t k = 0; k < 300; ++k) (void)db.GetProperty(owners[k].first, L"Code");
    Need(db.ChildLinkEnds(std::vector<Id>{root}));
    for (Id spare : spares) Need(db.GetProperty(spare, L"Code"));
    const auto statements = db.StatementCount();
    EXPECT_EQ(reads(true), expected);
    EXPECT_EQ(reads(false), expected);
    EXPECT_EQ(db.StatementCount(), statements) << "all of it read before";
}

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

// Records share the texts of their links and classes: each still reads as its own link stored it,
// also where texts differ only in case and where a level has more of them than a reading keeps.
TEST(ReadMemoTest, SharedTextsKeepEachRecordsOwnSpelling) {
    Database db = MemoryDatabase();
    const Id root = Need(db.CreateObject(L"Assembly"));
    std::vector<std::wstring> expected;
    for (int i = 0; i < 12; ++i) {
        const std::wstring cls = i % 2 ? L"PART" : L"Part" + std::to_wstring(i);
        const std::wstring linkClass = i % 3 ? L"AssemblyStructure" : L"assemblystructure";
        const std::wstring roleA = i % 2 ? L"parent" : L"Parent" + std::to_wstring(i);
        const Id b = Need(db.CreateObject(cls));
        Need(db.CreateLink({linkClass, root, roleA, b, L"Child"}));
        expected.push_back(linkClass + L" " + roleA + L" Child Assembly " + cls);
    }
    auto show = [](const LinkRecord& l, const std::wstring& classA, const std::wstring& classB) {
        return l.linkClass + L" " + l.roleA + L" " + l.roleB + L" " + classA + L" " + classB;
    };
    auto reads = [&] {
        std::vector<std::wstring> level, single;
        const LinkEndsList links = Need(db.ChildLinkEnds(std::vector<Id>{root}))[0];
        for (const LinkEndsRecord& e : *links) {
            level.push_back(show(e.link, e.classA, e.classB));
            const LinkEndsRecord ends = Need(db.GetLinkEnds(e.link.id));
            const LinkRecord link = Need(db.GetLink(e.link.id));
            single.push_back(show(link, ends.classA, ends.classB));
        }
        EXPECT_EQ(level, expected);
        EXPECT_EQ(single, expected);
    };
    reads();
    {
        ReadMemoScope memo(db);
        reads();
        reads();
    }
}

}  // namespace
}  // namespace kr::store
