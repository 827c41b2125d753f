#include "capture/encoder_process.hpp"

#include "capture/child_environment.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace orvel::capture {

namespace {

constexpr std::size_t tail_lines = 8;

// Ends the encoder and everything it started: `now` kills it first,
// otherwise it is waited for. Once the leader has ended (and, not yet
// reaped, still holds its pid and so its group's id), whatever it left
// running in its process group is killed, and all of them are reaped. An
// encoder may be a script whose own children would otherwise outlive it; as
// their subreaper (see `start`) this process inherits them when their parent
// dies, so waiting on the group waits for every one. The leader's raw wait
// status.
int end_group(pid_t leader, bool now) noexcept {
    if (now) ::kill(-leader, SIGKILL);
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    ::kill(-leader, SIGKILL);
    int leader_status = 0;
    while (true) {
        int status = 0;
        const pid_t reaped = ::waitpid(-leader, &status, 0);
        if (reaped < 0) {
            if (errno == EINTR) continue;
            return leader_status;
        }
        if (reaped == leader) leader_status = status;
    }
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) return fmt::format("exited with status {}", WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return fmt::format("was killed by signal {}", WTERMSIG(status));
    return "stopped in an unknown way";
}

} // namespace

std::optional<std::string> find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        const std::string candidate = fmt::format("{}/{}", dir.empty() ? "." : dir, program);
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

std::expected<EncoderProcess, std::string> EncoderProcess::start(const std::string& executable,
                                                                 const std::vector<std::string>& arguments,
                                                                 const std::vector<std::string>& environment) {
    char log_template[] = "/tmp/orvel-capture-encoder-XXXXXX";
    // Close-on-exec: the encoder gets the log as its standard error only.
    const int log = ::mkostemp(log_template, O_CLOEXEC);
    if (log < 0) return std::unexpected(fmt::format("cannot make a scratch file: {}", std::strerror(errno)));

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ::close(log);
        ::unlink(log_template);
        return std::unexpected(fmt::format("cannot make a pipe: {}", std::strerror(errno)));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    // The capture ignores SIGPIPE to see write errors; the child gets the default back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> child_env = child_environment(environ, environment);
    std::vector<char*> envp;
    for (const std::string& entry : child_env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // Orphans of the encoder's own children come to this process, so ending
    // the encoder can wait for them too. Best effort: without it only the
    // encoder itself is waited for.
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipe_fds[0]);
    ::close(log);
    // A frame is megabytes: a larger pipe takes it in far fewer round trips
    // between the two processes. Best effort; the default still works.
    (void)::fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);
    if (spawned != 0) {
        ::close(pipe_fds[1]);
        ::unlink(log_template);
        return std::unexpected(fmt::format("cannot start {}: {}", executable, std::strerror(spawned)));
    }
    return EncoderProcess(pid, pipe_fds[1], log_template);
}

EncoderProcess::EncoderProcess(EncoderProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), input_(std::exchange(other.input_, -1)),
      log_path_(std::move(other.log_path_)) {
    other.log_path_.clear();
}

EncoderProcess::~EncoderProcess() {
    kill();
    if (!log_path_.empty()) ::unlink(log_path_.c_str());
}

std::expected<void, std::string> EncoderProcess::write(std::span<const std::byte> bytes) {
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(input_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failure("stopped taking frames"));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return {};
}

std::expected<void, std::string> EncoderProcess::finish() {
    if (input_ >= 0) ::close(std::exchange(input_, -1));
    if (pid_ < 0) return {};
    const int status = end_group(std::exchange(pid_, -1), false);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return std::unexpected(fmt::format("ffmpeg {}{}", describe_status(status), last_lines()));
}

void EncoderProcess::kill() noexcept {
    if (input_ >= 0) ::close(std::exchange(input_, -1));
    if (pid_ < 0) return;
    (void)end_group(std::exchange(pid_, -1), true);
}

std::string EncoderProcess::failure(std::string_view what) {
    if (input_ >= 0) ::close(std::exchange(input_, -1));
    std::string how = "is gone";
    if (pid_ >= 0) how = describe_status(end_group(std::exchange(pid_, -1), false));
    return fmt::format("ffmpeg {} and {}{}", what, how, last_lines());
}

std::string EncoderProcess::last_lines() const {
    std::ifstream log(log_path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        if (line.empty()) continue;
        lines.push_back(line);
        if (lines.size() > tail_lines) lines.erase(lines.begin());
    }
    if (lines.empty()) return "";
    std::string text = "; its last words:";
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

} // namespace orvel::capture
