// The model file: a broken file loads nothing and says where it is broken; a saved model reads
// back the same.
#include <gtest/gtest.h>

#include <fstream>

#include "host/plm/store/ModelXml.h"
#include "tests/host/plm/store/StoreTesting.h"

namespace kr::store {
namespace {

using testing::Need;

// A small valid model; each case below breaks one line of it.
const std::string kGood =
    "<model>\n"                                                                                        // 1
    "  <classes>\n"                                                                                    // 2
    "    <class name=\"Part\"><property name=\"Name\"/></class>\n"                                     // 3
    "    <class name=\"drawing\"/>\n"                                                                  // 4
    "  </classes>\n"                                                                                   // 5
    "  <links>\n"                                                                                      // 6
    "    <link name=\"PartDrawing\">\n"                                                                // 7
    "      <end side=\"A\" class=\"Part\" role=\"PartWithDrawings\"/>\n"                               // 8
    "      <end side=\"B\" class=\"drawing\" role=\"DrawingInPart\"/>\n"                               // 9
    "    </link>\n"                                                                                    // 10
    "  </links>\n"                                                                                     // 11
    "  <windows><tree name=\"T\">\n"                                                                   // 12
    "    <node name=\"P\" class=\"Part\" label=\"Name\">\n"                                            // 13
    "      <node name=\"D\" class=\"drawing\" link=\"PartDrawing\" role=\"DrawingInPart\"/>\n"         // 14
    "    </node>\n"                                                                                    // 15
    "  </tree></windows>\n"                                                                            // 16
    "  <users><user name=\"u\"><refuse class=\"Part\" behavior=\"B\" method=\"M\"/></user></users>\n"  // 17
    "  <glossary><term number=\"17\" lang=\"0x0409\">Reference</term></glossary>\n"                    // 18
    "  <parameters><option name=\"sort\" value=\"yes\"/></parameters>\n"                               // 19
    "</model>\n";                                                                                      // 20

// Swaps only the first occurrence of from, so a pattern must be long enough to hit the intended
// line of the model. A pattern that is not found fails the running test and returns the text
// unchanged; otherwise a case could go on with the intact model and blame the parser.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The other cases alter this same text, so their errors can be put down to the altered line only
// while the unaltered text loads. The three checks reach the classes, the window tree and the
// refuse rule of user u.
TEST(ModelFileTest, TheGoodModelLoads) {
    const Model m = Need(ParseModelXml(kGood, "good.xml"));
    EXPECT_TRUE(m.FindClass(L"Part"));
    EXPECT_EQ(m.AcceptChild(*m.FindWindow(L"T")->FindChild(L"P"), L"drawing")->name, L"D");
    EXPECT_FALSE(m.IsGranted(L"u", L"Part", L"B", L"M"));
}

// Each case alters the good model in one respect and checks the error code, the place the message
// starts with and a fragment of its wording. Replacements that add or drop a line shift the
// numbers of the lines after them, so keep the line breaks when editing a pattern.
TEST(ModelFileTest, ABrokenFileLoadsNothingAndSaysWhere) {
    struct Case {
        const char* what;
        std::string xml;
        const char* where;  // file and line the message starts with
        // A fragment that may stand anywhere in the message, so the rest of the wording can change
        // freely.
        const char* says;
    };
    const Case cases[] = {
        {"not well-formed",
         Replace(kGood, "</class>\n    <class name=\"drawing\"/>", "\n    <class name=\"drawing\"/>"),
         "bad.xml:5:", "mismatch"},
        {"unclosed file", kGood.substr(0, kGood.find("  <links>")), "bad.xml:", "end"},
        {"wrong root", Replace(Replace(kGood, "<model>", "<modell>"), "</model>", "</modell>"),
         "bad.xml:1:", "root element"},
        {"unknown element", Replace(kGood, "<class name=\"drawing\"/>", "<klass name=\"drawing\"/>"),
         "bad.xml:4:", "<klass> is not allowed in <classes>"},
        {"unknown attribute",
         Replace(kGood, "<class name=\"drawing\"/>", "<class name=\"drawing\" colour=\"red\"/>"),
         "bad.xml:4:", "no attribute 'colour'"},
        {"missing name", Replace(kGood, "<class name=\"drawing\"/>", "<class display=\"Drawing\"/>"),
         "bad.xml:4:", "needs the attribute 'name'"},
        {"unknown type",
         Replace(kGood, "<property name=\"Name\"/>", "<property name=\"Name\" type=\"money\"/>"),
         "bad.xml:3:", "unknown value type 'money'"},
        {"unknown parent class",
         Replace(kGood, "<class name=\"drawing\"/>", "<class name=\"drawing\" parent=\"Doc\"/>"),
         "bad.xml:4:", "unknown class 'Doc'"},
        {"end of unknown class",
         Replace(kGood, "class=\"drawing\" role=\"DrawingInPart\"/>\n    </link>",
                 "class=\"Drawing2\" role=\"DrawingInPart\"/>\n    </link>"),
         "bad.xml:7:", "unknown class 'Drawing2'"},
        {"missing end",
         Replace(kGood, "      <end side=\"B\" class=\"drawing\" role=\"DrawingInPart\"/>\n", ""),
         "bad.xml:7:", "needs ends A and B"},
        {"node by unknown link class",
         Replace(kGood, "link=\"PartDrawing\" role", "link=\"PartDrawings\" role"),
         "bad.xml:14:", "unknown link class 'PartDrawings'"},
        {"label of no property", Replace(kGood, "label=\"Name\"", "label=\"Title\""),
         "bad.xml:13:", "no property 'Title'"},
        {"rule with class and domain",
         Replace(kGood, "<refuse class=\"Part\"", "<refuse domain=\"X\" class=\"Part\""),
         "bad.xml:17:", "either a class or a domain"},
        {"number that is none", Replace(kGood, "number=\"17\"", "number=\"seventeen\""),
         "bad.xml:18:", "must be a number"},
        {"text where none belongs", Replace(kGood, "<option name=\"sort\" value=\"yes\"/>", "sort=yes"),
         "bad.xml:19:", "holds no text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto model = ParseModelXml(c.xml, "bad.xml");
        // Stops the whole test, not just this case, because the checks below need the status of a
        // failed parse.
        ASSERT_FALSE(model);
        EXPECT_EQ(model.code(), Code::Malformed);
        const std::string& message = model.status().message();
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

// Steps and tree nodes nest at most 100 levels; a deeper file (here up to 1 MB of nesting) is refused
// at the first level too deep, rather than taking the reader's stack.
std::string DeepSteps(int levels) {
    std::string steps;
    // Each opening tag takes a line of its own, which lets the line in the message tell the level
    // at which reading stopped.
    for (int i = 0; i < levels; ++i) steps += "<step link=\"PartDrawing\">\n";
    for (int i = 0; i < levels; ++i) steps += "</step>";
    return Replace(kGood, "  <windows>",
                   "<compositeTrees><compositeTree name=\"C\" type=\"1\" root=\"Part\">\n" + steps +
                       "</compositeTree></compositeTrees><windows>");
}

std::string DeepNodes(int levels) {
    std::string nodes;
    for (int i = 0; i < levels; ++i) nodes += "<node name=\"D\" class=\"drawing\">\n";
    for (int i = 0; i < levels; ++i) nodes += "</node>";
    return Replace(kGood,
                   "      <node name=\"D\" class=\"drawing\" link=\"PartDrawing\" role=\"DrawingInPart\"/>\n",
                   nodes);
}

TEST(ModelFileTest, NestingDeeperThanItsLimitIsRefused) {
    struct Case {
        const char* what;
        std::string xml;
        bool refused;
    };
    // The pairs on both sides of the limit differ between steps and nodes (100 and 101 against 99
    // and 100) because nodes start one level down, inside P.
    const Case cases[] = {
        {"steps at the limit", DeepSteps(100), false}, {"steps past it", DeepSteps(101), true},
        {"30,000 steps", DeepSteps(30000), true},      {"nodes at the limit", DeepNodes(99), false},
        {"nodes past it", DeepNodes(100), true},       {"30,000 nodes", DeepNodes(30000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto model = ParseModelXml(c.xml, "deep.xml");
        const std::string message = model ? "" : model.status().message();
        // Only the nesting message is looked for: a file within the limit passes as long as it is
        // not refused for its depth.
        EXPECT_EQ(message.find("nests deeper than 100 levels") != std::string::npos, c.refused) << message;
        if (c.refused) {
            EXPECT_EQ(message.rfind("deep.xml:113:", 0), 0u) << message;
        }
    }
}

TEST(ModelFileTest, FilesAreNamedInMessages) {
    testing::TempFolder folder;
    const std::string path = folder.File("model.xml");
    {
        // The inner block destroys the stream, which flushes and closes the file before it is
        // loaded.
        std::ofstream out(path);
        out << Replace(kGood, "<class name=\"drawing\"/>", "<class name=\"drawing\" parent=\"Doc\"/>");
    }
    const auto bad = LoadModelFile(path);
    // The message starts with the path exactly as it was passed in, followed by the line.
    EXPECT_EQ(bad.status().message().rfind(path + ":4:", 0), 0u) << bad.status().message();
    const auto missing = LoadModelFile(folder.File("missing.xml"));
    // A file that cannot be opened is an Io error, unlike one that is read and found wrong, which
    // is Malformed.
    EXPECT_EQ(missing.code(), Code::Io);
    EXPECT_NE(missing.status().message().find("missing.xml"), std::string::npos);
}

TEST(ModelFileTest, ASavedModelReadsBackTheSame) {
    testing::TempFolder folder;
    const std::string path = folder.File("saved.xml");
    const Model& sample = testing::SampleModel();
    KR_ASSERT_OK(SaveModelFile(sample, path));
    const Model again = Need(LoadModelFile(path));
    // The models are compared through their XML, which cannot show a field the writer leaves out.
    // The two checks after it ask the reloaded model directly, for a non-ASCII term and for a
    // placeholder flag.
    EXPECT_EQ(ModelToXml(again), ModelToXml(sample));
    EXPECT_EQ(again.Term(17, 0x0804), L"借用");
    EXPECT_TRUE(again.FindWindow(L"TreeViewPrdTree")->FindChild(L"PrdDocuments")->placeholder);

    // A save that cannot write keeps the old file.
    const std::string blocked = folder.File("blocked.xml");
    // A directory under the name blocked.xml.tmp keeps a file from being written there. The
    // failure expected below depends on the save using that temporary name, so a change of the
    // suffix must be made here too.
    std::filesystem::create_directory(blocked + ".tmp");
    { std::ofstream(blocked) << "old"; }
    EXPECT_EQ(SaveModelFile(sample, blocked).code(), Code::Io);
    std::ifstream in(blocked);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "old");
}

}  // namespace
}  // namespace kr::store
