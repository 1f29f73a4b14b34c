// The script host as the report code uses it: load a file's function, call it with DISPPARAMS, clear.
#include <gtest/gtest.h>

#include <ScriptHost.h>
#include <atlbase.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/headless/LogCapture.h"
#include "host/testing/Script.h"
#include "host/win/kernel/Utf.h"
#include "support/TestFolder.h"
#include "tests/host/script/TestPart.h"

namespace {

// Drives ScriptEngineHelper with small script files written to a temporary folder. A script is
// loaded with InitFunc, called through Invoke with a DISPPARAMS block, and judged by the returned
// variant, the HRESULT and the recorded last error. The helper keeps one script at a time, from a
// successful load to the next load or Clear, and calls share that script's globals. Further tests
// narrow the step, time and memory budgets with scope objects, which must be set up before the
// script runs.
std::wstring Text(const VARIANT& v) {
    return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"?";
}

// Gives the tests a folder and a helper of their own. The last script error is kept outside the
// fixture, so SetUp clears it.
class ScriptHostTest : public testing::Test {
protected:
    void SetUp() override { KrClearLastScriptError(); }

    // The script as a file of the folder; its path as the module passes it.
    CString Script(const std::string& name, const std::string& text) {
        folder.Write(name, text);
        return CString(KrFromUtf8(folder.PathOf(name)).c_str());
    }
    // Writes the text to Test.txt, so expected errors begin with that name, and a second Load in a
    // test replaces the first script. If loading fails, the recorded script error is printed with
    // the failed check.
    CString Load(const std::string& text, const wchar_t* function = L"") {
        CString file = Script("Test.txt", text);
        EXPECT_EQ(script.InitFunc(file, function), S_OK) << KrToUtf8(KrLastScriptError().text);
        return file;
    }
    // Calls with args in natural order: rgvarg gets them last first, as the module builds it.
    HRESULT Call(const wchar_t* function, std::vector<CComVariant> args, CComVariant& result) {
        // Plain copies of the variants in reverse; args still owns their strings and objects, so
        // it has to live until Invoke returns.
        std::vector<VARIANT> rgvarg(args.rbegin(), args.rend());
        DISPPARAMS params{rgvarg.data(), nullptr, static_cast<UINT>(rgvarg.size()), 0};
        // Frees what an earlier call left, so a failing call cannot be credited with an old
        // result.
        result.Clear();
        return script.Invoke(function, &params, &result);
    }
    std::wstring LastError() const { return KrLastScriptError().text; }

