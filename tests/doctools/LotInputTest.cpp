// The lot-input behaviours: the rights checks and their refusals, the cancel, and what the
// product-structure tool brings into the product.
#include "AttachScene.h"
#include "doctools/ToolsExport.h"
#include "frame/PlatformError.h"
#include "host/libs/DirDialogTemplate.h"

namespace {

using kr::store::Id;

using Behavior = HRESULT (*)(IKrPlmBehaviorParameter*);

// What one run of a behaviour leaves for the tests to check. RunLotInput fills it after the run;
// the boxes and dialogs are the UI events of each kind that were shown.
struct Outcome {
    HRESULT hr = S_OK;
    // The tests expect 0 after success and 3 after a refusal or cancel, so -1 still standing means
    // the behaviour was not run.
    LONG directive = -1;
    std::vector<KrUiEvent> boxes, dialogs;
    // Growth during the run, not totals: RunLotInput subtracts the counts it took beforehand.
    size_t productDocuments = 0, productParts = 0;
};

// Runs the behaviour on the product node as the user, the folder dialog answered by the driver.
Outcome RunLotInput(AttachScene& s, Behavior behavior, const wchar_t* pszBehavior, const wchar_t* pszMethod,
                    KrScriptedDriver& driver) {
    AttachScene* scene = &s;
    Outcome o;
    if (!scene->Ready()) {
        // ADD_FAILURE records the failure but does not leave the function, so the return is
        // needed. The caller then gets the defaults, with hr still S_OK.
        ADD_FAILURE() << "scene not ready";
        return o;
    }
    const Id product = scene->m_product.product;
    // Counted before the run so that children the product already has drop out of the result. The
    // counts are unsigned: if a run removed children, the difference would wrap to a huge number
    // and not go negative.
    const size_t documents = scene->Children(product, L"ProductDocument").size();
    const size_t parts = scene->Children(product, L"TopAssemblyInProd").size();
    KrSelectNodes(scene->m_tree, {KrFindNode(scene->m_tree, {L"Bike"})});
    auto param = KrMakeBehaviorParameter(scene->m_tree, pszBehavior, pszMethod);
    {
        // The driver answers the UI only inside this block; the results are read after the scope
        // has ended.
        KrUiDriverScope scope(driver);
        o.hr = KrRunBehavior(param, behavior);
    }
    o.directive = KrExecutionDirectiveOf(param);
    o.boxes = AttachScene::Shown(KrUiEvent::Kind::MessageBox);
    o.dialogs = AttachScene::Shown(KrUiEvent::Kind::Dialog);
    o.productDocuments = scene->Children(product, L"ProductDocument").size() - documents;
    o.productParts = scene->Children(product, L"TopAssemblyInProd").size() - parts;
    return o;
}

// Each case pairs a user with a behaviour and expects one warning box, the cancel code and no
// folder dialog, so the refusal has to come before the tool asks anything.
TEST(LotInputTest, RefusalsStopBeforeTheTool) {
    struct Case {
        const wchar_t* name;
        const wchar_t* user;
        Behavior behavior;
        const wchar_t* method;  // of "BaseBehavior", which the parameter runs
        const wchar_t* message;  // what the refusal names
    } cases[] = {
        {L"CAD, no right to the behaviour", L"guest", &CToolsExport::ShowCADLotInput, L"Read", L"may not Read"},
        {L"process plans, no right", L"guest", &CToolsExport::ShowCappLotInput, L"Read", L"may not Read"},
        {L"3D, no right", L"guest", &CToolsExport::Show3DLotInput, L"Read", L"may not Read"},
        {L"CAD, no part may be made", L"viewer", &CToolsExport::ShowCADLotInput, L"Read", L"may not Create the Part"},
        {L"CAD, no drawing may be made", L"drafter", &CToolsExport::ShowCADLotInput, L"Read",
         L"may not Create the Drawing"},
    };
    for (const Case& c : cases) {
        // Copies character by character into a narrow string, which is enough because the case
        // names are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        KrScriptedDriver driver;
        driver.AnswerMessageBox(IDOK);
        AttachScene scene(c.user);
        Outcome o = RunLotInput(scene, c.behavior, L"BaseBehavior", c.method, driver);
        EXPECT_EQ(E_PLM_CANCELLED, o.hr);
        EXPECT_EQ(3, o.directive);
        // Asserted, not just expected, because the next checks index boxes[0].
        ASSERT_EQ(1u, o.boxes.size());
        EXPECT_NE(std::wstring::npos, o.boxes[0].text.find(c.message)) << std::string(o.boxes[0].text.begin(), o.boxes[0].text.end());
        // The mask keeps only the icon bits of the style. MB_ICONWARNING is 0x30, so a box with OK
        // and Cancel, style 0x31, also gives 0x30.
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), o.boxes[0].style & 0xF0);
        EXPECT_TRUE(o.dialogs.empty());  // the tool never asked for a folder
        EXPECT_EQ(0u, o.productDocuments);
    }
}

