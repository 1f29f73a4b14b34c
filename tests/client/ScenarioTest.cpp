// The client program's scenarios as a user writes them: scripted dialogs and message boxes of a
// behaviour, what the dialogs print, files of the data root, and scripts that cannot be followed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <cstdio>
#include <string>

#include "support/TestFolder.h"

namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

class Scenario : public ::testing::Test {
protected:
    // Runs the steps with krclient on a data root of this test (made from the sample on first use).
    Outcome Run(const std::string& steps) { return RunText(R"({"title": "test", "steps": [)" + steps + "]}"); }

    // Runs a scenario file of exactly this text.
    Outcome RunText(const std::string& text) {
        m_folder.Write("scenario.json", text);
        return RunFile(m_folder.PathOf("scenario.json"));
    }

    Outcome RunFile(const std::string& scenario) {
        const std::string command = std::string("'") + KR_BINARY_DIR + "/bin/krclient' --data '" +
                                    m_folder.PathOf("root") + "' --lang 0x0409 run '" + scenario + "' 2>&1";
        Outcome outcome;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return outcome;
        std::array<char, 4096> buffer;
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
            outcome.output.append(buffer.data(), n);
        int status = pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    KrTestFolder m_folder;
};

constexpr const char* kOrdered = R"(
    {"user": "admin"},
    {"tree": "TreeViewPrdTree", "select": [["City bike", "Frame assembly", "Seat post"]]},
    {"run": "CTreeViewSorter::MoveHead"},
    {"tree": "TreeViewPrdTree", "select": [["City bike", "Wheel assembly"]]},
    {"run": "CTreeViewSorter::MovePrev"},
    {"run": "CTreeViewSorter::SaveSort"},)";

// The dialog's steps and the question its Delete raises come in the order they are shown; what the
// dialog printed follows its line, and the file shows the order that is left.
TEST_F(Scenario, ScriptsADialogAndTheMessageBoxItsClickRaises) {
    Outcome run = Run(std::string(kOrdered) + R"(
        {"run": "CTreeViewSorter::DeleteSort", "user": [
            {"dialog": 4060, "do": [{"choose-index": [4039, 0]}, {"print": [4039, 4035]},
                                    {"check-row": [4035, 1]}, {"click": 4042}, {"print": [4035]}, "OK"]},
            {"answer": "IDYES", "text": "delete the sorting"}]},
        {"print": "file", "file": "Config/BufData/sort.xml"})");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string expected = R"(> CTreeViewSorter::DeleteSort -> 0x00000000 (S_OK)
   dialog 4060 "Delete Sort Items" -> 1
   combo 4039: [Product tree], chosen 0
   list 4035: 2 rows
     0. [ ] Frame assembly | Assembly | 
     1. [ ] City bike | Product | 
   message box (style 0x00000024): Are you sure you want to delete the sorting?
   list 4035: 1 row
     0. [ ] Frame assembly | Assembly | 
   file Config/BufData/sort.xml:
)";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    const std::string file = run.output.substr(run.output.find("file Config/BufData/sort.xml:"));
    EXPECT_NE(file.find(R"(<SORTITEM objid="2" moniker="Assembly")"), std::string::npos) << file;
    EXPECT_EQ(file.find(R"(moniker="Product" wndname)"), std::string::npos) << file;
}

// The grid of a dialog prints its rows by columns, a check cell as its tick.
TEST_F(Scenario, PrintsAGridAndTicksItsCheckCells) {
    Outcome run = Run(R"(
        {"user": "admin"},
        {"tree": "TreeViewPrdTree", "select": [["City bike"]]},
        {"run": "CTreeViewSorter::SortByProp", "user": [
            {"dialog": 4063, "do": [{"grid-check": [1, 0]}, {"print": "grid"}, "Cancel"]}]})");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("   grid: 5 rows x 4 columns:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n     0. [ ] | Assembly | "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n     1. [x] | Part | "), std::string::npos) << run.output;
}