    KrTestFolder folder;
    ScriptEngineHelper script;
};

TEST_F(ScriptHostTest, ValuesCrossIntoTheScriptAndBack) {
    Load(
        "function Echo(v) { return v; }\n"
        "function Kind(v) { return v === null ? 'null' : typeof v; }\n");
    // The date is noon of 29 February 2024: whole days in front of the point, half a day after it.
    // The byte has a type that scripts do not know, so it cannot come back as it went in.
    CComVariant empty, null, date(45351.5, VT_DATE), byte(BYTE{200});
    null.vt = VT_NULL;
    // A value, what typeof calls it in the script (with null told apart), and its variant type
    // after the round trip.
    struct Case {
        CComVariant in;
        const wchar_t* kind;
        VARTYPE back;
    };
    const std::vector<Case> cases = {
        {CComVariant(5), L"number", VT_I4},
        {CComVariant(2.5), L"number", VT_R8},
        {CComVariant(L"héllo"), L"string", VT_BSTR},
        {CComVariant(true), L"boolean", VT_BOOL},
        {empty, L"undefined", VT_EMPTY},
        {null, L"null", VT_NULL},
        {byte, L"number", VT_I4},
        {date, L"object", VT_DATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(KrToUtf8(c.kind));
        CComVariant result;
        ASSERT_EQ(Call(L"Kind", {c.in}, result), S_OK);
        EXPECT_EQ(Text(result), c.kind);
        ASSERT_EQ(Call(L"Echo", {c.in}, result), S_OK);
        EXPECT_EQ(result.vt, c.back);
        // Empty and null carry no value to compare; their type, checked above, says it all.
        if (c.back != VT_EMPTY && c.back != VT_NULL) {
            CComVariant expected;
            // The input is first brought to the type that came back. The byte 200 becomes a VT_I4
            // 200, so the comparison is about the value and not about the changed type.
            ASSERT_EQ(VariantChangeType(&expected, &c.in, 0, c.back), S_OK);
            EXPECT_EQ(VarCmp(&result, &expected, 0, 0), VARCMP_EQ);
        }
    }
    // A number that is no 32-bit integer comes back as a double.
    Load("function Big() { return 2147483648; } function Third() { return 1 / 3; }");
    CComVariant result;
    ASSERT_EQ(Call(L"Big", {}, result), S_OK);
    EXPECT_EQ(result.vt, VT_R8);
    // One more than 2147483647, the largest VT_I4, so it needs the double.
    EXPECT_EQ(result.dblVal, 2147483648.0);
}

TEST_F(ScriptHostTest, DatesAreCalendarDatesOfLocalTime) {
    Load(
        "function Show(d) { return d.getFullYear() + '-' + (d.getMonth() + 1) + '-' + d.getDate() + ' ' +\n"
        "  d.getHours() + ':' + d.getMinutes() + ':' + d.getSeconds(); }\n"
        "function Make() { return new Date(1999, 11, 31, 23, 59, 58); }\n");
    // The third field of a SYSTEMTIME is the day of the week, so the 4 stands for Thursday and the
    // 29 after it is the day of the month.
    SYSTEMTIME leap{2024, 2, 4, 29, 13, 45, 30, 0};
    DATE date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&leap, &date));
    CComVariant result;
    ASSERT_EQ(Call(L"Show", {CComVariant(date, VT_DATE)}, result), S_OK);
    // The script gets the same clock time that went in. A shift by the time zone would change the
    // hour, and possibly the day.
    EXPECT_EQ(Text(result), L"2024-2-29 13:45:30");

    // Script months count from 0, so the script's 11 is December and has to arrive as wMonth 12.
    ASSERT_EQ(Call(L"Make", {}, result), S_OK);
    ASSERT_EQ(result.vt, VT_DATE);
    SYSTEMTIME made{};
    ASSERT_TRUE(VariantTimeToSystemTime(result.date, &made));
    EXPECT_EQ(made.wYear, 1999);
    EXPECT_EQ(made.wMonth, 12);
    EXPECT_EQ(made.wDay, 31);
    // The time is compared as seconds of the day, 82800 + 3540 + 58 = 86398, so a single check
    // covers all three parts.
    EXPECT_EQ(made.wHour * 3600 + made.wMinute * 60 + made.wSecond, 23 * 3600 + 59 * 60 + 58);
}

TEST_F(ScriptHostTest, TextBeyondTheBasicPlaneCountsAsTwoUnits) {
    Load(
        "function Length(s) { return s.length; } function Echo(s) { return s; }\n"
        "function Smile() { return '\\ud83d\\ude00'; }\n");
    // Here wchar_t is wide enough to hold 0x1F600 in one element, so the text has three characters
    // before its terminator.
    const wchar_t text[] = {L'a', static_cast<wchar_t>(0x1F600), L'b', 0};
    CComVariant result;
    ASSERT_EQ(Call(L"Length", {CComVariant(text)}, result), S_OK);
    // Scripts count UTF-16 units: one each for a and b, two for the character between them.
    EXPECT_EQ(result.lVal, 4);
    ASSERT_EQ(Call(L"Echo", {CComVariant(text)}, result), S_OK);
    EXPECT_EQ(Text(result), text);
    ASSERT_EQ(Call(L"Smile", {}, result), S_OK);
    // The script writes the character as two surrogates, and they must come out joined into one
    // wchar_t.
    EXPECT_EQ(Text(result), std::wstring(1, static_cast<wchar_t>(0x1F600)));
}

