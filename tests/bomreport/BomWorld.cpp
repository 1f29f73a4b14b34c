/*
 * Sets up what the report tests run in: a platform on a fixed model of items and links, the
 * attached report module, and folders for templates and configuration. Tests fill the database
 * with Make and Link and pass the ids they get back to later calls. A template has to be on disk
 * before Engine loads it, and the caller runs create_report on the engine before Names can list
 * the result. The helpers report trouble as test failures without throwing, so a test carries on
 * after a failed step.
 */
#include "BomWorld.h"

#include <ObjectModelAccess.h>

#include <bit>
#include <fstream>

#include "frame/KrToolsDll.h"
#include "host/plm/objects/Objects.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelBuilder.h"
#include "host/headless/Platform.h"
#include "host/win/resources/ResourceTable.h"

namespace {

using kr::store::ModelBuilder;
using kr::store::ValueType;

// The static is filled on the first call, and every later fixture gets the same const model, so a
// class or link added here is seen by all tests.
std::shared_ptr<const kr::store::Model> ReportModel() {
    static std::shared_ptr<const kr::store::Model> model = [] {
        ModelBuilder b;
        b.Class(L"Item").Property(L"Name").Property(L"IdentityNo").Property(L"Weight", ValueType::Real)
            .Property(L"Made", ValueType::Date).Property(L"SourceType")
            .Behavior(L"QuarnReportBehavior", {L"Report"});
        b.Class(L"Product", L"Item");
        b.Class(L"Part", L"Item");
        b.Class(L"StdPart", L"Part");
        // Both ends accept Item, so products, parts and documents can stand on either side. The
        // role names here and in the two links below must match those BomWorld::Link fills in.
        b.Link(L"PartPartLink", {L"Item", L"Parent"}, {L"Item", L"Child"})
            .Attribute(L"AssemblyQuantity", ValueType::Real)
            .Attribute(L"Reference", ValueType::Boolean);
        b.Class(L"Document", L"Item");
        b.Class(L"Drawing", L"Document");
        b.Link(L"PartDrawing", {L"Item", L"PartWithDrawings"}, {L"Document", L"DrawingInPart"});
        // AssemblyQuantity is declared without the Real type it has on PartPartLink, which lets a
        // test store a text such as "two" as a quantity.
        b.Link(L"LooseLink", {L"Item", L"Owner"}, {L"Item", L"Loose"}).Attribute(L"AssemblyQuantity");
        b.User(L"admin").Admin();
        b.User(L"viewer").Default(false);
        b.Term(60, L"No.").Term(62, L"Total");
        b.Term(50, L"Self-made").Term(51, L"Bought").Term(52, L"Cooperation").Term(97, L"Standard");
        b.Override(L"part", L"report", L"Part");
        auto built = b.Build();
        // Without a model no fixture can be built, so the run ends here after the reason is
        // reported.
        if (!built) {
            ADD_FAILURE() << built.status().message();
            std::abort();
        }
        return std::make_shared<const kr::store::Model>(std::move(built).value());
    }();
    return model;
}

// The path needs a '/' and no single quote: everything before the last '/' becomes the folder, so
// "a/b/c.xml" creates a/b. A failed mkdir leaves only this function, and the caller goes on.
void WriteFile(const std::string& path, const std::string& text) {
    std::string folder = path.substr(0, path.rfind('/'));
    std::string mk = "mkdir -p '" + folder + "'";
    ASSERT_EQ(std::system(mk.c_str()), 0);
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

BomWorld::BomWorld() {
    m_platform = std::make_unique<KrPlatformScope>(ReportModel(), L"admin");
    m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
    EXPECT_TRUE(DllMain(m_module, DLL_PROCESS_ATTACH, nullptr));
    KrSystemFolders folders;
    folders.appConfig = m_folder.Windows() + L"\\config";
    folders.appUserData = m_folder.Windows() + L"\\data";
    KrCurrentPlatform().SetFolders(folders);
    // The callback captures this and uses m_export, so it must be gone before the fixture is.
    m_rule = std::make_unique<KrReportPropagationRuleScope>(
        [this](IKrOtlBehaviorPropagationNode* cur, IKrOtlBehaviorPropagationNode* next, VARIANT* result) {
            return m_export.PropagationRuleForReport(cur, next, result);
        });
}

// Undoes the constructor in reverse. The rule goes first because it calls back into this object;
// the platform goes last because resetting the folders still needs it.
BomWorld::~BomWorld() {
    m_rule.reset();
    KrCurrentPlatform().SetFolders({});
    DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    m_platform.reset();
}

kr::store::Id BomWorld::Make(const std::wstring& cls, const std::wstring& name) {
    kr::store::Property props[] = {{L"Name", name}};
    auto id = m_platform->Db().CreateObject(cls, props);
    EXPECT_TRUE(id.ok()) << id.status().message();
    return id.value_or(kr::store::kNoId);
}

kr::store::Id BomWorld::Link(kr::store::Id parent, kr::store::Id child, kr::store::Value quantity, bool reference,
                             const std::wstring& linkClass) {
    kr::store::NewLink link;
    link.linkClass = linkClass;
    link.a = parent;
    link.b = child;
    const bool loose = linkClass == L"LooseLink", drawing = linkClass == L"PartDrawing";
    link.roleA = loose ? L"Owner" : drawing ? L"PartWithDrawings" : L"Parent";
    link.roleB = loose ? L"Loose" : drawing ? L"DrawingInPart" : L"Child";
    // An empty quantity leaves the attribute off the link altogether, which differs from storing
    // 0.
    if (!quantity.empty()) link.attributes.push_back({L"AssemblyQuantity", quantity});
    // Only PartPartLink declares Reference, so the other two link classes must not be given it.
    if (!loose && !drawing) link.attributes.push_back({L"Reference", reference});
    auto id = m_platform->Db().CreateLink(link);
    EXPECT_TRUE(id.ok()) << id.status().message();
    return id.value_or(kr::store::kNoId);
}

CComPtr<IKrOtlObject> BomWorld::Object(kr::store::Id id) const {
    CComPtr<IKrOtlObject> object;
    EXPECT_EQ(KrNewObject(id, &object), S_OK);
    return object;
}

// Writing the same name again replaces the XML, but with an empty xsl an earlier stylesheet stays
// in place.
void BomWorld::WriteTemplate(const std::string& name, const std::string& body, const std::string& xsl) {
    const std::string folder = m_folder.PathOf("data/template/reports/xml/");
    WriteFile(folder + name + ".report.xml", body);
    if (!xsl.empty()) WriteFile(folder + name + ".xsl", xsl);
}

void BomWorld::WriteConfig(const std::string& relative, const std::string& text) {
    WriteFile(m_folder.PathOf("config/" + relative), text);
}

CComPtr<IKrCslReportEngine> BomWorld::Engine(kr::store::Id root, const std::wstring& templateName, ULONG number) {
    CComPtr<IKrMetaReportTemplate> tmpl;
    CComPtr<IKrCslReportEntryObject> entry;
    CComPtr<IKrCslReportEngine> engine;
    EXPECT_EQ(tmpl.CoCreateInstance(CLSID_KrMetaReportTemplate), S_OK);
    EXPECT_EQ(tmpl->put_type(1), S_OK);
    EXPECT_EQ(tmpl->put_name(CComBSTR(templateName.c_str())), S_OK);
    // Type and name are set first because load has only them to find the template by.
    EXPECT_EQ(tmpl->load(), S_OK) << "template " << std::string(templateName.begin(), templateName.end());
    EXPECT_EQ(entry.CoCreateInstance(CLSID_KrCslReportEntryObject), S_OK);
    entry->put_number(number);
    entry->set_contained_object(Object(root));
    EXPECT_EQ(engine.CoCreateInstance(CLSID_KrCslReportEngine), S_OK);
    engine->set_entry_object(entry);
    engine->set_template(tmpl);
    return engine;
}

std::vector<std::wstring> BomWorld::Names(IKrCslReportEngine* engine) {
    std::vector<std::wstring> names;
    CComPtr<IKrCslReportResultSet> set;
    EXPECT_EQ(engine->get_result_set(&set), S_OK);
    LONG count = 0;
    set->get_result_item_count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IKrCslReportResultItem> item;
        set->get_result_item(i, &item);
        CComPtr<IKrOtlObject> object;
        item->get_contained_object(&object);
        CComVariant name;
        COtlObjectRef(object).GetPropertyValue(L"Name", name);
        // The placeholder keeps positions aligned: entry i belongs to result item i, and tests
        // look items up by that index.
        names.push_back(name.vt == VT_BSTR ? name.bstrVal : L"?");
    }
    return names;
}

CComPtr<IKrDalWhereClause> BomClause(const std::wstring& cls, const std::wstring& property, LONG op,
                                     const std::wstring& value) {
    CComPtr<IKrDalWhereClause> clause;
    EXPECT_EQ(clause.CoCreateInstance(CLSID_KrDalWhereClause), S_OK);
    clause->put_class_name(CComBSTR(cls.c_str()));
    clause->put_property_name(CComBSTR(property.c_str()));
    clause->put_op_symbol(op);
    CComVariant v(value.c_str());
    clause->put_op_value1(&v);
    return clause;
}