// Files dropped on a part's drawing list become its drawings; "Apply all" on the first prompt
// retrieves both, and the list's properties show what the info file gave the part and the drawing.
TEST_F(Scenario, DroppedDrawingsRetrievedForAllAndTheirPropertiesPrinted) {
    Outcome run = Run(R"(
        {"user": "admin"},
        {"tree": "TreeViewPrdTree"},
        {"list": "ListViewDrawing", "of": ["City bike", "Frame assembly", "Fork"]},
        {"drop-files": ["inbox/fork/Fork.dwg", "inbox/fork/Fork blade.dwg"]},
        {"run": "CClipboardExport::DocListDrop", "user": [{"dialog": 4037, "do": [{"check": 4024}, {"click": 6}]}]},
        {"print": "properties"})");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("   dialog 4037 \"Retrieve information of the drawing\" -> 1\n   owner (Part): Name=Fork;"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Material=Chromoly steel;"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n   Fork.dwg (drawing): Name=Fork.dwg; FileName=Fork.dwg; Sheet=A2; Scale=1:2;\n"
                              "   Fork blade.dwg (drawing): Name=Fork blade.dwg; FileName=Fork blade.dwg;\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("creator="), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("dialog 4037", run.output.find("dialog 4037") + 1), std::string::npos) << run.output;
}

