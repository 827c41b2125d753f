#pragma once

#include <cstdio>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace orvel::capture {

// A file or directory written under a scratch name beside its destination
// and renamed onto it by commit(), so a failure or an interruption never
// leaves a half-written destination. Until it is committed, the owner removes
// the scratch (a directory with all it holds) when it goes: a capture that
// does not finish keeps nothing.
class ScratchFile {
public:
    // Names ".NAME.partial-PID" + `suffix` beside `destination`; creates
    // nothing. The suffix keeps a type a reader judges by the extension.
    explicit ScratchFile(std::string destination, std::string_view suffix = "");

    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&& other) noexcept;
    ~ScratchFile();

    [[nodiscard]] const std::string& path() const noexcept { return path_; }
    [[nodiscard]] const std::string& destination() const noexcept { return destination_; }

    // Renames the scratch onto the destination; an empty directory standing
    // there gives way to a scratch directory. On failure the scratch goes.
    [[nodiscard]] std::expected<void, std::error_code> commit();

    // Removes the scratch now; committing is then a mistake.
    void discard() noexcept;

private:
    std::string destination_;
    std::string path_; // empty once committed, discarded or moved from
};

// Files already in place that a capture takes back unless it finishes: the
// stills, written as their frames come, and the trace. Removed when the owner
// goes, unless kept.
class ProvisionalFiles {
public:
    ProvisionalFiles() = default;
    ProvisionalFiles(const ProvisionalFiles&) = delete;
    ProvisionalFiles& operator=(const ProvisionalFiles&) = delete;
    ProvisionalFiles(ProvisionalFiles&& other) noexcept : paths_(std::exchange(other.paths_, {})) {}
    ProvisionalFiles& operator=(ProvisionalFiles&&) = delete;
    ~ProvisionalFiles();

    void add(std::string path) { paths_.push_back(std::move(path)); }
    void keep() noexcept { paths_.clear(); }

private:
    std::vector<std::string> paths_;
};

// Writes `destination` whole or not at all: `write` fills the open scratch
// file, which replaces `destination` once it is closed without error. An
// exception from `write` leaves no file behind.
[[nodiscard]] std::expected<void, std::string> write_whole_file(const std::string& destination,
                                                                const std::function<void(std::FILE*)>& write);

} // namespace orvel::capture
