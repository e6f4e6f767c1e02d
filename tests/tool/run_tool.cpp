/*
 * Runs the built command line tool as a child process and hands its exit status and output to the
 * tests. One entry point feeds standard input from a file and captures both outputs in a temporary
 * directory; the other connects standard error to a pseudo-terminal and captures only that. Both
 * start the child in the samples directory unless given another, then wait for it. If setup or the
 * spawn fails, the status keeps its initial value.
 */
#include "run_tool.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

extern char **environ;

namespace ostrel::test {
namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The array points into args and tool, so both must outlive the spawn; that is why the caller
// supplies tool.
std::vector<char *> argvFor(const std::vector<std::string> &args, std::string &tool) {
    tool = toolPath();
    std::vector<char *> argv{tool.data()};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Follows the shell convention: exit code 3 stays 3, and death by signal 11 gives 128 + 11 = 139.
int decode(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

std::string toolPath() { return std::string(OSTREL_BINARY_DIR) + "/ostrel"; }
std::string samplesDir() { return std::string(OSTREL_FIXTURES_DIR) + "/../../samples"; }

ToolRun runTool(const std::vector<std::string> &args, const std::string &input, const std::string &cwd) {
    char dir[] = "/tmp/ostrel-run-XXXXXX";
    ToolRun run;
    if (!mkdtemp(dir)) return run;
    std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out", err = std::string(dir) + "/err";
    // The temporary stream is destroyed at the end of this statement, so the input is on file
    // before the child opens it.
    std::ofstream(in, std::ios::binary) << input;

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, (cwd.empty() ? samplesDir() : cwd).c_str());
    std::string tool;
    std::vector<char *> argv = argvFor(args, tool);
    pid_t pid;
    if (posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
        int raw = 0;
        while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        run.status = decode(raw);
    }
    posix_spawn_file_actions_destroy(&fa);
    run.out = slurp(out);
    run.err = slurp(err);
    // rmdir removes only an empty directory, so the files go first.
    unlink(in.c_str());
    unlink(out.c_str());
    unlink(err.c_str());
    rmdir(dir);
    return run;
}

ToolRun runToolOnTerminal(const std::vector<std::string> &args, const std::string &cwd) {
    ToolRun run;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) || unlockpt(master)) return run;
    const char *slaveName = ptsname(master);
    int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY) : -1;
    if (slave < 0) {
        close(master);
        return run;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, slave, 2);
    posix_spawn_file_actions_addclose(&fa, master);
    posix_spawn_file_actions_addchdir_np(&fa, (cwd.empty() ? samplesDir() : cwd).c_str());
    std::string tool;
    std::vector<char *> argv = argvFor(args, tool);
    pid_t pid;
    int spawned = posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its own copy of the slave side, or the read loop would not see the
    // terminal close when the child exits.
    close(slave);
    if (spawned == 0) {
        // Drain the terminal until the child's side closes (EIO).
        char buf[4096];
        ssize_t n;
        // Reading comes before waiting: a child that filled the terminal's buffer would block and
        // never exit. Interrupted reads are retried.
        while ((n = read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) run.err.append(buf, size_t(n));
        int raw = 0;
        while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        run.status = decode(raw);
    }
    close(master);
    return run;
}

}  // namespace ostrel::test
