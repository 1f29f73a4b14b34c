// The zip container of a workbook. Parts are read from the file as it was opened; changes are
// staged and written by Commit, which lets libzip write a temporary file in the same folder and
// rename it over the workbook: parts that did not change are copied as they are stored
// (compressed bytes included), and a failed write leaves the old file and no temporary one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct zip;

namespace kr::office {

// Produces a part's bytes piece by piece while the package is written, so that big parts are
// never held whole in memory. Restart may be called to produce them again from the start.
class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    virtual void Restart() = 0;
    // Appends the next piece to out; false when there is nothing more.
    virtual bool Next(std::string& out) = 0;
    // A source whose pieces can be made apart from one another (on several threads at once, each
    // piece once) tells how many there are, 0 when it cannot; piece i appended to out is what the
    // i-th call of Next appends after Restart.
    virtual size_t PieceCount() const { return 0; }
    virtual void AppendPiece(size_t index, std::string& out) const {
        (void)index;
        (void)out;
    }
};

// The most bytes one part may hold once inflated. The largest sheet the application itself writes
// within its limits of rows and columns stays far below this in practice; anything beyond is refused
// before it is read, so that a hostile package cannot take the memory of the process.
inline constexpr uint64_t kMaxPartSize = uint64_t{512} << 20;

class ZipPackage {
public:
    // Opens the zip file at a native path; throws OfficeError (damaged) when it is not one.
    // displayName names the file in messages.
    ZipPackage(std::string nativePath, std::wstring displayName);
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // The stored name of a part, found without regard to letter case, staged changes included.
    std::optional<std::string> Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name).has_value(); }
    // The bytes of a part; throws OfficeError (damaged) when it cannot be read.
    std::string Read(std::string_view name) const;
    // Every part name, staged changes included, in the order of the file.
    std::vector<std::string> Names() const;

    void Put(std::string_view name, std::string bytes);
    void PutStream(std::string_view name, std::function<std::unique_ptr<ChunkSource>()> make);
    void Remove(std::string_view name);
    bool HasChanges() const { return !m_staged.empty(); }

    // Writes the staged changes into the file. On failure throws OfficeError and keeps both the
    // file and the staged changes as they were.
    void Commit();
    // Writes the file with the staged changes to another place (a native path, replaced
    // atomically); the opened file and the staged changes stay as they are.
    void CommitTo(const std::string& nativeTarget, const std::wstring& display) const;

    const std::string& NativePath() const { return m_native; }

private:
    struct Removed {};
    using Maker = std::function<std::unique_ptr<ChunkSource>()>;
    struct Change {
        std::string name;  // as it will be stored
        std::variant<Removed, std::string, Maker> what;
    };
    static std::string Key(std::string_view name);
    const Change* Staged(std::string_view name) const;
    std::optional<std::string> StoredName(std::string_view name) const;
    void Reopen();
    void Stage(std::string_view name, decltype(Change::what) what);
    // Puts the staged changes into an open zip; false with the zip's error set.
    bool Apply(zip* z) const;
    [[noreturn]] static void Fail(zip* z, const std::wstring& display);

    std::string m_native;
    std::wstring m_display;
    zip* m_zip = nullptr;
    std::map<std::string, Change> m_staged;  // by lower-case name
    std::vector<std::string> m_addedOrder;   // new names, in the order they were staged
};

}  // namespace kr::office
