#include "host/office/ZipPackage.h"

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "host/office/OfficeError.h"
#include "host/win/kernel/Utf.h"

namespace kr::office {

namespace {

// libzip's default level is 9. Small parts get 6, as the spreadsheet programs write them; the big
// streamed parts (sheet data, shared strings) get 2, which deflates sheet XML four times as fast as
// 6 for a fifth more bytes, so that saving a large report is not dominated by compression.
constexpr zip_uint32_t kCompressionLevel = 6;
constexpr zip_uint32_t kStreamCompressionLevel = 2;

// Sets deflate at a level. libzip 1.7 forgets the level when the method named equals the one the
// entry had before (a replaced deflated entry, or ZIP_CM_DEFAULT for a new one), so the other
// spelling of deflate is named.
bool WasDeflated(zip_t* z, zip_int64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    return index >= 0 && zip_stat_index(z, static_cast<zip_uint64_t>(index), ZIP_FL_UNCHANGED, &st) == 0 &&
           (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE;
}

void SetCompression(zip_t* z, zip_uint64_t index, zip_uint32_t level, bool wasDeflated) {
    zip_set_file_compression(z, index, wasDeflated ? ZIP_CM_DEFAULT : ZIP_CM_DEFLATE, level);
}

// A streamed part deflated here rather than by libzip: its bytes are produced (and their CRC
// taken) on a thread of its own while libzip reads the deflated bytes, so that writing the XML
// and compressing it overlap. A part up to one block is written as libzip's own deflate writes
// it: the same level, window and memory level, fed without flushes, and a small part that
// deflate does not make smaller is stored where libzip would store it. A larger part is deflated
// a block at a time on several threads, each block with the window of the one before it as its
// dictionary and ended by a sync flush, the last one ending the stream: one valid deflate stream,
// about as long as libzip's (a few bytes a block either way).
class DeflatedSource {
public:
    // canStore: the entry's method is the default one, under which libzip stores such a part.
    DeflatedSource(std::unique_ptr<ChunkSource> chunks, int level, bool canStore)
        : m_chunks(std::move(chunks)), m_level(level), m_canStore(canStore) {
        zip_error_init(&m_error);
    }
    ~DeflatedSource() {
        StopProducer();
        zip_error_fini(&m_error);
    }

    // Starts making the part's bytes before libzip opens the source (the first open takes them
    // up), so that a part is made and deflated while the one before it is written.
    void Start() {
        if (!m_producer.joinable()) m_early = Launch();
    }
    // The streamed part written after this one: started when this one is opened, so that at most
    // two parts are under way at a time.
    void SetNext(DeflatedSource* next) { m_next = next; }

    static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* self = static_cast<DeflatedSource*>(userdata);
        switch (cmd) {
            case ZIP_SOURCE_OPEN: {
                const zip_int64_t opened = self->Open();
                if (self->m_next) std::exchange(self->m_next, nullptr)->Start();
                return opened;
            }
            case ZIP_SOURCE_READ:
                return self->Read(static_cast<Bytef*>(data), len);
            case ZIP_SOURCE_CLOSE:
                self->StopProducer();
                return 0;
            case ZIP_SOURCE_STAT: {
                if (len < sizeof(zip_stat_t)) return -1;
                auto* st = static_cast<zip_stat_t*>(data);
                zip_stat_init(st);
                // The size stays unknown until the end (as for a plain stream, the entry gets its
                // zip64 field), the method is known from the start.
                st->valid |= ZIP_STAT_COMP_METHOD;
                st->comp_method = self->m_stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
                if (self->m_finished) {
                    st->valid |= ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
                    st->size = self->m_size;
                    st->crc = self->m_crc;
                    st->comp_size = self->m_compSize;
                }
                return sizeof(*st);
            }
            case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
                if (len < sizeof(zip_file_attributes_t)) return -1;
                auto* attributes = static_cast<zip_file_attributes_t*>(data);
                // As libzip's deflate says them: version 2.0, and the "fast" option bits below level 3.
                attributes->valid |=
                    ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
                attributes->version_needed = 20;
                attributes->general_purpose_bit_mask = 0x0836;
                attributes->general_purpose_bit_flags = self->m_stored      ? 0
                                                        : self->m_level < 3 ? 2 << 1
                                                        : self->m_level > 7 ? 1 << 1
                                                                            : 0;
                return sizeof(*attributes);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&self->m_error, data, len);
            case ZIP_SOURCE_FREE:
                delete self;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                      ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
            default:
                zip_error_set(&self->m_error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

private:
    // libzip reads its input in pieces of this size; a part within one piece may be stored.
    static constexpr size_t kLibzipPiece = 8192;
    // A large part is deflated in blocks of about this size, on up to kWorkers threads at once;
    // each block starts with the deflate window (32 KiB) of the one before.
    static constexpr size_t kBlock = 256 * 1024;
    static constexpr size_t kWindow = 32 * 1024;
    static constexpr size_t kWorkers = 6;
    // Blocks held beyond kWorkers: at most kWorkers + kMaxWaiting blocks are held at once, up to
    // kWorkers of them being deflated and the rest deflated and waiting for libzip.
    static constexpr size_t kMaxWaiting = 2;
    // The pieces of a source that makes them apart are made on this many threads, at most kAhead
    // pieces beyond the one handed on.
    static constexpr size_t kPieceWorkers = 3;
    static constexpr size_t kAhead = 8;

    // A block of a large part, deflated on a thread of its own.
    struct Block {
        std::string input;
        std::string dictionary;  // the end of the block before
        bool last = false;
        std::string output;
        std::future<bool> done;
        bool finished = false;  // deflated (or failed); under the mutex
        bool taken = false;
        size_t pos = 0;
    };

    zip_int64_t Open() {
        if (m_early) {
            m_early = false;
            return 0;
        }
        StopProducer();
        return Launch() ? 0 : -1;
    }

    bool Launch() {
        m_finished = m_stored = m_started = false;
        m_small.clear();
        m_smallPos = 0;
        m_size = m_compSize = 0;
        m_crc = 0;
        m_parallel = m_allSubmitted = false;
        m_building.clear();
        m_lastTail.clear();
        m_blocks.clear();
        m_underWay = 0;
        m_failed = m_stop = false;
        m_firstInput.clear();
        m_firstHanded = m_smallReady = false;
        m_smallInput.clear();
        m_smallDeflated.clear();
        try {
            m_producer = std::thread([this] { Produce(); });
        } catch (...) {
            zip_error_set(&m_error, ZIP_ER_MEMORY, 0);
            return false;
        }
        return true;
    }

    void Produce() {
        try {
            m_chunks->Restart();
            if (const size_t count = m_chunks->PieceCount()) {
                ProducePieces(count);
                return;
            }
            uLong crc = crc32(0, nullptr, 0);
            zip_uint64_t size = 0;
            for (bool more = true; more;) {
                std::string piece;
                more = m_chunks->Next(piece);
                crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
                size += piece.size();
                if (!Hand(std::move(piece), !more, crc, size)) return;
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_failed = true;
            m_ready.notify_one();
        }
    }

    // Hands a piece to the reader, in order (crc and size of the part so far); false when the
    // reader stopped. The input up to one block is kept back: a part that ends within it is
    // deflated here whole, as libzip deflates it, a longer one starts with all of it as one piece.
    bool Hand(std::string piece, bool last, uLong crc, zip_uint64_t size) {
        if (!m_firstHanded) {
            m_firstInput += piece;
            if (m_firstInput.size() <= kBlock) {
                if (!last) {
                    std::lock_guard lock(m_mutex);
                    return !m_stop;
                }
                // One last block with no dictionary: the whole input as one deflate stream, as
                // libzip's deflate writes it.
                Block whole;
                whole.input = std::move(m_firstInput);
                m_firstInput.clear();
                whole.last = true;
                const bool deflatedWhole = Compress(&whole, m_level);
                std::lock_guard lock(m_mutex);
                if (m_stop) return false;
                if (!deflatedWhole) throw std::runtime_error("the part could not be deflated");
                m_smallInput = std::move(whole.input);
                m_smallDeflated = std::move(whole.output);
                m_smallReady = true;
                m_producedCrc = crc;
                m_producedSize = size;
                m_ready.notify_all();
                return true;
            }
            m_building = std::move(m_firstInput);
            m_firstInput.clear();
            m_firstHanded = true;
        } else {
            // Room for a block and a piece of the usual size, rather than twice the block.
            if (m_building.empty()) m_building.reserve(kBlock + kBlock / 4);
            m_building += piece;
        }
        // A block takes pieces until it has at least a block's worth; the last one takes what is
        // left (nothing, when the input ended with a full block).
        if (m_building.size() >= kBlock && !StartBlock(false, crc, size)) return false;
        return !last || StartBlock(true, crc, size);
    }

    // Starts deflating the input gathered (m_building) as the next block, once fewer than
    // kWorkers are under way and fewer than kWorkers + kMaxWaiting are held; false when the reader
    // stopped. The last block also gives the part's checksum and size.
    bool StartBlock(bool last, uLong crc, zip_uint64_t size) {
        auto block = std::make_unique<Block>();
        block->input = std::move(m_building);
        m_building.clear();
        block->last = last;
        block->dictionary = std::move(m_lastTail);
        const size_t keep = std::min(block->input.size(), kWindow);
        m_lastTail.assign(block->input, block->input.size() - keep, keep);
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] {
            return m_stop || (m_underWay < kWorkers && m_blocks.size() < kWorkers + kMaxWaiting);
        });
        if (m_stop) return false;
        Block* b = block.get();
        block->done = std::async(std::launch::async, [this, b] {
            bool ok = false;
            try {
                ok = Compress(b, m_level);
            } catch (...) {
            }
            {
                std::lock_guard lock(m_mutex);
                b->finished = true;
                --m_underWay;
            }
            m_ready.notify_all();
            m_room.notify_all();
            return ok;
        });
        ++m_underWay;
        m_blocks.push_back(std::move(block));
        if (last) {
            m_producedCrc = crc;
            m_producedSize = size;
            m_allSubmitted = true;
        }
        m_ready.notify_all();
        return true;
    }

    // The pieces of a source that can make them apart, made on kPieceWorkers threads at most
    // kAhead beyond the one handed on, each with its own checksum, and handed on in order: the
    // same pieces, in the same order, as Next gives them.
    void ProducePieces(size_t count) {
        struct Made {
            std::string text;
            uLong crc = 0;
            bool ready = false;
        };
        std::vector<Made> made(count);
        std::mutex mutex;
        std::condition_variable changed;
        size_t taken = 0;   // pieces given to a worker
        size_t handed = 0;  // pieces handed on
        bool failed = false, stop = false;
        auto work = [&] {
            for (;;) {
                size_t index = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || failed || taken >= count || taken < handed + kAhead; });
                    if (stop || failed || taken >= count) return;
                    index = taken++;
                }
                std::string text;
                uLong crc = 0;
                bool ok = true;
                try {
                    m_chunks->AppendPiece(index, text);
                    crc = crc32_z(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), text.size());
                } catch (...) {
                    ok = false;
                }
                std::lock_guard lock(mutex);
                if (ok) {
                    made[index].text = std::move(text);
                    made[index].crc = crc;
                    made[index].ready = true;
                } else {
                    failed = true;
                }
                changed.notify_all();
            }
        };
        // The workers are let go and joined however this ends.
        struct Workers {
            std::mutex& mutex;
            std::condition_variable& changed;
            bool& stop;
            std::vector<std::thread> threads;
            ~Workers() {
                {
                    std::lock_guard lock(mutex);
                    stop = true;
                }
                changed.notify_all();
                for (std::thread& t : threads) t.join();
            }
        } workers{mutex, changed, stop, {}};
        const size_t helpers = std::min(kPieceWorkers, count);
        try {
            for (size_t i = 0; i < helpers; ++i) workers.threads.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads, or none: then the pieces are made here, one after the other.
        }
        const bool alone = workers.threads.empty();
        uLong crc = crc32(0, nullptr, 0);
        zip_uint64_t size = 0;
        for (size_t i = 0; i < count; ++i) {
            std::string piece;
            uLong pieceCrc = 0;
            if (alone) {
                m_chunks->AppendPiece(i, piece);
                crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
                size += piece.size();
                if (!Hand(std::move(piece), i + 1 == count, crc, size)) return;
                continue;
            }
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return made[i].ready || failed; });
                if (!made[i].ready) throw std::runtime_error("a piece of the part could not be made");
                piece = std::move(made[i].text);
                pieceCrc = made[i].crc;
                handed = i + 1;
            }
            changed.notify_all();
            crc = crc32_combine(crc, pieceCrc, static_cast<z_off_t>(piece.size()));
            size += piece.size();
            if (!Hand(std::move(piece), i + 1 == count, crc, size)) return;
        }
    }

    void StopProducer() {
        if (m_producer.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
                m_room.notify_all();
            }
            m_producer.join();
        }
        m_blocks.clear();  // waits for the blocks under way
    }

    zip_int64_t Read(Bytef* out, zip_uint64_t len) {
        if (!m_started) {
            m_started = true;
            if (!TakeFirstBlock(len)) return -1;
        }
        if (m_parallel) return ReadBlocks(out, len);
        size_t n = std::min<size_t>(len, m_small.size() - m_smallPos);
        std::memcpy(out, m_small.data() + m_smallPos, n);
        m_smallPos += n;
        return static_cast<zip_int64_t>(n);
    }

    // A part that ends within one block comes deflated whole as one stream; where libzip may
    // store the part, one that ends within libzip's first piece is stored when deflate did not
    // make it smaller (and it fits the first read of len bytes). A longer part comes in blocks.
    bool TakeFirstBlock(zip_uint64_t len) {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_failed || m_smallReady || !m_blocks.empty(); });
        if (m_smallReady) {
            m_crc = m_producedCrc;
            m_size = m_producedSize;
            m_finished = true;
            const std::string& input = m_smallInput;
            if (m_canStore && input.size() <= kLibzipPiece && input.size() <= m_smallDeflated.size() &&
                m_smallDeflated.size() <= len) {
                m_stored = true;
                m_small = std::move(m_smallInput);
            } else {
                m_small = std::move(m_smallDeflated);
            }
            m_compSize = m_small.size();
            return true;
        }
        if (m_blocks.empty()) {
            zip_error_set(&m_error, ZIP_ER_INTERNAL, 0);
            return false;
        }
        m_parallel = true;
        return true;
    }

    static bool Compress(Block* block, int level) {
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        bool ok = block->dictionary.empty() ||
                  deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(block->dictionary.data()),
                                       static_cast<uInt>(block->dictionary.size())) == Z_OK;
        if (ok) {
            block->output.resize(deflateBound(&z, block->input.size()) + 64);
            z.next_in = reinterpret_cast<Bytef*>(block->input.data());
            z.avail_in = static_cast<uInt>(block->input.size());
            z.next_out = reinterpret_cast<Bytef*>(block->output.data());
            z.avail_out = static_cast<uInt>(block->output.size());
            int ret = deflate(&z, block->last ? Z_FINISH : Z_SYNC_FLUSH);
            ok = block->last ? ret == Z_STREAM_END : ret == Z_OK && z.avail_in == 0 && z.avail_out > 0;
            block->output.resize(block->output.size() - z.avail_out);
        }
        deflateEnd(&z);
        return ok;
    }

    // The deflated blocks in order, each as soon as it is done.
    zip_int64_t ReadBlocks(Bytef* out, zip_uint64_t len) {
        zip_uint64_t written = 0;
        while (written < len) {
            Block* block = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] {
                    return m_failed || (m_blocks.empty() ? m_allSubmitted : m_blocks.front()->finished);
                });
                if (!m_blocks.empty() && m_blocks.front()->finished) {
                    block = m_blocks.front().get();
                } else if (m_blocks.empty() && m_allSubmitted) {
                    break;  // the last block's pop below already gave the checksum and size
                } else {
                    zip_error_set(&m_error, ZIP_ER_INTERNAL, 0);
                    return -1;
                }
            }
            if (!block->taken) {
                bool ok = false;
                try {
                    ok = block->done.get();
                } catch (...) {
                }
                if (!ok) {
                    zip_error_set(&m_error, ZIP_ER_ZLIB, 0);
                    return -1;
                }
                block->taken = true;
            }
            size_t n = std::min<size_t>(len - written, block->output.size() - block->pos);
            std::memcpy(out + written, block->output.data() + block->pos, n);
            block->pos += n;
            written += n;
            if (block->pos == block->output.size()) {
                std::unique_ptr<Block> done;
                {
                    std::lock_guard lock(m_mutex);
                    done = std::move(m_blocks.front());
                    m_blocks.pop_front();
                    if (m_blocks.empty() && m_allSubmitted) {
                        m_crc = m_producedCrc;
                        m_size = m_producedSize;
                        m_finished = true;
                    }
                }
                m_room.notify_all();
            }
        }
        m_compSize += written;
        return static_cast<zip_int64_t>(written);
    }

    std::unique_ptr<ChunkSource> m_chunks;
    const int m_level;
    const bool m_canStore;
    zip_error_t m_error;

    bool m_early = false;  // started before libzip opened the source
    DeflatedSource* m_next = nullptr;
    bool m_started = false, m_finished = false, m_stored = false;
    std::string m_small;  // a small part's whole bytes as written
    size_t m_smallPos = 0;
    zip_uint64_t m_size = 0, m_compSize = 0;
    uLong m_crc = 0;

    std::thread m_producer;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    uLong m_producedCrc = 0;
    zip_uint64_t m_producedSize = 0;

    bool m_parallel = false;
    // Under the mutex: the blocks started and not yet read (in order), how many of them are
    // being deflated, whether the last one is among them.
    std::deque<std::unique_ptr<Block>> m_blocks;
    size_t m_underWay = 0;
    bool m_allSubmitted = false;
    bool m_failed = false, m_stop = false;

    // The producer's: the input kept back up to one block, and whether it was handed on; the
    // input of the next block, and the end of the block started last.
    std::string m_firstInput;
    bool m_firstHanded = false;
    std::string m_building;
    std::string m_lastTail;
    // Under the mutex: a part that ended within one block, whole and deflated.
    bool m_smallReady = false;
    std::string m_smallInput, m_smallDeflated;
};

