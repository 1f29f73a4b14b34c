// Procedures: a body names the script, the executor runs it with named parameters.
#include <gtest/gtest.h>

#include <KrOtl.h>
#include <KrPlm.h>
#include <atlbase.h>

#include <string>

#include "host/plm/session/Platform.h"
#include "host/plm/services/ProcedureBody.h"
#include "host/testing/Script.h"
#include "host/win/kernel/Utf.h"
#include "support/TestFolder.h"
#include "tests/host/script/TestPart.h"

namespace {

// Runs procedures from script files and from text against a temporary configuration folder. SetUp
// points the platform's folders there and creates the executor; a test then adds parameters,
// executes a body and reads the result. Parameters stay with the executor from one run to the
// next, while the result belongs to the latest run. The folder settings and the last script error
// lie outside the fixture, so they are restored or cleared around the tests.
class ProcedureTest : public testing::Test {
protected:
    void SetUp() override {
        // Saved before the change, so that TearDown can put back the complete set and not just the
        // one folder replaced here.
        m_saved = KrCurrentPlatform().Folders();
        KrSystemFolders folders = m_saved;
        folders.appConfig = config.Windows();
        KrCurrentPlatform().SetFolders(folders);
        // Drops an error left by an earlier test, which could otherwise be taken for one of this
        // test.
        KrClearLastScriptError();
        ASSERT_EQ(executor.CoCreateInstance(CLSID_KrProcedureExecutor), S_OK);
    }
    void TearDown() override { KrCurrentPlatform().SetFolders(m_saved); }

    // Builds a procedure body from its type, its name and the function to call. The name is a file
    // path for the file type and the script text itself for the text type. The checks are EXPECT
    // because a googletest ASSERT cannot be used in a function that returns a value.
    static CComPtr<IKrProcedureBody> Body(LONG type, const wchar_t* name, const wchar_t* procedure) {
        CComPtr<IKrProcedureBody> body;
        EXPECT_EQ(body.CoCreateInstance(CLSID_KrProcedureBody), S_OK);
        if (!body) return body;
        EXPECT_EQ(body->put_body_type(type), S_OK);
        EXPECT_EQ(body->put_body_name(CComBSTR(name)), S_OK);
        EXPECT_EQ(body->put_procedure_type(7), S_OK);
        EXPECT_EQ(body->put_procedure_name(CComBSTR(procedure)), S_OK);
        return body;
    }
    // Wraps the object in a named property, which is the form the executor takes. Scripts see the
    // value as a global of that name, and a called function also gets it as an argument.
    void AddParameter(const wchar_t* name, IDispatch* value) {
        CComPtr<IKrProperty> property;
        ASSERT_EQ(property.CoCreateInstance(CLSID_KrProperty), S_OK);
        CComVariant v(value);
        ASSERT_EQ(property->put_property_name(CComBSTR(name)), S_OK);
        ASSERT_EQ(property->put_property_value(&v), S_OK);
        ASSERT_EQ(executor->add_parameter(property), S_OK);
    }
    // Reads the latest result; an empty variant means that nothing ran or that the last run
    // failed.
    CComVariant Result() {
        CComVariant result;
        EXPECT_EQ(executor->get_result(&result), S_OK);
        return result;
    }

