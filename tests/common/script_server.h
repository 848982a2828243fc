#pragma once
// A test server written as a script: started with its arguments, it prints
// one line (its ports) when it is ready and serves until its standard input
// closes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace qztest {

class ScriptServer {
public:
    // Starts Argv (Argv[0] the interpreter's full name) with its standard
    // error in ErrorFile (inherited when empty); the first line it prints,
    // or "" when it could not start or printed nothing.
    std::string Start(std::vector<std::string> Argv, const std::string& ErrorFile = std::string())
    {
        int in[2], out[2];
        if (pipe(in) != 0)
            return std::string();
        if (pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return std::string();
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (!ErrorFile.empty())
            posix_spawn_file_actions_addopen(&actions, 2, ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (std::string& a : Argv)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        FStdin = in[1];
        std::string line;
        if (rc == 0) {
            FPid = pid;
            char c;
            while (read(out[0], &c, 1) == 1 && c != '\n')
                line += c;
        }
        close(out[0]);
        return line;
    }

    // Closes the server's input and waits up to five seconds for it to go
    // before killing it.
    void Stop()
    {
        if (FStdin >= 0)
            close(FStdin);
        FStdin = -1;
        if (FPid > 0) {
            int status = 0;
            for (int i = 0; i < 50 && waitpid(FPid, &status, WNOHANG) == 0; ++i)
                usleep(100000);
            if (waitpid(FPid, &status, WNOHANG) == 0) {
                kill(FPid, SIGKILL);
                waitpid(FPid, &status, 0);
            }
        }
        FPid = -1;
    }

private:
    int FPid = -1;
    int FStdin = -1;
};

} // namespace qztest