HRESULT CodeOfSystemError(int sys) {
    switch (sys) {
        case EACCES:
        case EPERM:
        case EROFS:
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        case ENOSPC:
        case EDQUOT:
            return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
        case ENOENT:
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        default:
            return E_FAIL;
    }
}

}  // namespace

ZipPackage::ZipPackage(std::string nativePath, std::wstring displayName)
    : m_native(std::move(nativePath)), m_display(std::move(displayName)) {
    Reopen();
}

ZipPackage::~ZipPackage() {
    if (m_zip) zip_discard(m_zip);
}

void ZipPackage::Reopen() {
    int code = 0;
    m_zip = zip_open(m_native.c_str(), ZIP_CHECKCONS, &code);
    if (m_zip) return;
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::wstring detail = KrFromUtf8(zip_error_strerror(&error));
    int sys = zip_error_code_system(&error);
    zip_error_fini(&error);
    if ((code == ZIP_ER_OPEN || code == ZIP_ER_READ) && sys != 0) {
        throw OfficeError(sys == ENOENT ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) : CodeOfSystemError(sys),
                          L"The workbook '" + m_display + L"' cannot be opened: " + detail + L".");
    }
    // Whatever libzip makes of it (no zip, a truncated one, an inconsistent directory), the file is
    // not a package the application can open.
    ThrowNotWorkbook(m_display);
}

