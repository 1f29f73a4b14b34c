// The report through the real client: the sample product reported into XML through the scripted
// wizard, opened when written, and its rendered HTML printed; the same into the sample workbook,
// read back; paths that leave the data root refused.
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

Outcome RunClient(const KrTestFolder& folder, const std::string& scenario) {
    const std::string command = std::string("'") + KR_BINARY_DIR + "/bin/krclient' --data '" + folder.PathOf("root") +
                                "' --sample '" + KR_SOURCE_DIR + "/sample' --lang 0x0409 run '" + scenario + "' 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(BomScenario, TheSampleReportIsWrittenOpenedAndRendered) {
    KrTestFolder folder;
    Outcome run = RunClient(folder, std::string(KR_SOURCE_DIR) + "/sample/scenarios/06-bomreport.json");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string expected = "> CBomExport::Report -> 0x00000000 (S_OK)\n"
                                 "   dialog 0 \"Report Type Option\" -> 12325\n"
                                 "   progress \"Output Bom,Please Wait...\": 10 of 10 steps\n"
                                 "   shell open: output/bom.xml\n"
                                 "   rendered output/bom.xml:\n";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    // The first row is the product itself, numbered 1; the stylesheet was found beside the file.
    const std::string html = run.output.substr(run.output.find("rendered output/bom.xml:"));
    EXPECT_NE(html.find("<td>1</td>\n     <td>BK-100</td>\n     <td>City bike</td>"), std::string::npos) << html;
    EXPECT_EQ(html.find("xsltproc failed"), std::string::npos) << html;
    EXPECT_TRUE(folder.Exists("root/output/BomList.xsl"));
}

TEST(BomScenario, TheSampleWorkbookReportIsWrittenAndReadBack) {
    KrTestFolder folder;
    Outcome run = RunClient(folder, std::string(KR_SOURCE_DIR) + "/sample/scenarios/07-bomxls.json");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("> CBomExport::Report -> 0x00000000 (S_OK)\n"), std::string::npos)
        << run.output;
    // The template's cells and the page cells, the header, then the product as row 1 and its parts.
    const std::string expected =
        "   workbook output/bom.xlsx:\n"
        "     [BOM]\n"
        "     Product | City bike |  | Bill of materials |  |  | Page:1\n"
        "     Identity No. | BK-100 |  |  |  |  | Total Pages:1\n"
        "     No. | Identity No. | Name | Quantity | Total\n"
        "     1 | BK-100 | City bike\n"
        "     2 | FA-200 | Frame assembly | 1 | 1\n";
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("could not be read"), std::string::npos) << run.output;
}

TEST(BomScenario, RenderingRefusesPathsOutsideTheDataRoot) {
    KrTestFolder folder;
    folder.Write("outside.xml", "<a/>");
    for (const char* path : {"../outside.xml", "/etc/passwd", "config/../../outside.xml"}) {
        folder.Write("scenario.json", std::string(R"({"title": "t", "steps": [{"print": "xslt", "file": ")") + path +
                                          R"("}]})");
        Outcome run = RunClient(folder, folder.PathOf("scenario.json"));
        EXPECT_NE(run.status, 0) << path << "\n" << run.output;
        EXPECT_NE(run.output.find("below the data root"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("rendered"), std::string::npos) << run.output;
    }
}

}  // namespace

namespace {

// The classification report through the client: two conditions saved as a set, the page cleared,
// the set loaded again, and only the parts that match (steel, or lighter than 0.1 kg) listed.
TEST(BomScenario, TheClassificationReportListsOnlyWhatTheLoadedConditionsMatch) {
    KrTestFolder folder;
    Outcome run = RunClient(folder, std::string(KR_SOURCE_DIR) + "/sample/scenarios/08-bomcond.json");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("> CBomExport::Report -> 0x00000000 (S_OK)\n"
                              "   dialog 0 \"class Report Definition\" -> 12325\n"
                              "   control 623: \" Part.Material Equal Steel  Or \r\n"
                              " Part.Weight (kg) Less than 0.1  And \r\n\"\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(folder.Exists("root/config/bufdata/steel or light.cbom"));
    const size_t at = run.output.find("rendered output/classified.xml:");
    ASSERT_NE(at, std::string::npos) << run.output;
    // The third cell of each row is the name.
    std::vector<std::string> names;
    for (size_t row = run.output.find("<tr>", at); row != std::string::npos; row = run.output.find("<tr>", row + 1)) {
        size_t cell = row;
        for (int i = 0; i < 3 && cell != std::string::npos; ++i) cell = run.output.find("<td>", cell + 1);
        if (cell == std::string::npos) break;
        names.push_back(run.output.substr(cell + 4, run.output.find("</td>", cell) - cell - 4));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Fork", "Spoke", "Bell"})) << run.output.substr(at);
}

}  // namespace
