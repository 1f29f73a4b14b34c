// The client program's scenarios as a user writes them: scripted dialogs and message boxes of a
// behaviour, what the dialogs print, files of the data root, and scripts that cannot be followed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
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
    Outcome Run(const std::string& steps) {
        m_folder.Write("scenario.json", R"({"title": "test", "steps": [)" + steps + "]}");
        const std::string command = std::string("'") + KR_BINARY_DIR + "/bin/krclient' --data '" +
                                    m_folder.PathOf("root") + "' --lang 0x0409 run '" +
                                    m_folder.PathOf("scenario.json") + "' 2>&1";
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

}  // namespace
