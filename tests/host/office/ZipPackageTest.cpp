// Parts streamed into a package at save: their bytes, new or in place of a part; a part up to
// 256 KiB is stored as libzip itself stores the same bytes (method, checksum, compressed bytes),
// a larger one, deflated in blocks, about as small.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/office/OfficeError.h"
#include "host/office/ZipPackage.h"
#include "support/TestFolder.h"

namespace {

using kr::office::ChunkSource;
using kr::office::ZipPackage;

// Hands out its text in pieces of the given size; throws at piece failAt when it is set.
class Pieces : public ChunkSource {
public:
    // The default failAt of -1 equals no call count, because m_count starts at 0 and only grows,
    // so such a source hands out its text to the end.
    Pieces(std::string text, size_t piece, int failAt = -1)
        : m_text(std::move(text)), m_piece(piece), m_failAt(failAt) {}
    // Both the position and the call count go back to 0, so a source set to fail does so again at
    // the same piece after a restart.
    void Restart() override { m_at = 0, m_count = 0; }
    bool Next(std::string& out) override {
        // The count goes up on every call, the one that throws included, so failAt 3 hands out
        // three pieces and throws on the fourth call.
        if (m_count++ == m_failAt) throw std::runtime_error("the writer failed");
        // m_at can pass the end after a short last piece, hence >= and not ==. An empty text
        // returns false at once and leaves out untouched.
        if (m_at >= m_text.size()) return false;
        // append stops at the end of the text, so the last piece may be shorter: 8192 bytes in
        // pieces of 3000 come as 3000, 3000 and 2192.
        out.append(m_text, m_at, m_piece);
        m_at += m_piece;
        return true;
    }

private:
    std::string m_text;
    size_t m_piece;
    int m_failAt;
    size_t m_at = 0;
    int m_count = 0;
};

// The same pieces, also to be made apart from one another (on several threads at once); piece
// failAt throws.
class SeparablePieces : public Pieces {
public:
    // The base is built first and takes a copy of text; only then is text moved into this class's
    // own member. Moving it in the base call would leave the member empty.
    SeparablePieces(std::string text, size_t piece, int failAt = -1)
        : Pieces(text, piece, failAt), m_text(std::move(text)), m_piece(piece), m_failAt(failAt) {}
    // Rounds up so that a short last piece counts: 10 bytes in pieces of 4 give (10 + 3) / 4 = 3.
    // An empty text has 0 pieces.
    size_t PieceCount() const override { return (m_text.size() + m_piece - 1) / m_piece; }
    // Works from the index alone and changes no member, so calls may come in any order and from
    // several threads at once. Unlike Next, failAt here names a piece by its index, not by the
    // number of calls made.
    void AppendPiece(size_t index, std::string& out) const override {
        if (static_cast<int>(index) == m_failAt) throw std::runtime_error("the writer failed");
        out.append(m_text, index * m_piece, m_piece);
    }

private:
    // Copies of the base's values, which are private there.
    std::string m_text;
    size_t m_piece;
    int m_failAt;
};

// Comparing raw shows whether two entries were compressed identically; comparing bytes shows only
// that they hold the same content.
struct Entry {
    zip_uint16_t method = 0;
    zip_uint32_t crc = 0;
    std::string raw;    // as stored
    std::string bytes;  // inflated
};

// With ZIP_FL_COMPRESSED in flags the bytes come back as stored, with 0 they come back inflated.
// An entry that cannot be opened gives the text "<missing>", which a comparison then prints.
std::string ReadEntry(zip_t* z, const char* name, zip_flags_t flags) {
    std::string out;
    zip_file_t* f = zip_fopen(z, name, flags);
    if (!f) return "<missing>";
    char buffer[8192];
    // zip_fread returns 0 at the end and a negative number on an error; either ends the loop, so a
    // failed read gives a shorter text.
    for (zip_int64_t n; (n = zip_fread(f, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    zip_fclose(f);
    return out;
}

// Opens the file afresh and read-only, so the result is what is on disk and not what a package
// object holds in memory. If the file does not open or has no such entry, the default Entry comes
// back.
Entry EntryOf(const std::string& path, const char* name) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &code);
    Entry e;
    if (!z) return e;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, name, 0, &st) == 0) {
        e.method = st.comp_method;
        e.crc = st.crc;
        e.raw = ReadEntry(z, name, ZIP_FL_COMPRESSED);
        e.bytes = ReadEntry(z, name, 0);
    }
    zip_close(z);
    return e;
}