std::string ZipPackage::Key(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

const ZipPackage::Change* ZipPackage::Staged(std::string_view name) const {
    auto it = m_staged.find(Key(name));
    return it == m_staged.end() ? nullptr : &it->second;
}

std::optional<std::string> ZipPackage::StoredName(std::string_view name) const {
    if (!m_zip) return std::nullopt;
    std::string text(name);
    zip_int64_t index = zip_name_locate(m_zip, text.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    const char* stored = zip_get_name(m_zip, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    return stored ? std::optional<std::string>(stored) : std::nullopt;
}

std::optional<std::string> ZipPackage::Find(std::string_view name) const {
    if (const Change* change = Staged(name)) {
        if (std::holds_alternative<Removed>(change->what)) return std::nullopt;
        return change->name;
    }
    return StoredName(name);
}

std::string ZipPackage::Read(std::string_view name) const {
    if (const Change* change = Staged(name)) {
        if (const auto* bytes = std::get_if<std::string>(&change->what)) return *bytes;
        if (const auto* make = std::get_if<Maker>(&change->what)) {
            std::unique_ptr<ChunkSource> chunks = (*make)();
            std::string out;
            chunks->Restart();
            while (chunks->Next(out)) {
            }
            return out;
        }
        ThrowDamaged(m_display, L"missing part " + KrFromUtf8(name));
    }
    if (!m_zip) ThrowDamaged(m_display, L"the file is no longer open");
    std::string text(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, text.c_str(), ZIP_FL_NOCASE, &st) != 0)
        ThrowDamaged(m_display, L"missing part " + KrFromUtf8(name));
    zip_file_t* file = zip_fopen(m_zip, text.c_str(), ZIP_FL_NOCASE);
    if (!file) ThrowDamaged(m_display, KrFromUtf8(zip_strerror(m_zip)));
    // The declared size is checked before anything is inflated, and held to while inflating: a
    // part that declares a few bytes and inflates to gigabytes (a zip bomb) is refused as soon as
    // it overruns.
    const bool declared = (st.valid & ZIP_STAT_SIZE) != 0;
    if (declared && st.size > kMaxPartSize) {
        zip_fclose(file);
        ThrowTooLarge(m_display, KrFromUtf8(name));
    }
    std::string out;
    if (declared) out.reserve(static_cast<size_t>(st.size));
    char chunk[65536];
    for (;;) {
        zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) {
            std::wstring detail = KrFromUtf8(zip_file_strerror(file));
            zip_fclose(file);
            ThrowDamaged(m_display, KrFromUtf8(name) + L": " + detail);
        }
        if (n == 0) break;
        if ((declared && out.size() + static_cast<size_t>(n) > st.size) ||
            out.size() + static_cast<size_t>(n) > kMaxPartSize) {
            zip_fclose(file);
            if (declared && out.size() + static_cast<size_t>(n) > st.size)
                ThrowDamaged(m_display, KrFromUtf8(name) + L" holds more than its declared size");
            ThrowTooLarge(m_display, KrFromUtf8(name));
        }
        out.append(chunk, static_cast<size_t>(n));
    }
    if (declared && out.size() != st.size) {
        zip_fclose(file);
        ThrowDamaged(m_display, KrFromUtf8(name) + L" is shorter than its declared size");
    }
    zip_fclose(file);
    return out;
}

std::vector<std::string> ZipPackage::Names() const {
    std::vector<std::string> names;
    zip_int64_t count = m_zip ? zip_get_num_entries(m_zip, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) continue;
        const Change* change = Staged(name);
        if (change && std::holds_alternative<Removed>(change->what)) continue;
        names.emplace_back(name);
    }
    for (const std::string& key : m_addedOrder) {
        auto it = m_staged.find(key);
        if (it == m_staged.end() || std::holds_alternative<Removed>(it->second.what)) continue;
        if (!StoredName(it->second.name)) names.push_back(it->second.name);
    }
    return names;
}

