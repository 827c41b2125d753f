/*
 * Writes a file or a directory under a scratch name beside its destination and renames it into
 * place, so a failure never leaves a partial destination. A ScratchFile owns its scratch path
 * until commit or discard. An empty `path_` means it owns nothing, and moving, committing,
 * discarding and destroying all rely on that. ProvisionalFiles removes paths already in place when
 * it goes, unless keep() has cleared them. write_whole_file joins these steps: it opens the
 * scratch, lets the caller write, checks the stream and the close, then commits.
 */
#include "capture/scratch_file.hpp"

#include "core/fatal.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace orvel::capture {

namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// With destination "out/clip.mp4", suffix ".mp4" and process 1234, the result is
// "out/.clip.mp4.partial-1234.mp4". Because the process id is part of the name, two processes
// writing the same destination use different scratch names.
std::string scratch_name(const std::string& destination, std::string_view suffix) {
    const fs::path target(destination);
    return (target.parent_path() / fmt::format(".{}.partial-{}{}", target.filename().string(), ::getpid(), suffix))
        .string();
}

} // namespace

// `path_` is built from the member `destination_`, since the parameter has already been moved
// from. This works only because `destination_` is declared before `path_`.
ScratchFile::ScratchFile(std::string destination, std::string_view suffix)
    : destination_(std::move(destination)), path_(scratch_name(destination_, suffix)) {}

// Emptying `other.path_` means the moved-from object's destructor removes nothing.
ScratchFile::ScratchFile(ScratchFile&& other) noexcept
    : destination_(std::move(other.destination_)), path_(std::exchange(other.path_, {})) {}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept {
    if (this != &other) {
        // Removes our own scratch first; once `path_` is overwritten, nothing would remove it.
        discard();
        destination_ = std::move(other.destination_);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

ScratchFile::~ScratchFile() { discard(); }

std::expected<void, std::error_code> ScratchFile::commit() {
    if (path_.empty()) fatal("a scratch file committed twice or after it was discarded");
    std::error_code error;
    // Only a directory replacing a directory clears the way. fs::remove takes only an empty
    // directory and leaves a non-empty one where it is. The rename below sets or clears `error`
    // itself.
    if (fs::is_directory(path_, error) && fs::is_directory(destination_, error)) fs::remove(destination_, error);
    fs::rename(path_, destination_, error);
    if (error) {
        // discard() empties `path_`, so a second commit stops the program and the destructor has
        // nothing to remove.
        discard();
        return std::unexpected(error);
    }
    // From here the destructor leaves the destination alone.
    path_.clear();
    return {};
}

void ScratchFile::discard() noexcept {
    if (path_.empty()) return;
    // `path_` is emptied before the removal, so the scratch counts as gone even if removing it
    // fails.
    const std::string path = std::exchange(path_, {});
    // A file or an empty directory goes without allocating, so also when
    // memory has run out; only a directory of frames needs the walk.
    if (std::remove(path.c_str()) == 0) return;
    // remove_all can still throw, for instance when it cannot allocate. Since discard() is
    // noexcept, an escaping exception would end the process.
    try {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    } catch (...) { // NOLINT(bugprone-empty-catch): a removal never fails a capture
    }
}

ProvisionalFiles::~ProvisionalFiles() {
    // Each removal's result is ignored; a path that is already gone is simply skipped.
    for (const std::string& path : paths_) std::remove(path.c_str());
}

std::expected<void, std::string> write_whole_file(const std::string& destination,
                                                  const std::function<void(std::FILE*)>& write) {
    // Every early return below lets the scratch's destructor remove the partial file.
    ScratchFile scratch(destination);
    const auto failed = [&](const std::string& reason) {
        return std::unexpected(fmt::format("cannot write {}: {}", destination, reason));
    };
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(scratch.path().c_str(), "wb"));
    if (file == nullptr) return failed(std::strerror(errno));
    write(file.get());
    // errno is read at once, before fclose can change it. EIO stands in when the stream is flagged
    // but errno is zero.
    const int write_error = std::ferror(file.get()) != 0 ? (errno != 0 ? errno : EIO) : 0;
    // Buffered data reaches the disk, and a full disk shows, only at close.
    if (std::fclose(file.release()) != 0) return failed(std::strerror(errno));
    if (write_error != 0) return failed(std::strerror(write_error));
    // A failed commit has already removed the scratch.
    if (auto committed = scratch.commit(); !committed) return failed(committed.error().message());
    return {};
}

} // namespace orvel::capture