    KrTestFolder config;
    CComPtr<IKrProcedureExecutor> executor;
    // Both parts start with the name "bolt" and quantity 4, on which the expected sums rest.
    CComPtr<KrTestPart> node = KrNewTestPart(), next = KrNewTestPart();

private:
    KrSystemFolders m_saved;
};

TEST_F(ProcedureTest, AProcedureRunsWithItsParametersAndGivesItsResult) {
    // The body name is relative to the configuration's script folder, found whatever its case.
    config.Write("script/report/onprdpartbom.txt",
                 "function Filter(node, next) {\n"
                 "  if (node !== NODE || next !== NEXTNODE) return 'parameters differ';\n"
                 "  return node.Quantity + next.Quantity;\n"
                 "}\n");
    next->quantity = 9;
    // The order counts: NODE is added first and so becomes the first argument of Filter. The
    // script compares its arguments with the globals by identity and returns a text if they
    // differ.
    AddParameter(L"NODE", node);
    AddParameter(L"NEXTNODE", next);
    EXPECT_EQ(Result().vt, VT_EMPTY);  // nothing ran yet

    ASSERT_EQ(executor->execute(Body(KR_PROCEDURE_BODY_FILE, L"Report\\OnPrdPartBom.Txt", L"Filter")), S_OK)
        << KrToUtf8(KrLastScriptError().text);
    CComVariant result = Result();
    EXPECT_EQ(result.vt, VT_I4);
    // 4 from node, which keeps its default, plus the 9 set on next.
    EXPECT_EQ(result.lVal, 13);
}

TEST_F(ProcedureTest, WithoutAProcedureNameTheScriptItselfIsTheProcedure) {
    AddParameter(L"NODE", node);
    ASSERT_EQ(
        executor->execute(Body(KR_PROCEDURE_BODY_TEXT, L"var twice = NODE.Quantity * 2;\ntwice + 1;", L"")),
        S_OK)
        << KrToUtf8(KrLastScriptError().text);
    // The value of the last statement is the result: twice is 4 * 2 = 8, and twice + 1 gives 9.
    EXPECT_EQ(Result().lVal, 9);

    // NODE was added once, before the first run, and is still there for this one. The function
    // declared ahead of the comparison is not called, so the result is the comparison's.
    config.Write("Script/Sort.js", "function Compare(a) { return -1; }\nNODE.Name == 'bolt';\n");
    ASSERT_EQ(executor->execute(Body(KR_PROCEDURE_BODY_FILE, L"Sort.js", L"")), S_OK);
    CComVariant result = Result();
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    // The same file with a procedure name now yields what Compare returns instead of the value of
    // the last statement.
    ASSERT_EQ(executor->execute(Body(KR_PROCEDURE_BODY_FILE, L"Sort.js", L"Compare")), S_OK);
    EXPECT_EQ(Result().lVal, -1);
}

TEST_F(ProcedureTest, AFailingProcedureReportsWhyAndLeavesNoResult) {
    config.Write("Script/Report/Bad.txt", "function Filter(node) {\n  return node.Missing();\n}\n");
    config.Write("Script/Good.txt", "function Filter() { return 1; }\n");
    // Written beside the script folder, not in it. It exists and would run, so the refusals below
    // are about its place.
    config.Write("Secret.txt", "function Filter() { return 'outside'; }\n");
    AddParameter(L"NODE", node);
    struct Case {
        LONG type;
        const wchar_t* name;
        const wchar_t* procedure;
        HRESULT hr;
        std::wstring error;  // the recorded text
    };
    // The cases cover failures at different stages: a throwing function, a missing file, a missing
    // function, paths that leave the script folder, text that does not parse, and an unknown type.
    // A text body has no file name, so its error is reported under "procedure".
    const Case cases[] = {
        {KR_PROCEDURE_BODY_FILE, L"Report\\Bad.txt", L"Filter", DISP_E_EXCEPTION,
         L"Bad.txt:2: TypeError: undefined not callable (property 'Missing' of [object Object])"},
        {KR_PROCEDURE_BODY_FILE, L"Report\\Gone.txt", L"Filter", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
         L"Gone.txt: the script file does not exist"},
        {KR_PROCEDURE_BODY_FILE, L"Good.txt", L"Sort", DISP_E_UNKNOWNNAME,
         L"Good.txt: the script has no function 'Sort'"},
        {KR_PROCEDURE_BODY_FILE, L"..\\Secret.txt", L"Filter", E_INVALIDARG,
         L"Secret.txt: a procedure's script must lie in the script folder"},
        {KR_PROCEDURE_BODY_FILE, L"Report\\. .\\..\\..\\Secret.txt", L"Filter", E_INVALIDARG,
         L"Secret.txt: a procedure's script must lie in the script folder"},
        {KR_PROCEDURE_BODY_TEXT, L"return 1;", L"", OLESCRIPT_E_SYNTAX, L"procedure:1: SyntaxError: "},
        {5, L"Good.txt", L"Filter", E_INVALIDARG, L"Good.txt: unknown procedure body type 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KrToUtf8(c.name));
        // A good run first leaves 1 as the result, so the empty result afterwards proves that the
        // failing run removed it.
        ASSERT_EQ(executor->execute(Body(KR_PROCEDURE_BODY_FILE, L"Good.txt", L"Filter")), S_OK);
        ASSERT_EQ(Result().lVal, 1);
        EXPECT_EQ(executor->execute(Body(c.type, c.name, c.procedure)), c.hr);
        EXPECT_EQ(Result().vt, VT_EMPTY);
        // Compares just the beginning, because the script engine words the rest of a syntax error.
        EXPECT_EQ(KrLastScriptError().text.substr(0, c.error.size()), c.error);
    }
    // Null arguments come back as error codes and must not crash the executor.
    EXPECT_EQ(executor->execute(nullptr), E_POINTER);
    EXPECT_EQ(executor->add_parameter(nullptr), E_POINTER);
    EXPECT_EQ(executor->get_result(nullptr), E_POINTER);
}

}  // namespace