TEST_F(ScriptHostTest, TheArgumentArrayIsPassedLastArgumentFirst) {
    Load("function Args(a, b, c) { return a + '|' + b + '|' + c; }");
    // Element 0 of the module's array is the function's last argument.
    CComVariant elements[] = {CComVariant(L"x"), CComVariant(L"y"), CComVariant(L"z")};
    // The block is built by hand, without Call, because Call would reverse the elements and hide
    // the order under test.
    DISPPARAMS params{elements, nullptr, 3, 0};
    CComVariant result;
    ASSERT_EQ(script.Invoke(L"Args", &params, &result), S_OK);
    EXPECT_EQ(Text(result), L"z|y|x");

    // A named argument has no counterpart in a script function, so the call is refused and not
    // quietly reordered.
    DISPID named = 1;
    DISPPARAMS withNames{elements, &named, 3, 1};
    EXPECT_EQ(script.Invoke(L"Args", &withNames, &result), DISP_E_NONAMEDARGS);
    // A null DISPPARAMS means a call without arguments; the script sees its parameters as
    // undefined.
    EXPECT_EQ(script.Invoke(L"Args", nullptr, &result), S_OK);
    EXPECT_EQ(Text(result), L"undefined|undefined|undefined");
}

TEST_F(ScriptHostTest, ScriptsUseObjectsThroughTheirIDispatch) {
    Load(
        "function Use(part) {\n"
        "  var before = part.name + ':' + part.QUANTITY;\n"
        "  part.Name = 'nut';\n"
        "  return [before, part.Describe('part'), part.Subtract(10, 4), 'Name' in part, part.weight === "
        "undefined,\n"
        "          String(part.describe === undefined)].join('|');\n"
        "}\n"
        "function Same(p) { return p; }\n"
        "function Locked(p) { try { p.Refuse(); } catch (e) { return e.message + '#' + e.number; } }\n"
        "function Write(p) {\n  p.Weight = 3;\n}\n"
        "function WrongType(p) {\n  return p.Subtract('x', 1);\n}\n");
    auto part = KrNewTestPart();
    CComVariant result;
    ASSERT_EQ(Call(L"Use", {CComVariant(static_cast<IDispatch*>(part))}, result), S_OK)
        << KrToUtf8(LastError());
    // The parts in order: name and quantity before the change, Describe after it, 10 - 4, and Name
    // is found. Reading the unknown weight gives undefined without an error, while describe is a
    // known member and so the last comparison is false.
    EXPECT_EQ(Text(result), L"bolt:4|part nut x4|6|true|true|false");
    EXPECT_EQ(part->name, L"nut");

    ASSERT_EQ(Call(L"Same", {CComVariant(static_cast<IDispatch*>(part))}, result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    // Compares pointers: the caller gets its own object back and not a wrapper around it.
    EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(part));

    // The script can catch a failing member. It finds the code as text in the message and again in
    // e.number, as the signed value -2147024891, which is why the expectation casts to int32_t.
    ASSERT_EQ(Call(L"Locked", {CComVariant(static_cast<IDispatch*>(part))}, result), S_OK);
    EXPECT_EQ(Text(result), L"Refuse: the part is locked (0x80070005)#" +
                                std::to_wstring(static_cast<int32_t>(E_ACCESSDENIED)));

    // Writing an unknown property throws, unlike reading one, so a misspelt assignment does not
    // vanish silently.
    EXPECT_EQ(Call(L"Write", {CComVariant(static_cast<IDispatch*>(part))}, result), DISP_E_EXCEPTION);
    EXPECT_EQ(LastError(), L"Test.txt:10: TypeError: the object has no property 'Weight'");
    EXPECT_EQ(Call(L"WrongType", {CComVariant(static_cast<IDispatch*>(part))}, result), DISP_E_EXCEPTION);
    EXPECT_EQ(LastError(), L"Test.txt:13: Error: Subtract: argument 1 has the wrong type (0x80020005)");
}

TEST_F(ScriptHostTest, ScriptErrorsNameTheFileAndTheLine) {
    // A script, the code InitFunc returns for it and the beginning of the error it records.
    struct Case {
        const char* text;
        HRESULT initFunc;    // when S_OK, the call fails with DISP_E_EXCEPTION
        std::wstring start;  // of the recorded text
    };
    // The first two cases fail during the load: one does not parse, the other fails in top-level
    // code, which InitFunc runs. The rest load well and fail when SpaceRow is called. The last one
    // throws a plain string, which carries no position, so its error names the file without a
    // line.
    const Case cases[] = {
        {"function SpaceRow() {\n  var a = 1;\n  var b = ;\n}\n", OLESCRIPT_E_SYNTAX,
         L"SpaceRow.txt:3: SyntaxError: "},
        {"var a = 1;\nnoSuchFunction();\nfunction SpaceRow() {}\n", DISP_E_EXCEPTION,
         L"SpaceRow.txt:2: ReferenceError: "},
        {"function SpaceRow() {\n\n  return x + 1;\n}\n", S_OK, L"SpaceRow.txt:3: ReferenceError: "},
        {"function SpaceRow() {\n  null.x = 1;\n}\n", S_OK, L"SpaceRow.txt:2: TypeError: "},
        {"function SpaceRow() {\n  throw new Error('no rows');\n}\n", S_OK,
         L"SpaceRow.txt:2: Error: no rows"},
        {"function SpaceRow() { throw 'bad row'; }\n", S_OK, L"SpaceRow.txt: uncaught exception: bad row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Error and log are emptied in each round; otherwise the checks below could be met by what
        // an earlier case left.
        KrClearLastScriptError();
        KrClearLogLines();
        ScriptEngineHelper helper;
        CString file = Script("SpaceRow.txt", c.text);
        ASSERT_EQ(helper.InitFunc(file, L"SpaceRow"), c.initFunc);
        CComVariant result;
        // After a failed load there is no function to call, and Invoke could replace the error
        // under test.
        if (SUCCEEDED(c.initFunc)) {
            EXPECT_EQ(helper.Invoke(L"SpaceRow", nullptr, &result), DISP_E_EXCEPTION);
        }
        const KrScriptError& error = KrLastScriptError();
        // The position and the kind of error are fixed here, while the engine's wording after them
        // is left open except where the table spells it out.
        EXPECT_EQ(error.text.substr(0, c.start.size()), c.start) << KrToUtf8(error.text);
        EXPECT_EQ(error.file, L"SpaceRow.txt");
        EXPECT_EQ(result.vt, VT_EMPTY);
        bool logged = false;
        // Looks through all log lines for the recorded text, so other lines and prefixes around it
        // do not matter.
        for (const KrLogLine& line : KrLogLines()) logged |= line.text.find(error.text) != std::wstring::npos;
        EXPECT_TRUE(logged);
    }
}

TEST_F(ScriptHostTest, MissingFilesAndFunctionsFailClearly) {
    CComVariant result;
    // E_UNEXPECTED means that no script is loaded; a loaded script without the function gives
    // DISP_E_UNKNOWNNAME, as seen further down.
    EXPECT_EQ(script.Invoke(L"SpaceRow", nullptr, &result), E_UNEXPECTED);  // nothing loaded yet

    folder.Write("Here.txt", "function SpaceRow() { return 1; }");
    const std::wstring base = KrFromUtf8(folder.Native());
    // A missing file and a missing folder keep their separate Win32 codes, so a caller can tell
    // them apart.
    EXPECT_EQ(script.InitFunc((base + L"\\Gone.txt").c_str(), L"SpaceRow"),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(script.InitFunc((base + L"\\NoFolder\\Here.txt").c_str(), L"SpaceRow"),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // The recorded file is the last part of the path, without the folders.
    EXPECT_EQ(KrLastScriptError().file, L"Here.txt");
    // The file itself is fine, but the function asked for must exist at load time, not just when
    // it is called.
    EXPECT_EQ(script.InitFunc((base + L"\\Here.txt").c_str(), L"RowSpace"), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(LastError(), L"Here.txt: the script has no function 'RowSpace'");
    EXPECT_EQ(script.Invoke(L"SpaceRow", nullptr, &result), E_UNEXPECTED);  // the failed load left nothing

    // The path layer finds the file whatever its letter case; the function may differ in case only.
    ASSERT_EQ(script.InitFunc((base + L"/HERE.TXT").c_str(), L"spacerow"), S_OK);
    ASSERT_EQ(script.Invoke(L"SPACEROW", nullptr, &result), S_OK);
    EXPECT_EQ(result.lVal, 1);
    // The loaded script has SpaceRow and nothing called Other, so the name is what is refused
    // here.
    EXPECT_EQ(script.Invoke(L"Other", nullptr, &result), DISP_E_UNKNOWNNAME);

    EXPECT_EQ(script.Clear(), S_OK);
    EXPECT_EQ(script.Invoke(L"SpaceRow", nullptr, &result), E_UNEXPECTED);
    // Clearing with nothing loaded succeeds too, so callers need not track whether a script is
    // there.
    EXPECT_EQ(script.Clear(), S_OK);
}

TEST_F(ScriptHostTest, TheScriptStaysLoadedFromInitFuncToClear) {
    // The counter is a global of the script. It goes 1, 2, 3 over the calls, which works only if
    // the calls share one loaded script.
    CString file = Load("var calls = 0;\nfunction Count() { return ++calls; }\n", L"Count");
    CComVariant result;
    for (LONG expected = 1; expected <= 3; ++expected) {
        ASSERT_EQ(Call(L"Count", {}, result), S_OK);
        EXPECT_EQ(result.lVal, expected);
    }
    // Loading the same file again needs no Clear first and starts with new globals, so the count
    // is back at 1.
    ASSERT_EQ(script.InitFunc(file, L"Count"), S_OK);  // loaded afresh
    ASSERT_EQ(Call(L"Count", {}, result), S_OK);
    EXPECT_EQ(result.lVal, 1);
}

TEST_F(ScriptHostTest, FilesAreReadInTheirEncoding) {
    // The literal is split before the e because a hex escape takes in all hex digits that follow,
    // and e is one. The bytes C3 B6 and C3 9F are ö and ß in UTF-8.
    const std::string utf8 =
        "function Name() { return 'Gr\xC3\xB6\xC3\x9F"
        "e'; }";
    // These are the byte order marks of UTF-16, low byte first in le and high byte first in be.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // All characters here fit in 16 bits, so two bytes suffice and no surrogates are needed: ö,
    // U+00F6, becomes F6 00 in le and 00 F6 in be.
    for (wchar_t c : KrFromUtf8(utf8)) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    // UTF-8 comes without and with its mark, UTF-16 in both byte orders. The same function must
    // return the same name from all four.
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, le, be}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_EQ(script.InitFunc(Script("Name.txt", bytes), L"Name"), S_OK) << KrToUtf8(LastError());
        CComVariant result;
        ASSERT_EQ(Call(L"Name", {}, result), S_OK);
        EXPECT_EQ(Text(result), L"Größe");
    }
}

TEST_F(ScriptHostTest, RunawayLoopsAreStopped) {
    // Far below what an endless loop needs and in force until the end of the test, so the loops
    // stop quickly.
    KrScriptBudgetScope small({.steps = 20'000});
    // The last two loops try to survive the stop, one by catching it and the other by a continue
    // in finally. The call has to end all the same.
    const char* loops[] = {
        "while (true) {}",
        "for (;;) {}",
        "for (var i = 0; i >= 0; i++) {}",
        "var x = 0; do { x++; } while (x > -1)",
        "while (true) { try { while (true) {} } catch (e) {} }",
        "for (;;) { try { for (;;); } finally { continue; } }",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        ASSERT_EQ(
            script.InitFunc(Script("Loop.txt", std::string("function Run() {\n  ") + loop + "\n}\n"), L"Run"),
            S_OK);
        CComVariant result;
        EXPECT_EQ(Call(L"Run", {}, result), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
        // The 19 characters are "Loop.txt:2: " and the first seven of RangeError, which pins the
        // line and the kind of error but not the message.
        EXPECT_EQ(LastError().substr(0, 19), L"Loop.txt:2: RangeEr") << KrToUtf8(LastError());
        // The script is still there for the next call.
        EXPECT_EQ(Call(L"Run", {}, result), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    }
    // A loop of the top level stops the load.
    EXPECT_EQ(script.InitFunc(Script("Top.txt", "while (1);\nfunction Run() {}"), L"Run"),
              HRESULT_FROM_WIN32(ERROR_TIMEOUT));
}

TEST_F(ScriptHostTest, ALoopIsAlsoStoppedByTime) {
    // The step limit is the largest number there is, so the 20 milliseconds are what ends the
    // loop.
    KrScriptBudgetScope slow({.steps = ~0ull, .time = std::chrono::milliseconds(20)});
    Load("function Run() { while (true) {} }");
    CComVariant result;
    EXPECT_EQ(Call(L"Run", {}, result), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    // Both limits return the same code, so the text is checked for its mention of time.
    EXPECT_NE(LastError().find(L"ran out of time"), std::wstring::npos);
}

TEST_F(ScriptHostTest, GuardedLoopsStillComputeTheirResults) {
    // A script that is hard to read for whatever watches its loops. Loop words stand in strings, a
    // regular expression, comments and property names, where they are no loops. It also has loops
    // without braces, a loop inside a callback, and slashes that mean a division in one place and
    // a regular expression in another.
    Load(
        "function Tricky() {\n"
        "  var s = \"while (x) { for (;;) }\", r = /for\\s*\\(;;\\)/g, n = 0, t = 'it\\'s a for (;;) loop';\n"
        "  // while (true) {} in a comment\n"
        "  /* for (;;) {} */\n"
        "  for (var i = 0; i < 10; i++) n += i;\n"
        "  var j = 0; while (j < 5) j++;\n"
        "  var k = 0; do { k += 2; } while (k < 7);\n"
        "  var o = {a: 1, b: 2}, keys = 0; for (var p in o) keys++;\n"
        "  for (var a = 0, b = [1, 2, 3].map(function (x) { for (;;) return x; }); a < b.length; a++) {}\n"
        "  var m = 0; for (;;) { if (++m == 3) break; }\n"
        "  var w = {while: 1, for: 2};\n"
        "  if (n) /x/.test('x');\n"
        "  return [n, j, k, keys, a, m, r.test('for (;;)'), s.length, t, w.while + w.for, 10 / 2 / "
        "5].join(',');\n"
        "}\n");
    CComVariant result;
    ASSERT_EQ(Call(L"Tricky", {}, result), S_OK) << KrToUtf8(LastError());
    // The sums: 0 to 9 add up to 45, j stops at 5, k goes 2, 4, 6, 8, o has 2 keys, a passes 3
    // elements and m breaks at 3. The string s must still be 22 characters long, so text added
    // inside it would show; 1 + 2 is 3 and 10 / 2 / 5 is 1.
    EXPECT_EQ(Text(result), L"45,5,8,2,3,3,true,22,it's a for (;;) loop,3,1");
}

TEST_F(ScriptHostTest, MemoryIsCapped) {
    // Eight shifted by 20 bits is 8 MiB, enough for the small function yet soon used up by the
    // growing one.
    KrScriptBudgetScope small({.memory = size_t{8} << 20});
    Load(
        "function Grow() { var s = 'x'; for (var i = 0; i < 40; i++) s += s + i; return s.length; }\n"
        "function Small() { return 'still here'; }\n");
    CComVariant result;
    // The string more than doubles in each of 40 rounds, so it would pass 2^40 characters if
    // nothing stopped it.
    EXPECT_EQ(Call(L"Grow", {}, result), E_OUTOFMEMORY);
    // Running out of memory ends the call but not the script: another function of the same load
    // still works.
    ASSERT_EQ(Call(L"Small", {}, result), S_OK);
    EXPECT_EQ(Text(result), L"still here");
}

TEST_F(ScriptHostTest, ScriptValuesLeaveAsObjectsAndArrays) {
    Load(
        "function Make() { return { name: 'x', twice: function (n) { return n * 2; } }; }\n"
        "function Name(o) { return o === made ? 'same' : o.name; }\n"
        "var made;\n"
        "function Keep() { return made = Make(); }\n"
        "function List() { return [1, 'two', [3]]; }\n");
    CComVariant made, result;
    // Keep stores the object in the script's global and returns it too, which lets Name compare
    // the two by identity later.
    ASSERT_EQ(Call(L"Keep", {}, made), S_OK);
    ASSERT_EQ(made.vt, VT_DISPATCH);
    ASSERT_EQ(Call(L"Name", {made}, result), S_OK);
    EXPECT_EQ(Text(result), L"same");  // the script gets its own object back

    ASSERT_EQ(Call(L"List", {}, result), S_OK);
    // A script array leaves as a SAFEARRAY of variants, which lets its elements differ in type: a
    // number, a text and another array.
    ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    LONG upper = 0;
    SafeArrayGetUBound(result.parray, 1, &upper);
    // The upper bound is the last index, so 2 stands for three elements counted from 0.
    EXPECT_EQ(upper, 2);

    // The object outlives the script it came from.
    ASSERT_EQ(script.Clear(), S_OK);
    CComVariant value;
    ASSERT_EQ(KrInvokeByName(made.pdispVal, L"name", DISPATCH_PROPERTYGET, {}, &value), S_OK);
    EXPECT_EQ(Text(value), L"x");
    // A plain VARIANT takes over just the bits of the temporary. That is enough for an integer,
    // whereas a string would be freed along with the temporary.
    VARIANT arg[1] = {CComVariant(21)};
    ASSERT_EQ(KrInvokeByName(made.pdispVal, L"twice", DISPATCH_METHOD, arg, &value), S_OK);
    // A function of the object still runs after Clear: 21 * 2 = 42.
    EXPECT_EQ(value.lVal, 42);
    // Names of script objects are matched by case, unlike those of the host's parts, since a
    // script may hold both twice and Twice.
    EXPECT_EQ(KrInvokeByName(made.pdispVal, L"Twice", DISPATCH_METHOD, arg, &value), DISP_E_UNKNOWNNAME);
}

TEST_F(ScriptHostTest, ActiveXObjectCreatesRegisteredClasses) {
    constexpr CLSID clsid = KrParseGuid("8B1D5C2E-3F47-4A6B-9C0D-1E2F3A4B5C6D");
    // The factory makes a new part for a request, so the script below meets one with its default
    // name and quantity.
    const KrClassRegistration registration(
        clsid,
        [](IUnknown** pp) {
            *pp = new KrTestPart;
            return S_OK;
        },
        L"Test.Part");
    Load(
        "function Make() { return new ActiveXObject('test.part').Describe('made'); }\n"
        "function Unknown() {\n  return new ActiveXObject('No.Such');\n}\n");
    CComVariant result;
    // The class is registered as Test.Part and asked for as test.part, so class names are matched
    // without case.
    ASSERT_EQ(Call(L"Make", {}, result), S_OK) << KrToUtf8(LastError());
    EXPECT_EQ(Text(result), L"made bolt x4");
    // An unknown class raises an error in the script at the line of the new expression. Nothing
    // catches it there, so the call fails with the general exception code and the class name is
    // found in the recorded text.
    EXPECT_EQ(Call(L"Unknown", {}, result), DISP_E_EXCEPTION);
    EXPECT_EQ(LastError(), L"Test.txt:3: Error: ActiveXObject: no class 'No.Such'");
}

}  // namespace