// A script that does not fit what the user was shown stops the scenario with the place and the reason.
TEST_F(Scenario, ScriptsThatCannotBeFollowedAreErrors) {
    struct Case {
        const char* name;
        std::string steps;
        std::string message;
    };
    const Case cases[] = {
        {"a failed action",
         R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4060, "do": [{"click": 9999}]}]})",
         "steps[0].user: the user could not do as written:\n  dialog \"Delete Sort Items\" (template 4060): "
         "Click(9999)"},
        {"an unused step",
         R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4060}, {"answer": "IDYES"}]})",
         "1 step(s) of \"user\" were not used"},
        {"another dialog than expected",
         R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4061}]})",
         "expected dialog 4061, got"},
        {"an unknown action",
         R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4060, "do": [{"wave": 1}]}]})",
         "steps[0].user[0].do[0]: unknown action \"wave\""},
        {"a wizard's button on a plain dialog",
         R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4060, "do": ["Next"]}]})",
         "(template 4060): Next"},
        {"a browse button that is not there",
         R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4060, "do": [{"browse": 4039}]}]})",
         "Browse(4039): the control has no browse button"},
        {"an unknown button",
         R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4060, "do": [{"press": "Later"}]}]})",
         "press \"OK\", \"Cancel\", \"Next\", \"Back\" or \"Finish\""},
        {"an unknown answer", R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"answer": "YES"}]})",
         "steps[0].user[0]: answers are IDOK"},
        {"answers and a script", R"({"run": "CTreeViewSorter::DeleteSort", "answers": ["IDOK"], "user": []})",
         "not both"},
        {"a file above the root", R"({"print": "file", "file": "../secret"})", "steps[0].file: a path below"},
        {"dots that climb", R"({"print": "file", "file": "config/.../x"})", "steps[0].file: a path below"},
        {"an absolute path", R"({"print": "file", "file": "/etc/passwd"})", "steps[0].file: a path below"},
        {"a drive", R"({"print": "file", "file": "C:\\x"})", "steps[0].file: a path below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = Run(c.steps);
        EXPECT_NE(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

constexpr const char* kDetached = "detached: entry function returned TRUE";

// Only the behaviours and entry points the client itself calls can be run: members, constructors,
// destructors and data of the module are refused by name, and the module is still detached.
TEST_F(Scenario, RunRefusesWhatTheClientDoesNotCall) {
    const std::pair<const char*, const char*> cases[] = {
        {"CSorterManager::DeleteAll()", "is not a behaviour or an entry point the client calls"},
        {"CSorterManager::DeleteAll", "is not a behaviour or an entry point the client calls"},
        {"CSorterManager::Load()", "is not a behaviour or an entry point the client calls"},
        {"CClipboardExport::CClipboardExport()", "is not a behaviour or an entry point the client calls"},
        {"CClipboardExport::~CClipboardExport()", "is not a behaviour or an entry point the client calls"},
        {"CImpCopy::CImpCopy(IKrPlmBehaviorParameter*)", "is not a behaviour or an entry point the client calls"},
        {"typeinfo for CSorterManager", "the module exports no behaviour typeinfo for CSorterManager"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        Outcome run = Run(std::string(R"({"tree": "TreeViewPrdTree", "select": [["City bike"]]}, {"run": ")") + name +
                          R"("})");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("scenario.json: steps[1].run: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(kDetached), std::string::npos) << run.output;
    }
}

// A scenario that is not as written stops at its place, the module is detached, and the database keeps
// the object that the scenario deleted before the faulty step.
TEST_F(Scenario, FaultyScenariosNameThePlaceAndLeaveTheDatabase) {
    const std::string deleted = R"({"tree": "TreeViewPrdTree"}, {"delete": ["City bike", "Bell"]}, )";
    auto steps = [&](const std::string& step) { return R"({"steps": [)" + deleted + step + "]}"; };
    const std::string deep = std::string(65000, '[') + std::string(65000, ']');
    const std::pair<std::string, std::string> cases[] = {
        {R"({"title": 5, "steps": []})", "scenario.json: title: \"title\" must be a text"},
        {steps(R"({"list": "ListViewDocument", "of": ["City bike"], "select": "Assembly manual"})"),
         "scenario.json: steps[2].select: a list of item labels"},
        {steps(R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 9e704}]})"),
         "scenario.json:1:135: number overflow parsing '9e704'"},
        {steps(R"({"run": "CTreeViewSorter::DeleteSort", "answers": "IDOK"})"),
         "scenario.json: steps[2].answers: a list of answers"},
        {steps(R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4294971356}]})"),
         "scenario.json: steps[2].user[0].dialog: a dialog template id or caption"},
        {steps(R"({"run": "CTreeViewSorter::DeleteSort", "user": [{"dialog": 4060, "do": [{"click": 4294971356}]}]})"),
         "scenario.json: steps[2].user[0].do[0].click: a control id"},
        {steps(R"({"wave": [[[{"hand": 1}]]], "at": 2})"), "scenario.json: steps[2]: unknown step with \"at\", \"wave\""},
        {steps(R"({"wave": )" + deep + "}"), "scenario.json:1:182: lists and objects nest deeper than 100 levels"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        Outcome run = RunText(text);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output.substr(0, 2000);
        EXPECT_NE(run.output.find(kDetached), std::string::npos) << run.output.substr(0, 2000);
    }
    Outcome folder = RunFile(m_folder.PathOf("root"));
    EXPECT_EQ(folder.status, 1) << folder.output;
    EXPECT_NE(folder.output.find("root: is a folder, not a scenario file"), std::string::npos) << folder.output;
    EXPECT_NE(folder.output.find(kDetached), std::string::npos) << folder.output;

    Outcome tree = Run(R"({"tree": "TreeViewPrdTree"}, {"print": "tree"})");
    ASSERT_EQ(tree.status, 0) << tree.output;
    EXPECT_NE(tree.output.find("Bell"), std::string::npos) << tree.output;
}

