#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::capture {

// The first executable named `program` on PATH, or nothing.
[[nodiscard]] std::optional<std::string> find_on_path(std::string_view program);

// An encoder process fed through its standard input. It runs in a process
// group of its own, so a Ctrl-C at the terminal reaches only the capture,
// which then decides what to do with it. Its diagnostics go to a scratch
// file, whose last lines explain a failure. However it ends, it is waited
// for together with any process it started in its group (this process
// becomes their subreaper when it starts one), so nothing it began outlives
// it.
class EncoderProcess {
public:
    // Starts `executable` with `arguments` (without the program name), in
    // this process's environment plus those `environment` entries
    // (NAME=VALUE) whose names it does not set.
    [[nodiscard]] static std::expected<EncoderProcess, std::string>
    start(const std::string& executable, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment = {});

    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;
    EncoderProcess(EncoderProcess&& other) noexcept;
    EncoderProcess& operator=(EncoderProcess&&) = delete;
    // A process still running is killed and reaped.
    ~EncoderProcess();

    // All of `bytes`, or why not (the process died: its last lines).
    [[nodiscard]] std::expected<void, std::string> write(std::span<const std::byte> bytes);

    // Closes its input and waits: success only for exit status 0.
    [[nodiscard]] std::expected<void, std::string> finish();

    // Stops it and what it started at once (interrupted capture).
    void kill() noexcept;

private:
    EncoderProcess(pid_t pid, int input, std::string log_path) noexcept
        : pid_(pid), input_(input), log_path_(std::move(log_path)) {}
    [[nodiscard]] std::string failure(std::string_view what);
    [[nodiscard]] std::string last_lines() const;

    pid_t pid_ = -1;
    int input_ = -1;
    std::string log_path_;
};

} // namespace orvel::capture