void ZipPackage::Stage(std::string_view name, decltype(Change::what) what) {
    std::string key = Key(name);
    // An existing part keeps its stored spelling.
    std::string stored = StoredName(name).value_or(std::string(name));
    auto it = m_staged.find(key);
    if (it == m_staged.end()) {
        m_addedOrder.push_back(key);
        m_staged.emplace(key, Change{std::move(stored), std::move(what)});
    } else {
        it->second = Change{std::move(stored), std::move(what)};
    }
}

void ZipPackage::Put(std::string_view name, std::string bytes) { Stage(name, std::move(bytes)); }

void ZipPackage::PutStream(std::string_view name, std::function<std::unique_ptr<ChunkSource>()> make) {
    Stage(name, std::move(make));
}

void ZipPackage::Remove(std::string_view name) { Stage(name, Removed{}); }

bool ZipPackage::Apply(zip_t* z) const {
    std::vector<std::pair<zip_uint64_t, DeflatedSource*>> streams;  // by the entry they write
    for (const std::string& key : m_addedOrder) {
        const Change& change = m_staged.at(key);
        zip_int64_t index = zip_name_locate(z, change.name.c_str(), 0);
        if (std::holds_alternative<Removed>(change.what)) {
            if (index >= 0 && zip_delete(z, static_cast<zip_uint64_t>(index)) != 0) return false;
            continue;
        }
        const bool wasDeflated = WasDeflated(z, index);
        zip_source_t* source = nullptr;
        if (const auto* bytes = std::get_if<std::string>(&change.what)) {
            source = zip_source_buffer(z, bytes->data(), bytes->size(), 0);
        } else {
            auto* stream =
                new DeflatedSource(std::get<Maker>(change.what)(), kStreamCompressionLevel, wasDeflated);
            source = zip_source_function(z, &DeflatedSource::Callback, stream);
            if (!source)
                delete stream;
            else
                streams.emplace_back(0, stream);
        }
        if (!source) return false;
        auto forget = [&] {
            if (std::holds_alternative<Maker>(change.what)) streams.pop_back();
            zip_source_free(source);
            return false;
        };
        if (index >= 0) {
            if (zip_file_replace(z, static_cast<zip_uint64_t>(index), source, 0) != 0) return forget();
        } else {
            index = zip_file_add(z, change.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) return forget();
        }
        if (std::holds_alternative<Maker>(change.what)) streams.back().first = static_cast<zip_uint64_t>(index);
        SetCompression(
            z, static_cast<zip_uint64_t>(index),
            std::holds_alternative<Maker>(change.what) ? kStreamCompressionLevel : kCompressionLevel,
            wasDeflated);
    }
    // libzip writes the entries in their order: the first streamed part starts now, each further
    // one when the one before it is opened.
    std::sort(streams.begin(), streams.end());
    for (size_t i = 0; i + 1 < streams.size(); ++i) streams[i].second->SetNext(streams[i + 1].second);
    if (!streams.empty()) streams.front().second->Start();
    return true;
}