// "old.xml" streamed in pieces of the given size, made in order or apart.
void PutPieces(ZipPackage& package, const std::string& bytes, size_t piece, bool separable) {
    if (separable)
        package.PutStream("old.xml", [bytes, piece] { return std::make_unique<SeparablePieces>(bytes, piece); });
    else
        package.PutStream("old.xml", [bytes, piece] { return std::make_unique<Pieces>(bytes, piece); });
}

// A package with one deflated part "old.xml".
void MakePackage(const std::string& path) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // libzip does not copy a buffer source and reads it only in zip_close, so the bytes must live
    // until then. The last argument 0 of zip_source_buffer keeps libzip from freeing them.
    static const std::string old(2000, 'o');
    zip_int64_t i = zip_file_add(z, "old.xml", zip_source_buffer(z, old.data(), old.size(), 0), 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6);
    zip_close(z);
}

// What libzip itself writes for the bytes at the level of streamed parts.
Entry LibzipsOwn(const std::string& folder, const std::string& bytes, bool replace) {
    // A file name of its own keeps the reference apart from the package under test in the same
    // folder.
    const std::string path = folder + "/reference.zip";
    MakePackage(path);
    int code = 0;
    zip_t* z = zip_open(path.c_str(), 0, &code);
    zip_source_t* s = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    zip_int64_t i = zip_name_locate(z, "old.xml", 0);
    // The two branches ask for different methods at the same level 2, so the caller has to pass
    // the same replace value it used for its own package, or method and stored bytes may not be
    // comparable.
    if (replace) {
        zip_file_replace(z, static_cast<zip_uint64_t>(i), s, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFAULT, 2);
    } else {
        i = zip_file_add(z, "new.xml", s, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 2);
    }
    zip_close(z);
    return EntryOf(path, replace ? "old.xml" : "new.xml");
}

// The seed is fixed and std::mt19937 is defined by the standard, so every run gets the same bytes.
std::string Random(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Adds whole rows until at least n bytes are there, so the result can be longer than n by less
// than one row. A test that needs an exact size cuts it with substr.
std::string Rows(size_t n) {
    std::string s;
    for (size_t r = 1; s.size() < n; ++r)
        s += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
             std::to_string(r * 7 % 1000) + "</v></c></row>";
    return s;
}

TEST(ZipPackageTest, StreamedPartsAreWrittenAsLibzipWritesThem) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t piece;
    };
    // The sizes lie on both sides of 8192 bytes and of 256 KiB, and the piece sizes run from far
    // smaller than the text to larger than all of it, where one piece holds everything.
    const std::vector<Case> cases = {
        {"empty", "", 10},
        {"a few bytes that deflate makes longer", Random(40, 1), 7},
        {"one libzip piece of bytes deflate cannot shrink", Random(8192, 2), 3000},
        {"just over one libzip piece", Random(8193, 3), 8193},
        {"small XML", Rows(3000), 100},
        {"large XML in many pieces", Rows(3'000'000), 65536},
        {"large XML in one piece", Rows(300'000), 1'000'000},
        {"two blocks exactly", Rows(600'000).substr(0, 512 * 1024), 256 * 1024},
    };
    KrTestFolder folder;
    for (const Case& c : cases) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (replace ? ", in place of a part" : ", a new part"));
            const std::string path = folder.Native("package.zip");
            MakePackage(path);
            {
                ZipPackage package(path, L"package.zip");
                // The factory captures copies, so it does not depend on the case, and each call
                // makes a new source that starts at the beginning.
                std::string bytes = c.bytes;
                size_t piece = c.piece;
                package.PutStream(replace ? "old.xml" : "new.xml",
                                  [bytes, piece] { return std::make_unique<Pieces>(bytes, piece); });
                package.Commit();
            }
            Entry written = EntryOf(path, replace ? "old.xml" : "new.xml");
            Entry reference = LibzipsOwn(folder.Native(), c.bytes, replace);
            EXPECT_EQ(written.bytes, c.bytes);
            EXPECT_EQ(written.method, reference.method);
            EXPECT_EQ(written.crc, reference.crc);
            // Up to and including 262,144 bytes the stored bytes must be identical. Above that, up
            // to 1 percent more is allowed: against a reference of 400,000 bytes, anything below
            // 404,000 passes.
            if (c.bytes.size() <= 256 * 1024)
                EXPECT_TRUE(written.raw == reference.raw)
                    << written.raw.size() << " bytes against " << reference.raw.size();
            else
                EXPECT_LT(written.raw.size(), reference.raw.size() + reference.raw.size() / 100);
        }
    }
}