// The store's units are compared file by file: a link in the store, out of it or round in a loop,
// is named and not followed.
TEST_F(Scenario, PrintTemplatesDoesNotFollowLinksOfTheStore) {
    ASSERT_EQ(Run(R"({"print": "clipboard"})").status, 0);
    const std::filesystem::path unit = m_folder.PathOf("root/server/template/^krclient/template");
    std::filesystem::create_symlink("../../../../../../../../../../../etc/passwd", unit / "passwd");
    std::filesystem::create_symlink("loop", unit / "loop");
    Outcome run = Run(R"({"print": "templates"})");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("^krclient/template/passwd: a link, not followed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("^krclient/template/loop: a link, not followed"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("passwd crc"), std::string::npos) << run.output;
}

// A raise that cannot be done as written changes neither the unit's version nor its files.
TEST_F(Scenario, RaiseRefusesWhatItCannotDo) {
    ASSERT_EQ(Run(R"({"print": "clipboard"})").status, 0);
    const std::string versionFile = "root/server/template/^krclient/TemplateVersion.xml";
    auto versioned = [](const std::string& version) {
        return "<SERVER_SETTING><liveupdate name=\"template\" version=\"" + version + "\"/></SERVER_SETTING>\n";
    };
    struct Case {
        std::string version, file, message;
    };
    const Case cases[] = {
        {"1.03.abc", "readme.txt", "steps[0].raise: the unit's version \"1.03.abc\" does not end in a number"},
        {"1.03.99999999999999999999999", "readme.txt", "does not end in a number that can be raised"},
        {"1.03.004", "missing/readme.txt", "steps[0].file: no folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        m_folder.Write(versionFile, versioned(c.version));
        Outcome run = Run(R"({"raise": "^krclient", "file": ")" + c.file + R"(", "text": "new"})");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(m_folder.Read(versionFile), versioned(c.version));
        EXPECT_NE(m_folder.Read("root/server/template/^krclient/readme.txt"), "new");
    }
}

// Each data root has its own log: once a second client goes on, the module's lines go to its log.
TEST_F(Scenario, ASecondClientWritesItsOwnLog) {
    Outcome run = Run(R"(
        {"client": "second"},
        {"tree": "TreeViewPrdTree", "select": [["City bike", "Bell"]]},
        {"run": "CClipboardExport::TreeReference"},
        {"tree": "TreeViewPrdTree", "select": [["City bike", "Frame assembly"]]},
        {"run": "CClipboardExport::TreePaste"},
        {"run": "CClipboardExport::TreePaste"})");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string line = "CClipboardExport::TreePaste failed at TreeReferenceTo";
    ASSERT_NE(run.output.find("log: ---- " + line), std::string::npos) << run.output;
    EXPECT_NE(m_folder.Read("root/clients/second/log/krtools.log").find(line), std::string::npos);
    EXPECT_EQ(m_folder.Read("root/log/krtools.log").find(line), std::string::npos);
}

// The pack tool asks through the module's options dialog, which the client registers; the package
// goes to the folder typed there and is opened by another client process on the same data root.
TEST_F(Scenario, APackageWrittenByOneClientIsUnpackedByTheNext) {
    const std::string pack = R"js(
        {"user": "admin"},
        {"tree": "TreeViewPrdTree", "select": [["City bike"]]},
        {"run": "CToolsExport::ProductPackage(IKrPlmBehaviorParameter*)", "user": [
            {"dialog": 4039, "do": ["Cancel"]}]},
        {"run": "CToolsExport::ProductPackage(IKrPlmBehaviorParameter*)", "user": [
            {"dialog": 4039, "do": [{"type": [4026, "{data}\\out"]}, "OK"]}]})js";
    Outcome packed = Run(pack);
    ASSERT_EQ(packed.status, 0) << packed.output;
    EXPECT_NE(packed.output.find("> CToolsExport::ProductPackage(IKrPlmBehaviorParameter*) -> 0x800704c7"),
              std::string::npos)
        << packed.output;
    EXPECT_NE(packed.output.find("   dialog 4039 \"Packaging,Unpacking options\" -> 1"), std::string::npos)
        << packed.output;
    ASSERT_TRUE(m_folder.Exists("root/out/Product-1.krpkg")) << packed.output;

    Outcome unpacked = Run(R"js(
        {"user": "admin"},
        {"tree": "TreeViewFolderTree", "select": [["Projects", "Standards"]]},
        {"run": "CToolsExport::ProductUnpackage", "user": [
            {"dialog": "Open", "do": [{"type": [1152, "{data}\\out\\Product-1.krpkg"]}, "OK"]}]},
        {"tree": "TreeViewFolderTree"},
        {"print": "tree"})js");
    ASSERT_EQ(unpacked.status, 0) << unpacked.output;
    EXPECT_NE(unpacked.output.find("> CToolsExport::ProductUnpackage -> 0x00000000 (S_OK)\n   dialog 1536 \"Open\" -> 1"),
              std::string::npos)
        << unpacked.output;
    EXPECT_NE(unpacked.output.find("      Standards\n        Quality standard\n        City bike\n"), std::string::npos)
        << unpacked.output;
}

}  // namespace
