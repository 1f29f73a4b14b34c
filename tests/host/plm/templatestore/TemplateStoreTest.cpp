// The template store as the module sees it: a tree of folders and files below the session's server
// folder, addressed by backslash paths in any letter case, enumerated by index, with whole-file
// transfers both ways, and no way out of its root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/testing/TemplateStore.h"
#include "support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

// Widens one char at a time without decoding, which is right only for ASCII. The relative paths
// passed through Local are plain ASCII, so each byte maps to one character.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class TemplateStoreTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the store is already connected
    // when its server folder is first created on disk. The three folders are siblings: "server" is
    // the store's root, "local" is the client side of the transfers, and "outside" is a place no
    // call may reach.
    TemplateStoreTest() {
        fs::create_directories(m_root.PathOf("server"));
        fs::create_directories(m_root.PathOf("outside"));
        fs::create_directories(m_root.PathOf("local"));
        m_root.Write("server/template/^qelClient/TemplateVersion.xml",
                     "<SERVER_SETTING><liveupdate name=\"template\" version=\"1.03.002\"/></SERVER_SETTING>");
        m_root.Write("server/template/^qelClient/forms/a.xml", "<a/>");
    }

    // The relative part is appended as it stands, so nested paths have to be written with
    // backslashes, as in "down\\old.bin".
    std::wstring Local(const std::string& rel) const { return m_root.Windows() + L"\\local\\" + Wide(rel); }
    // Everything below the folders outside the store, for "nothing changed there".
    std::vector<std::string> Outside() const {
        std::vector<std::string> found;
        // Only paths are gathered, so a comparison notices entries that appear, vanish or change
        // name, not altered contents. Directory symlinks are not followed by default.
        for (const char* f : {"outside", "local"})
            for (auto& e : fs::recursive_directory_iterator(m_root.PathOf(f)))
                found.push_back(e.path().string());
        return found;
    }
    // The count starts at -1 so that a call which reports success without writing its output is
    // not taken for an empty folder.
    LONG Files(const wchar_t* folder) {
        LONG n = -1;
        EXPECT_EQ(m_store->how_many_file(CComBSTR(folder), &n), S_OK) << folder;
        return n;
    }
    // Asks for the count first and then for each index from 0 to n-1, using the file pair or the
    // folder pair of calls throughout. A count that disagrees with the enumeration therefore shows
    // up as a failed call or a wrong "more" flag.
    std::vector<std::wstring> Names(const wchar_t* folder, bool files) {
        std::vector<std::wstring> names;
        LONG n = 0;
        EXPECT_EQ(
            files ? m_store->how_many_file(CComBSTR(folder), &n) : m_store->how_many(CComBSTR(folder), &n),
            S_OK);
        for (LONG i = 0; i < n; ++i) {
            // Declared inside the loop so that each call gets empty variants and the string from
            // the round before is freed.
            CComVariant name, more;
            HRESULT hr = files ? m_store->enum_next_file(CComBSTR(folder), i, &name, &more)
                               : m_store->enum_next(CComBSTR(folder), i, &name, &more);
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(name.vt, VT_BSTR);
            EXPECT_EQ(more.vt, VT_BOOL);
            // With four entries the flag has to be true at indexes 0 to 2 and false at 3: it tells
            // whether another entry follows this one.
            EXPECT_EQ(more.boolVal != VARIANT_FALSE, i + 1 < n) << "more flag at " << i;
            names.push_back(name.bstrVal);
        }
        return names;
    }

    // The order of these three members matters. The lambda of m_folders reads m_root, and the
    // store is connected while that setting is in force. Destruction runs backwards: the store is
    // released first, then the folders scope ends, and the folder on disk goes last.
    KrTestFolder m_root;
    KrTemplateFoldersScope m_folders{
        [this](KrSystemFolders& f) { f.templateServer = m_root.Windows() + L"\\server"; }};
    CComPtr<IKrTemplateStore> m_store = KrConnectTemplateStore();
};

