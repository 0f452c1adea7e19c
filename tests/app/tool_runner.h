#ifndef TOBRIN_TESTS_APP_TOOL_RUNNER_H
#define TOBRIN_TESTS_APP_TOOL_RUNNER_H

// Helpers for tests that run code or the built executable in a child process
// and look at its exit status, standard output and standard error.

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tool_runner {

// What a child process left behind.
struct RunResult {
    bool exited = false;  // ended through exit, not by a signal
    int status = -1;      // exit status when exited
    int signal = 0;       // terminating signal otherwise
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline bool pathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The names in a directory, sorted, without "." and "..".
inline std::vector<std::string> listDirectory(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tobrin-app-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) {
            path_ = buffer.data();
        }
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline RunResult collect(pid_t pid, const std::string& outPath, const std::string& errPath) {
    RunResult result;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        if (WIFEXITED(status)) {
            result.exited = true;
            result.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            result.signal = WTERMSIG(status);
        }
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Points standard output and standard error of the calling (child) process
// at the two files.
inline void redirectOutput(const std::string& outPath, const std::string& errPath) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) {
        _exit(127);
    }
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    close(out);
    close(err);
}

// Runs body in a forked child with its output captured. The child ends with
// status 0 when body returns; body may end the process itself with exit.
inline RunResult runInChild(const std::function<void()>& body) {
    TempDir capture;
    RunResult failed;
    if (!capture.ok()) {
        return failed;
    }
    std::string outPath = capture.file("stdout");
    std::string errPath = capture.file("stderr");
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        redirectOutput(outPath, errPath);
        body();
        exit(0);
    }
    return collect(pid, outPath, errPath);
}

// Runs the executable at exe with the given arguments (argv[0] is "tobrin",
// so its messages are predictable), in workDir as the current directory.
// A non-zero memoryLimit caps the child's address space in bytes, a non-zero
// fileSizeLimit the size of every file it writes (as a full disk would).
inline RunResult runTool(const std::string& exe, const std::string& workDir,
                         const std::vector<std::string>& args, rlim_t memoryLimit = 0,
                         rlim_t fileSizeLimit = 0) {
    TempDir capture;
    RunResult failed;
    if (!capture.ok()) {
        return failed;
    }
    std::string outPath = capture.file("stdout");
    std::string errPath = capture.file("stderr");

    std::vector<std::string> all;
    all.push_back("tobrin");
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        redirectOutput(outPath, errPath);
        if (chdir(workDir.c_str()) != 0) {
            _exit(126);
        }
        if (memoryLimit != 0) {
            struct rlimit limit;
            limit.rlim_cur = memoryLimit;
            limit.rlim_max = memoryLimit;
            setrlimit(RLIMIT_AS, &limit);
        }
        if (fileSizeLimit != 0) {
            struct rlimit limit;
            limit.rlim_cur = fileSizeLimit;
            limit.rlim_max = fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(exe.c_str(), argv.data());
        _exit(125);
    }
    return collect(pid, outPath, errPath);
}

}  // namespace tool_runner

#endif