[[noreturn]] void ZipPackage::Fail(zip_t* z, const std::wstring& display) {
    zip_error_t* error = zip_get_error(z);
    int sys = zip_error_code_system(error);
    HRESULT hr = zip_error_code_zip(error) == ZIP_ER_MEMORY ? E_OUTOFMEMORY : CodeOfSystemError(sys);
    std::wstring detail = KrFromUtf8(zip_error_strerror(error));
    throw OfficeError(hr, L"The workbook '" + display + L"' cannot be saved: " + detail + L".");
}

void ZipPackage::Commit() {
    if (m_staged.empty()) return;
    if (!m_zip) Reopen();
    if (!Apply(m_zip) || zip_close(m_zip) != 0) {
        zip_t* z = m_zip;
        try {
            Fail(z, m_display);
        } catch (...) {
            zip_unchange_all(z);
            zip_error_clear(z);
            throw;
        }
    }
    m_zip = nullptr;
    m_staged.clear();
    m_addedOrder.clear();
    Reopen();
}

void ZipPackage::CommitTo(const std::string& nativeTarget, const std::wstring& display) const {
    // The opened file is copied (with its permissions) to a temporary file beside the target, the
    // changes are written into that, and it is renamed over the target: the opened file is never
    // touched, and a failure leaves the target as it was.
    std::string folder = nativeTarget.substr(0, nativeTarget.rfind('/') + 1);
    std::string temp = folder + ".~kr-save-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw OfficeError(CodeOfSystemError(errno), L"The workbook '" + display + L"' cannot be saved: " +
                                                        KrFromUtf8(std::strerror(errno)) + L".");
    ::close(fd);
    auto discard = [&] { std::remove(temp.c_str()); };
    std::error_code copied;
    std::filesystem::copy_file(m_native, temp, std::filesystem::copy_options::overwrite_existing, copied);
    if (copied) {
        discard();
        throw OfficeError(
            CodeOfSystemError(copied.value()),
            L"The workbook '" + display + L"' cannot be saved: " + KrFromUtf8(copied.message()) + L".");
    }
    if (!m_staged.empty()) {
        int code = 0;
        zip_t* z = zip_open(temp.c_str(), 0, &code);
        if (!z) {
            discard();
            ThrowDamaged(m_display, L"the file cannot be read again");
        }
        if (!Apply(z) || zip_close(z) != 0) {
            try {
                Fail(z, display);
            } catch (...) {
                zip_discard(z);
                discard();
                throw;
            }
        }
    }
    if (std::rename(temp.c_str(), nativeTarget.c_str()) != 0) {
        int sys = errno;
        discard();
        throw OfficeError(CodeOfSystemError(sys), L"The workbook '" + display + L"' cannot be saved: " +
                                                      KrFromUtf8(std::strerror(sys)) + L".");
    }
}

}  // namespace kr::office