TEST_F(TemplateStoreTest, SpellingsOfAFolderNameTheSameFolder) {
    ASSERT_TRUE(m_store);
    for (const wchar_t* folder :
         {L"template\\^qelClient\\", L"Template\\^QelClient", L"TEMPLATE/^QELCLIENT//",
          L"template\\\\^qelClient\\\\", L"template\\^qelclient\\forms\\..\\"}) {
        if (std::wstring(folder).find(L"..") != std::wstring::npos) continue;  // refused below
        VARIANT_BOOL exists = VARIANT_FALSE;
        EXPECT_EQ(m_store->exists(CComBSTR(folder), &exists), S_OK) << folder;
        EXPECT_EQ(exists, VARIANT_TRUE) << folder;
        // The one file is TemplateVersion.xml. The subfolder "forms" and the a.xml inside it are
        // not counted, so the count covers files directly in the folder and does not descend.
        EXPECT_EQ(Files(folder), 1) << folder;
        VARIANT_BOOL fileExists = VARIANT_FALSE;
        EXPECT_EQ(m_store->exists_file(CComBSTR(folder), CComBSTR(L"templateversion.XML"), &fileExists),
                  S_OK);
        EXPECT_EQ(fileExists, VARIANT_TRUE) << folder;
    }
    // The empty path is the store itself; a missing folder simply does not exist.
    VARIANT_BOOL exists = VARIANT_FALSE;
    EXPECT_EQ(m_store->exists(CComBSTR(L""), &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_TRUE);
    // Absence is a normal answer here, S_OK with VARIANT_FALSE, while how_many on a missing folder
    // fails with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(m_store->exists(CComBSTR(L"template\\nothing\\"), &exists), S_OK);
    EXPECT_EQ(exists, VARIANT_FALSE);
}

TEST_F(TemplateStoreTest, PathsThatWouldLeaveTheStoreAreRefusedAndChangeNothing) {
    ASSERT_TRUE(m_store);
    m_root.Write("local/src.txt", "payload");
    // The path "template\\link" looks harmless as text; only resolving it on disk shows that it
    // ends outside the root. That is why its expected code is "denied" while the others are
    // "invalid".
    fs::create_directory_symlink(m_root.PathOf("outside"), m_root.PathOf("server/template/link"));
    // Taken after src.txt is written, or that file would itself count as a change at the end.
    const auto before = Outside();
    const HRESULT invalid = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    const HRESULT denied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    // Folders that would lead out: every call that takes a folder refuses them.
    struct FolderCase {
        const wchar_t* folder;
        // Paths refused for their form give ERROR_INVALID_NAME: "..", a leading separator, a drive
        // or a colon inside a part. In "template\\..\\..\\outside" the first ".." only returns to
        // the root and the second one leaves it.
        HRESULT expected;
    } folders[] = {
        {L"..\\outside\\", invalid}, {L"template\\..\\..\\outside", invalid},
        {L"\\outside\\", invalid},   {L"/tmp", invalid},
        {L"C:\\outside", invalid},   {L"\\\\server\\share", invalid},
        {L"template\\a:b", invalid}, {L"template\\link\\", denied},
    };
    for (const FolderCase& c : folders) {
        // No x.txt exists in any of these places, while the upload's source does. The expected
        // code can therefore only come from the folder check, which has to run before any file is
        // looked up.
        CComBSTR folder(c.folder), name(L"x.txt");
        EXPECT_EQ(m_store->put_file(CComBSTR(Local("src.txt").c_str()), folder, name), c.expected)
            << c.folder;
        EXPECT_EQ(m_store->get_file(CComBSTR(Local("got.txt").c_str()), folder, name), c.expected)
            << c.folder;
        EXPECT_EQ(m_store->create(folder, name), c.expected) << c.folder;
        EXPECT_EQ(m_store->delete_file(folder, name), c.expected) << c.folder;
        LONG n = 0;
        EXPECT_EQ(m_store->how_many(folder, &n), c.expected) << c.folder;
        EXPECT_EQ(m_store->remove(folder, VARIANT_TRUE), c.expected) << c.folder;
        // Rename is tried with the bad folder as target and then as source. The other side is an
        // acceptable path each time, so each argument is shown to be checked by itself.
        EXPECT_EQ(m_store->rename(CComBSTR(L"template\\^qelClient\\forms"), folder), c.expected) << c.folder;
        EXPECT_EQ(m_store->rename(folder, CComBSTR(L"template\\moved")), c.expected) << c.folder;
        ULONG crc = 0;
        // Here the name comes first and the folder second, the reverse of the other file calls.
        // Both are BSTRs, so swapped arguments would still compile.
        EXPECT_EQ(m_store->get_file_crc(name, folder, &crc), c.expected) << c.folder;
    }
    // Names where a plain name is due.
    for (const wchar_t* bad : {L"..\\..\\outside\\x.txt", L"..", L".", L"C:x.txt", L"a/b", L"a\\b", L""}) {
        // The folder "template" exists and is valid, so the refusal can only be due to the name.
        // Separators are refused even where the path would stay inside the store, as in "a/b".
        CComBSTR folder(L"template"), name(bad);
        EXPECT_EQ(m_store->put_file(CComBSTR(Local("src.txt").c_str()), folder, name), invalid) << bad;
        EXPECT_EQ(m_store->get_file(CComBSTR(Local("got.txt").c_str()), folder, name), invalid) << bad;
        EXPECT_EQ(m_store->create(folder, name), invalid) << bad;
        EXPECT_EQ(m_store->delete_file(folder, name), invalid) << bad;
        VARIANT_BOOL exists = VARIANT_TRUE;
        EXPECT_EQ(m_store->exists_file(folder, name, &exists), invalid) << bad;
        ULONG crc = 0;
        EXPECT_EQ(m_store->get_file_crc(name, folder, &crc), invalid) << bad;
    }
    // Covers both loops: a download that got through would leave got.txt in "local", and an upload
    // or a created folder would show up in "outside".
    EXPECT_EQ(Outside(), before);
    EXPECT_TRUE(m_root.Exists("server/template/^qelClient/forms/a.xml"));
}

TEST_F(TemplateStoreTest, EntriesAreEnumeratedByIndexInTheOrderOfAWindowsFolder) {
    ASSERT_TRUE(m_store);
    // The expected order is that of upper-cased names. '^' (0x5E) sorts after 'C' (0x43), so "^c"
    // comes last; comparing in lower case would put it first, as 'a' is 0x61.
    for (const char* f : {"b", "A", "^c", "C2"})
        fs::create_directories(m_root.PathOf(std::string("server/u/") + f));
    for (const char* f : {"z.txt", ".hidden", "B.xml", "a.xml"})
        m_root.Write(std::string("server/u/") + f, f);
    EXPECT_EQ(Names(L"u", false), (std::vector<std::wstring>{L"A", L"b", L"C2", L"^c"}));
    EXPECT_EQ(Names(L"u\\", true), (std::vector<std::wstring>{L".hidden", L"a.xml", L"B.xml", L"z.txt"}));

    CComVariant name, more;
    // Four folders have the indexes 0 to 3, so 4 is the first one past the end. The flag has to
    // read false on this failure too, so a caller that loops on it stops.
    EXPECT_EQ(m_store->enum_next(CComBSTR(L"u"), 4, &name, &more), HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES));
    EXPECT_EQ(more.boolVal, VARIANT_FALSE);
    LONG n = 0;
    EXPECT_EQ(m_store->how_many(CComBSTR(L"u\\missing"), &n), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));

    // What changes on disk behind the store's back is seen by the next count.
    m_root.Write("server/u/new.txt", "n");
    // One file is added and one removed, so the count stays at four. Only the names can tell a
    // fresh listing from a remembered one.
    fs::remove(m_root.PathOf("server/u/z.txt"));
    EXPECT_EQ(Names(L"u", true), (std::vector<std::wstring>{L".hidden", L"a.xml", L"B.xml", L"new.txt"}));
}