// The text is longer than 256 KiB, so it goes the way of a part deflated in blocks. The writer
// fails either before its first byte or after three pieces, 12,288 bytes.
TEST(ZipPackageTest, AWriterThatFailsLeavesThePackageAndTheChangesAsTheyWere) {
    KrTestFolder folder;
    const std::string path = folder.Native("package.zip");
    MakePackage(path);
    const std::string text = Rows(500'000);
    for (int failAt : {0, 3}) {
        SCOPED_TRACE(failAt);
        ZipPackage package(path, L"package.zip");
        package.PutStream("old.xml", [text, failAt] { return std::make_unique<Pieces>(text, 4096, failAt); });
        // The source throws std::runtime_error, but the caller of Commit must see an OfficeError.
        EXPECT_THROW(package.Commit(), kr::office::OfficeError);
        EXPECT_EQ(EntryOf(path, "old.xml").bytes, std::string(2000, 'o'));
        EXPECT_TRUE(package.HasChanges());
    }
    // After the failed saves the same file still takes a new package and a save that succeeds.
    ZipPackage package(path, L"package.zip");
    package.PutStream("old.xml", [text] { return std::make_unique<Pieces>(text, 4096); });
    package.Commit();
    EXPECT_EQ(EntryOf(path, "old.xml").bytes, text);
}

// Each streamed part is made while the one before it is written: every part gets its own bytes.
TEST(ZipPackageTest, SeveralStreamedPartsInOnePackage) {
    KrTestFolder folder;
    const std::string path = folder.Native("package.zip");
    MakePackage(path);
    struct Part {
        const char* name;
        std::string bytes;
        bool separable;
    };
    // Mixes what could be confused between parts: names out of alphabetical order, a replaced part
    // among new ones, an empty part, parts above and below 256 KiB, and both kinds of source.
    const std::vector<Part> parts = {
        {"z.xml", Rows(700'000), true}, {"old.xml", Rows(900'000), false}, {"a.xml", Rows(5'000), false},
        {"c.xml", "", true},            {"b.xml", Rows(100'000), true},    {"d.xml", Random(3000, 4), false},
    };
    {
        ZipPackage package(path, L"package.zip");
        for (const Part& part : parts) {
            std::string bytes = part.bytes;
            if (part.separable)
                package.PutStream(part.name, [bytes] { return std::make_unique<SeparablePieces>(bytes, 30'000); });
            else
                package.PutStream(part.name, [bytes] { return std::make_unique<Pieces>(bytes, 30'000); });
        }
        package.Commit();
    }
    for (const Part& part : parts) EXPECT_EQ(EntryOf(path, part.name).bytes, part.bytes) << part.name;
}

// Three checks follow: both kinds of source give the same entry, that entry equals one built here
// with zlib, and a failing piece fails the save.
TEST(ZipPackageTest, PiecesMadeApartAreWrittenAsTheSamePiecesMadeInOrder) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t piece;
    };
    const std::vector<Case> cases = {
        {"one piece", Rows(1000), 5000},
        {"small XML in many pieces", Rows(200'000), 4096},
        {"large XML in many pieces", Rows(3'000'000), 45'000},
        {"large XML in pieces of unequal blocks", Rows(2'000'000), 100'003},
    };
    KrTestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Entry entries[2];
        // The value is also the index into entries: 0 is made in order, 1 is made apart.
        for (int separable = 0; separable < 2; ++separable) {
            const std::string path = folder.Native(separable ? "apart.zip" : "in-order.zip");
            MakePackage(path);
            ZipPackage package(path, L"package.zip");
            PutPieces(package, c.bytes, c.piece, separable);
            package.Commit();
            // The package is still in scope here, so Commit itself must have finished the file.
            entries[separable] = EntryOf(path, "old.xml");
        }
        EXPECT_EQ(entries[1].bytes, c.bytes);
        EXPECT_EQ(entries[1].crc, entries[0].crc);
        EXPECT_TRUE(entries[1].raw == entries[0].raw);
    }
    // The blocks of a large part follow its pieces, however many threads deflate them: each takes
    // whole pieces until it holds at least 256 KiB (the first more than that), is primed with the
    // 32 KiB before it and ends with a sync flush; the last one takes what is left (nothing, after
    // a full block) and ends the stream. Written out here with zlib alone.
    auto blocks = [](const std::string& text, size_t piece) {
        constexpr size_t kBlock = 256 * 1024, kWindow = 32 * 1024;
        // Starting with one empty input means that even an empty text gets a block that ends the
        // stream.
        std::vector<std::string> inputs(1);
        bool first = true;
        for (size_t at = 0; at < text.size(); at += piece) {
            inputs.back() += text.substr(at, piece);
            // The first block needs more than 256 KiB, so a part of exactly that size stays one
            // plain deflate stream. With 256 KiB pieces of a 1 MiB text the blocks are 512, 256,
            // 256 and 0 KiB; with pieces of 45,000 bytes each full block takes six, 270,000 bytes.
            if (inputs.back().size() > kBlock || (!first && inputs.back().size() >= kBlock)) {
                inputs.emplace_back();
                first = false;
            }
        }
        std::string raw;
        for (size_t i = 0; i < inputs.size(); ++i) {
            z_stream z{};
            // Negative window bits give raw deflate without zlib's header and trailer, as a zip
            // entry stores it. Level, memory level and strategy all shape the output, so the byte
            // comparison holds only while they match the package's.
            deflateInit2(&z, 2, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
            // The dictionary lets matches reach back into the previous block, which the reader has
            // already inflated by then. It must be set before the first deflate call.
            if (i > 0) {
                const std::string& before = inputs[i - 1];
                const size_t keep = std::min(before.size(), kWindow);
                deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(before.data() + before.size() - keep),
                                     static_cast<uInt>(keep));
            }
            // The single deflate call below must fit its whole output; the extra 64 bytes leave
            // room for the marker a sync flush adds.
            std::string out(deflateBound(&z, inputs[i].size()) + 64, '\0');
            z.next_in = reinterpret_cast<Bytef*>(inputs[i].data());
            z.avail_in = static_cast<uInt>(inputs[i].size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            // A sync flush ends on a byte boundary without marking the stream as finished, so the
            // outputs can simply be joined. Z_FINISH on an earlier block would make a reader stop
            // there.
            deflate(&z, i + 1 == inputs.size() ? Z_FINISH : Z_SYNC_FLUSH);
            raw.append(out.data(), out.size() - z.avail_out);
            deflateEnd(&z);
        }
        return raw;
    };
    for (const Case& c : {Case{"pieces of unequal blocks", Rows(2'000'000), 100'003},
                          Case{"blocks of whole pieces", Rows(1'100'000).substr(0, 1024 * 1024), 256 * 1024},
                          Case{"many small pieces", Rows(3'000'000), 45'000}}) {
        for (bool separable : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (separable ? ", made apart" : ", made in order"));
            const std::string path = folder.Native("blocks.zip");
            MakePackage(path);
            ZipPackage package(path, L"package.zip");
            PutPieces(package, c.bytes, c.piece, separable);
            package.Commit();
            Entry entry = EntryOf(path, "old.xml");
            EXPECT_EQ(entry.bytes, c.bytes);
            EXPECT_TRUE(entry.raw == blocks(c.bytes, c.piece)) << entry.raw.size() << " bytes";
        }
    }
    // A piece that cannot be made fails the save, wherever it is, in a part of one block or more.
    const std::string path = folder.Native("package.zip");
    MakePackage(path);
    const std::string large = Rows(2'000'000), small = Rows(200'000);
    // Pieces are 16,000 bytes, so the large text has about 125 of them: 0 and 7 fall in the first
    // block, 120 near the end. The small text stays within one block.
    for (auto [text, failAt] : {std::pair{&large, 0}, {&large, 7}, {&large, 120}, {&small, 5}}) {
        SCOPED_TRACE(failAt);
        ZipPackage package(path, L"package.zip");
        package.PutStream("old.xml", [text = *text, failAt] {
            return std::make_unique<SeparablePieces>(text, 16'000, failAt);
        });
        EXPECT_THROW(package.Commit(), kr::office::OfficeError);
        EXPECT_EQ(EntryOf(path, "old.xml").bytes, std::string(2000, 'o'));
        EXPECT_TRUE(package.HasChanges());
    }
}

}  // namespace