TEST(LotInputTest, CancelInTheToolStopsQuietly) {
    struct Case {
        Behavior behavior;
    } cases[] = {{&CToolsExport::ShowCADLotInput}, {&CToolsExport::ShowCappLotInput}, {&CToolsExport::Show3DLotInput}};
    for (const Case& c : cases) {
        KrScriptedDriver driver;
        driver.ExpectDialog(kKrFolderDialogId).PressCancel();
        AttachScene scene(L"viewer");
        Outcome o = RunLotInput(scene, c.behavior, L"BaseBehavior", L"Read", driver);
        if (c.behavior == &CToolsExport::ShowCADLotInput) {
            // The viewer may not make parts: refused before the tool.
            EXPECT_EQ(1u, o.boxes.size());
            // The checks below want no box and one folder dialog, and neither fits a refusal.
            continue;
        }
        EXPECT_EQ(E_PLM_CANCELLED, o.hr);
        EXPECT_EQ(3, o.directive);
        EXPECT_TRUE(o.boxes.empty());
        EXPECT_EQ(1u, o.dialogs.size());
        // Nothing pending means the scripted cancel was really used.
        EXPECT_EQ(0u, driver.Pending());
    }
    KrScriptedDriver driver;
    driver.ExpectDialog(kKrFolderDialogId).PressCancel();
    // The CAD cancel needs a user who passes the rights checks, or the folder dialog would not be
    // reached.
    AttachScene scene(L"admin");
    Outcome o = RunLotInput(scene, &CToolsExport::ShowCADLotInput, L"BaseBehavior", L"Read", driver);
    EXPECT_EQ(E_PLM_CANCELLED, o.hr);
    EXPECT_EQ(3, o.directive);
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(0u, o.productDocuments);
}

TEST(LotInputTest, DrawingsComeInWithTheirParts) {
    KrTestFolder files;
    files.Write("lot/a.dwg", "drawing a");
    files.Write("lot/b.dwg", "drawing b");
    // Only b.dwg has an info file, named after the drawing with .info added. It supplies the
    // part's material, the drawing's version and one child, which is why two drawings yield a
    // single part.
    files.Write("lot/b.dwg.info", "[part]\nMaterial = Steel\n[drawing]\nVersion = 2\n[child]\nName = Bolt\n");
    files.MakeFolder("lot/sub");
    KrScriptedDriver driver;
    driver.ExpectDialog(kKrFolderDialogId).Type(kKrFolderEditId, files.Windows("lot")).PressOK();
    AttachScene s(L"admin");
    AttachScene* scene = &s;
    Outcome o = RunLotInput(s, &CToolsExport::ShowCADLotInput, L"BaseBehavior", L"Read", driver);
    ASSERT_EQ(S_OK, o.hr);
    EXPECT_EQ(0, o.directive);
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_TRUE(driver.Problems().empty());
    // Both counts are asserted because the lookups below index from the end of the lists.
    ASSERT_EQ(2u, o.productDocuments);
    ASSERT_EQ(1u, o.productParts);

    const Id product = scene->m_product.product;
    auto documents = scene->Children(product, L"ProductDocument");
    // The product may have documents of its own, so the new ones are taken from the end, a.dwg
    // before b.dwg. With one document there already, the list holds three and the new ones are at
    // 1 and 2.
    const Id a = documents[documents.size() - 2], b = documents.back();
    EXPECT_EQ(L"a.dwg", scene->Property(a, L"Name"));
    EXPECT_EQ(L"b.dwg", scene->Property(b, L"Name"));
    EXPECT_EQ(L"2", scene->Property(b, L"Version"));
    EXPECT_EQ("drawing b", scene->m_folder.Read("system/vault/" + std::to_string(b) + "/b.dwg"));
    auto record = scene->m_world.Db().GetObject(a);
    ASSERT_TRUE(record);
    EXPECT_EQ(L"drawing", record->className);

    const Id part = scene->Children(product, L"TopAssemblyInProd").back();
    EXPECT_EQ(L"Steel", scene->Property(part, L"Material"));
    // Compares the whole list, so the part must hang on b.dwg alone and a.dwg must not appear.
    EXPECT_EQ(std::vector<Id>{b}, scene->Children(part, L"PartDrawing"));
    auto children = scene->Children(part, L"AssemblyStructure");
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(L"Bolt", scene->Property(children[0], L"Name"));
}

TEST(LotInputTest, BadInfoFileBringsNothingIn) {
    KrTestFolder files;
    files.Write("lot/a.dwg", "drawing a");
    files.Write("lot/b.dwg", "drawing b");
    files.Write("lot/b.dwg.info", "[part]\nWeight = heavy\n");
    KrScriptedDriver driver;
    driver.ExpectDialog(kKrFolderDialogId).Type(kKrFolderEditId, files.Windows("lot")).PressOK();
    AttachScene scene(L"admin");
    Outcome o = RunLotInput(scene, &CToolsExport::ShowCADLotInput, L"BaseBehavior", L"Read", driver);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), o.hr);
    // a.dwg is a good file with no info file, yet it must not come in either: one bad info file
    // stops the whole lot.
    EXPECT_EQ(0u, o.productDocuments);
    EXPECT_EQ(0u, o.productParts);
    // ERROR_INVALID_DATA is 13, or 0xd, so HRESULT_FROM_WIN32 gives 0x8007000d. The search is
    // case-sensitive, so the log must write the code in lower-case hex.
    EXPECT_NE(std::wstring::npos,
              KrLogText().find(L"---- CToolsExport::ShowCADLotInput failed at pPrdStrMgr->lot_input_file<0x8007000d>"));
}

}  // namespace