TEST_F(TemplateStoreTest, FilesTravelWholeInBothDirections) {
    ASSERT_TRUE(m_store);
    // The explicit length keeps the NUL in the middle. The literal spells 10 bytes and the
    // eleventh is its own terminator, so the payload also ends in a NUL. The CR LF pair and 0xFF
    // would reveal a transfer in text mode.
    std::string bytes("bin\0ary\r\n\xff", 11);
    m_root.Write("local/up.bin", bytes);
    // The folder is given in another letter case and has to land in the existing
    // "^qelClient/forms", not in a second folder beside it.
    EXPECT_EQ(m_store->put_file(CComBSTR(Local("up.bin").c_str()), CComBSTR(L"Template\\^QELCLIENT\\Forms\\"),
                                CComBSTR(L"Up.bin")),
              S_OK);
    EXPECT_EQ(m_root.Read("server/template/^qelClient/forms/Up.bin"), bytes);  // new names as spelt

    // The old content has 24 bytes and the new one 11, so overwriting without truncating would
    // leave a tail behind.
    m_root.Write("local/down/old.bin", "older and longer content");
    EXPECT_EQ(m_store->get_file(CComBSTR(Local("down\\old.bin").c_str()),
                                CComBSTR(L"template\\^qelClient\\forms"), CComBSTR(L"UP.BIN")),
              S_OK);
    EXPECT_EQ(m_root.Read("local/down/old.bin"), bytes);
    // A single entry means that the download left no temporary file next to its target.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root.PathOf("local/down")), fs::directory_iterator()),
              1);

    // Failures leave the local side as it was.
    EXPECT_EQ(m_store->get_file(CComBSTR(Local("down\\old.bin").c_str()),
                                CComBSTR(L"template\\^qelClient\\forms"), CComBSTR(L"none.bin")),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(m_root.Read("local/down/old.bin"), bytes);
    EXPECT_EQ(m_store->get_file(CComBSTR(Local("nofolder\\x.bin").c_str()),
                                CComBSTR(L"template\\^qelClient\\forms"), CComBSTR(L"up.bin")),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // A download does not create missing local folders, not even as a leftover of the failed
    // attempt.
    EXPECT_FALSE(m_root.Exists("local/nofolder"));
    EXPECT_EQ(
        m_store->put_file(CComBSTR(Local("up.bin").c_str()), CComBSTR(L"template\\nofolder"), CComBSTR(L"x")),
        HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(m_store->put_file(CComBSTR(Local("none.bin").c_str()), CComBSTR(L"template"), CComBSTR(L"x")),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // The source is missing here, so no empty file may have been created under the target name.
    EXPECT_FALSE(m_root.Exists("server/template/x"));

    ULONG crc = 0;
    EXPECT_EQ(m_store->get_file_crc(CComBSTR(L"up.bin"), CComBSTR(L"template\\^qelClient\\forms\\"), &crc),
              S_OK);
    // The value is the standard zlib CRC-32 over the whole content, started from 0, including both
    // NUL bytes.
    EXPECT_EQ(crc, crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    // A subfolder and a name the folder does not hold have no CRC.
    const HRESULT noCrc = static_cast<HRESULT>(0x83050004u);
    // Both cases share one code of their own; get_file answers a missing name with
    // ERROR_FILE_NOT_FOUND instead.
    EXPECT_EQ(m_store->get_file_crc(CComBSTR(L"forms"), CComBSTR(L"template\\^qelClient"), &crc), noCrc);
    EXPECT_EQ(m_store->get_file_crc(CComBSTR(L"none.bin"), CComBSTR(L"template\\^qelClient\\forms\\"), &crc),
              noCrc);

    EXPECT_EQ(m_store->delete_file(CComBSTR(L"template\\^qelClient\\forms"), CComBSTR(L"up.BIN")), S_OK);
    EXPECT_FALSE(m_root.Exists("server/template/^qelClient/forms/Up.bin"));
}

TEST_F(TemplateStoreTest, FoldersAreCreatedRenamedAndRemoved) {
    ASSERT_TRUE(m_store);
    // An empty parent path stands for the root, so this makes a top-level folder.
    EXPECT_EQ(m_store->create(CComBSTR(L""), CComBSTR(L"top")), S_OK);
    EXPECT_EQ(m_store->create(CComBSTR(L"TOP\\"), CComBSTR(L"Sub")), S_OK);
    EXPECT_TRUE(fs::is_directory(m_root.PathOf("server/top/Sub")));
    // "SUB" clashes with the existing "Sub" although a case-sensitive file system would hold both.
    // Letting it through would make later lookups ambiguous.
    EXPECT_EQ(m_store->create(CComBSTR(L"top"), CComBSTR(L"SUB")), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(m_store->create(CComBSTR(L"none"), CComBSTR(L"x")), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));

    // The nested file shows that a rename carries the whole subtree along, and it keeps "top" from
    // being empty for the removals below.
    m_root.Write("server/top/Sub/deep/f.txt", "f");
    EXPECT_EQ(m_store->rename(CComBSTR(L"top\\sub\\"), CComBSTR(L"top\\Renamed\\")), S_OK);
    EXPECT_EQ(m_root.Read("server/top/Renamed/deep/f.txt"), "f");
    // Ignoring case, the target is the source itself, so it must not be reported as
    // ERROR_ALREADY_EXISTS the way a different existing folder is just below.
    EXPECT_EQ(m_store->rename(CComBSTR(L"top\\renamed"), CComBSTR(L"top\\RENAMED")),
              S_OK);  // letter case only
    EXPECT_TRUE(fs::is_directory(m_root.PathOf("server/top/RENAMED")));
    EXPECT_EQ(m_store->rename(CComBSTR(L"top\\renamed"), CComBSTR(L"template")),
              HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(m_store->rename(CComBSTR(L"top\\gone"), CComBSTR(L"top\\x")),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));

    // The flag decides whether contents go too: without it a folder that still holds something is
    // refused, with it the subtree is deleted.
    EXPECT_EQ(m_store->remove(CComBSTR(L"top"), VARIANT_FALSE), HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(m_store->remove(CComBSTR(L"Top\\"), VARIANT_TRUE), S_OK);
    EXPECT_FALSE(m_root.Exists("server/top"));
    // The root cannot be removed even with the flag set, although the empty path is a valid folder
    // for other calls.
    EXPECT_EQ(m_store->remove(CComBSTR(L""), VARIANT_TRUE), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(m_root.Exists("server/template"));
}

TEST_F(TemplateStoreTest, XmlAttributesAreReadFromTheFirstElementOfTheName) {
    ASSERT_TRUE(m_store);
    // In turn: the first of two matching elements wins (1.03.005, not 9); names match in any
    // letter case; an element is found at any depth, and the UTF-8 bytes E7 89 88 arrive as
    // U+7248; a missing attribute is "not found"; an unclosed document is "corrupt" even though
    // the attribute stands before the break.
    struct Case {
        const char* content;
        HRESULT hr;
        const wchar_t* value;
    } cases[] = {
        {"<S><liveupdate name=\"t\" version=\"1.03.005\"/><liveupdate version=\"9\"/></S>", S_OK,
         L"1.03.005"},
        {"<S><LIVEUPDATE VERSION=\"2.0\"/></S>", S_OK, L"2.0"},
        {"<S><other version=\"1\"/><x><liveupdate version=\"\xe7\x89\x88 3\"/></x></S>", S_OK, L"\x7248 3"},
        {"<S><liveupdate name=\"t\"/></S>", HRESULT_FROM_WIN32(ERROR_NOT_FOUND), L""},
        {"<S><liveupdate version=\"1\">", HRESULT_FROM_WIN32(ERROR_FILE_CORRUPT), L""},
    };
    for (const Case& c : cases) {
        // Each round overwrites the same file, so a value remembered from the round before would
        // be caught.
        m_root.Write("server/u/v.xml", c.content);
        CComBSTR value;
        EXPECT_EQ(m_store->get_xml_attribute(CComBSTR(L"U"), CComBSTR(L"V.xml"), CComBSTR(L"liveupdate"),
                                             CComBSTR(L"version"), &value),
                  c.hr)
            << c.content;
        // A null BSTR counts as an empty string, which is what the failing cases expect.
        EXPECT_EQ(std::wstring(value.m_str ? value.m_str : L""), c.value) << c.content;
    }
    CComBSTR value;
    EXPECT_EQ(m_store->get_xml_attribute(CComBSTR(L"u"), CComBSTR(L"none.xml"), CComBSTR(L"liveupdate"),
                                         CComBSTR(L"version"), &value),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

    // The attribute written back is read back; the rest of the file stays.
    m_root.Write("server/u/v.xml", "<S><keep a=\"1\"/><liveupdate name=\"t\" version=\"1\"/></S>");
    EXPECT_EQ(m_store->put_xml_attribute(CComBSTR(L"u"), CComBSTR(L"v.xml"), CComBSTR(L"liveupdate"),
                                         CComBSTR(L"version"), CComBSTR(L"1.03.010")),
              S_OK);
    EXPECT_EQ(m_store->get_xml_attribute(CComBSTR(L"u"), CComBSTR(L"v.xml"), CComBSTR(L"liveupdate"),
                                         CComBSTR(L"version"), &value),
              S_OK);
    EXPECT_EQ(std::wstring(value.m_str), L"1.03.010");
    // The searched text stops before the end of the tag, so the writer may close it as it likes.
    EXPECT_NE(m_root.Read("server/u/v.xml").find("<keep a=\"1\""), std::string::npos);
}

// A pipe would block whoever opens it for reading until a writer comes: every call that reads an
// entry refuses what is neither file nor folder, as it refuses a folder, on both sides.
TEST_F(TemplateStoreTest, EntriesThatAreNeitherFileNorFolderAreRefusedWithoutBlocking) {
    ASSERT_TRUE(m_store);
    // The test stops if a pipe cannot be made, since the calls below would then fail for another
    // reason, such as a missing file.
    ASSERT_EQ(::mkfifo(m_root.PathOf("server/template/^qelClient/forms/pipe.xml").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(m_root.PathOf("local/pipe.bin").c_str(), 0644), 0);
    const HRESULT denied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    CComBSTR folder(L"template\\^qelClient\\forms"), name(L"pipe.xml");
    EXPECT_EQ(m_store->get_file(CComBSTR(Local("got.xml").c_str()), folder, name), denied);
    EXPECT_FALSE(m_root.Exists("local/got.xml"));
    // Starts at 1 so that the zero below proves the refused call cleared its output.
    ULONG crc = 1;
    EXPECT_EQ(m_store->get_file_crc(name, folder, &crc), denied);
    EXPECT_EQ(crc, 0u);
    CComBSTR value;
    EXPECT_EQ(m_store->get_xml_attribute(folder, name, CComBSTR(L"a"), CComBSTR(L"b"), &value), denied);
    // The target folder "template" exists, so the refusal can only be due to the source entry.
    EXPECT_EQ(m_store->copy_file(folder, name, CComBSTR(L"template")), denied);
    // Asking whether it is there answers as reading it does.
    VARIANT_BOOL exists = VARIANT_TRUE;
    // The other letter case shows that the name is matched to its entry first and the kind of
    // entry judged afterwards.
    EXPECT_EQ(m_store->exists_file(folder, CComBSTR(L"PIPE.xml"), &exists), denied);
    EXPECT_EQ(exists, VARIANT_FALSE);
    // The pipe is now on the local side, as the source of an upload. It has to be refused before
    // anything is created in the store.
    EXPECT_EQ(m_store->put_file(CComBSTR(Local("pipe.bin").c_str()), folder, CComBSTR(L"up.bin")), denied);
    EXPECT_FALSE(m_root.Exists("server/template/^qelClient/forms/up.bin"));
}

TEST_F(TemplateStoreTest, AStoreServesOnlyOnceConnectedAndOnlyWithARoot) {
    // Made directly by class id, without the connecting step behind m_store, so it starts out
    // disconnected.
    CComPtr<IKrTemplateStore> raw;
    ASSERT_EQ(CoCreateInstance(CLSID_KrTemplateStore, nullptr, CLSCTX_ALL, __uuidof(IKrTemplateStore),
                               reinterpret_cast<void**>(&raw)),
              S_OK);
    LONG n = 0;
    EXPECT_EQ(raw->how_many(CComBSTR(L"template"), &n), RPC_E_DISCONNECTED);
    CComQIPtr<IKrDalStub> stub(raw);
    ASSERT_TRUE(stub);
    // Server type 1 is refused and 2 accepted, but accepting the type alone does not connect the
    // store.
    EXPECT_EQ(stub->put_server_type(1), E_INVALIDARG);
    EXPECT_EQ(stub->put_server_type(2), S_OK);
    EXPECT_EQ(raw->how_many(CComBSTR(L"template"), &n), RPC_E_DISCONNECTED);  // no context yet

    ASSERT_TRUE(m_store);
    // Clears the root after m_store was connected, and the call still fails: the root is looked up
    // on each call, not kept from the connection. This scope is local, so it ends before the
    // fixture's own.
    KrTemplateFoldersScope noRoot([](KrSystemFolders& f) { f.templateServer.clear(); });
    EXPECT_EQ(m_store->how_many(CComBSTR(L"template"), &n), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

}  // namespace
