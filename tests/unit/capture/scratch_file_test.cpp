/*
 * Exercises the capture's scratch-file helpers in a per-process temporary directory. A
 * ScratchFile's bytes reach its destination only through commit() and are removed otherwise.
 * write_whole_file leaves either the whole file or nothing, plus a message. ProvisionalFiles
 * removes the paths it was given unless told to keep them. Every case checks the directory tree
 * afterwards, so each loop clears the destination before the next case, and the fixture removes
 * the whole directory at the end.
 */
#include "capture/scratch_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvel::capture::ProvisionalFiles;
using orvel::capture::ScratchFile;
using orvel::capture::write_whole_file;

class CaptureScratchFile : public ::testing::Test {
protected:
    CaptureScratchFile() { fs::create_directories(directory_); }
    ~CaptureScratchFile() override {
        std::error_code ignored;
        // Removal errors go into the error_code instead of being thrown from the destructor.
        fs::remove_all(directory_, ignored);
    }

    [[nodiscard]] std::string path(const std::string& name) const { return (directory_ / name).string(); }

    // Every entry, files inside directories too, sorted.
    [[nodiscard]] std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(directory_)) {
            // Paths are relative to the fixture directory, so a scratch directory and its file
            // show up as "out" and "out/frame". Sorting makes the order independent of the
            // iterator.
            names.push_back(fs::relative(entry.path(), directory_).string());
        }
        std::ranges::sort(names);
        return names;
    }

    static void write_text(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

    static std::string text_of(const std::string& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The process id keeps test runs in separate processes from sharing one directory.
    const fs::path directory_ = fs::temp_directory_path() / ("orvel-scratch-file-" + std::to_string(::getpid()));
};

TEST_F(CaptureScratchFile, OnlyACommittedScratchReachesItsDestination) {
    const struct {
        const char* name;
        bool directory;       // a scratch directory with a file in it, or a file
        bool committed;       // commit() called before the owner goes
        bool moved;           // the owner handed on to another first
        const char* existing; // what stands at the destination before: nothing, a file, an empty directory
        std::vector<std::string> after;
    } cases[] = {
        {"a file dropped", false, false, false, nullptr, {}},
        {"a file committed", false, true, false, nullptr, {"out"}},
        {"a file committed over an earlier one", false, true, false, "file", {"out"}},
        {"a file dropped leaves the earlier one", false, false, false, "file", {"out"}},
        {"a directory dropped with what it holds", true, false, false, nullptr, {}},
        {"a directory committed", true, true, false, nullptr, {"out", "out/frame"}},
        {"a directory committed onto an empty one", true, true, false, "directory", {"out", "out/frame"}},
        {"a moved owner drops once", false, false, true, nullptr, {}},
        {"a moved owner commits", true, true, true, nullptr, {"out", "out/frame"}},
    };
    for (const auto& c : cases) {
        // Clears whatever the previous case left at the destination; remove_all of a missing path
        // is not an error.
        fs::remove_all(path("out"));
        if (c.existing != nullptr && std::string(c.existing) == "file") write_text(path("out"), "earlier");
        if (c.existing != nullptr && std::string(c.existing) == "directory") fs::create_directory(path("out"));
        {
            // Held in an optional so the moved case can destroy the original owner and put the
            // moved one back in its place.
            std::optional<ScratchFile> scratch(std::in_place, path("out"), ".mp4");
            EXPECT_EQ(scratch->destination(), path("out")) << c.name;
            EXPECT_TRUE(scratch->path().ends_with(".mp4")) << c.name;
            if (c.directory) {
                // Here the scratch path becomes a directory, so commit and drop are checked on a
                // tree as well as on a plain file.
                fs::create_directory(scratch->path());
                write_text(scratch->path() + "/frame", "new");
            } else {
                write_text(scratch->path(), "new");
            }
            if (c.moved) {
                ScratchFile moved(std::move(*scratch));
                scratch.reset(); // the moved-from owner goes first and must not remove anything
                scratch.emplace(std::move(moved));
            }
            if (c.committed) {
                const auto committed = scratch->commit();
                EXPECT_TRUE(committed.has_value()) << c.name << ": " << committed.error().message();
            }
        }
        // This runs after the inner scope has closed, so an uncommitted owner's destructor has
        // already run. A dropped scratch leaves no entry, while a file that stood there earlier
        // remains.
        EXPECT_EQ(entries(), c.after) << c.name;
        if (!c.directory && c.committed) {
            EXPECT_EQ(text_of(path("out")), "new") << c.name;
        }
        // An uncommitted scratch must leave whatever already stood at the destination as it was.
        if (!c.committed && c.existing != nullptr && std::string(c.existing) == "file") {
            EXPECT_EQ(text_of(path("out")), "earlier") << c.name;
        }
    }
}

TEST_F(CaptureScratchFile, AFailedCommitRemovesTheScratchAndSaysWhy) {
    // out holds a file, so committing a scratch directory onto it fails, unlike the
    // empty-directory case above.
    fs::create_directories(path("out/kept"));
    ScratchFile scratch(path("out"));
    fs::create_directory(scratch.path());
    const auto committed = scratch.commit();
    ASSERT_FALSE(committed.has_value()) << "a directory that is not empty gives way to nothing";
    EXPECT_EQ(committed.error(), std::errc::directory_not_empty);
    EXPECT_EQ(entries(), (std::vector<std::string>{"out", "out/kept"}));
}

TEST_F(CaptureScratchFile, AWholeFileOrNone) {
    const struct {
        const char* name;
        std::string destination;
        // Lambdas without captures convert to this plain function pointer, which is given the open
        // stream to fill.
        void (*write)(std::FILE*);
        std::string error; // empty: written
        std::vector<std::string> after;
    } cases[] = {
        {"written", path("a.txt"), [](std::FILE* file) { std::fputs("text", file); }, "", {"a.txt"}},
        {"no such directory",
         path("missing/a.txt"),
         [](std::FILE* file) { std::fputs("text", file); },
         "cannot write " + path("missing/a.txt") + ": No such file or directory",
         {}},
        {"a write that fails",
         path("b.txt"),
         [](std::FILE* file) {
             // Reading a stream opened for writing only sets its error flag.
             (void)std::fgetc(file);
             // The expected message shows that this errno is the one reported, once the stream's
             // error flag has marked the write as failed.
             errno = ENOSPC;
         },
         "cannot write " + path("b.txt") + ": No space left on device",
         {}},
    };
    for (const auto& c : cases) {
        const auto written = write_whole_file(c.destination, c.write);
        EXPECT_EQ(written.has_value() ? std::string() : written.error(), c.error) << c.name;
        EXPECT_EQ(entries(), c.after) << c.name;
        // Removes the written file so the next case starts from an empty directory.
        fs::remove_all(c.destination);
    }
    EXPECT_THROW((void)write_whole_file(path("c.txt"),
                                        [](std::FILE* file) {
                                            std::fputs("half", file);
                                            throw std::runtime_error("out of room");
                                        }),
                 std::runtime_error);
    EXPECT_EQ(entries(), std::vector<std::string>{}) << "an exception leaves nothing behind";
}

TEST_F(CaptureScratchFile, ProvisionalFilesGoUnlessKept) {
    // Each pass recreates both files, so the kept pass does not depend on the dropped pass having
    // removed them.
    for (const bool kept : {false, true}) {
        write_text(path("still.png"), "x");
        write_text(path("trace.json"), "x");
        {
            ProvisionalFiles files;
            files.add(path("still.png"));
            // In the kept pass still.png survives even though it was added before the move. So the
            // move hands over the list, and destroying the moved-from object removes nothing.
            ProvisionalFiles moved(std::move(files));
            moved.add(path("trace.json"));
            if (kept) moved.keep();
        }
        const std::vector<std::string> expected =
            kept ? std::vector<std::string>{"still.png", "trace.json"} : std::vector<std::string>{};
        EXPECT_EQ(entries(), expected) << (kept ? "kept" : "dropped");
    }
}

} // namespace
