/*
 * Runs QEMU as a child process whose stdout and stderr arrive through two pipes that are read
 * without blocking. Ended and Kill both reap the child and then set m_pid to -1, so a later call
 * cannot signal or wait for a process id that the system has since reused.
 */
#include "QemuGuest.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

QemuGuest::~QemuGuest()
{
    Kill();
    if (m_console >= 0)
        ::close(m_console);
    if (m_messages >= 0)
        ::close(m_messages);
}

bool QemuGuest::Start(const std::vector<std::string> &arguments)
{
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    // These pointers borrow the texts in `arguments`, which stay alive until the child has called
    // execvp.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
        // QEMU goes with the host program, however that ends (a test timeout too).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the host died before the prctl call, no death signal will come. A parent id of 1
        // shows that case.
        if (::getppid() == 1)
            ::_exit(127);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    m_console = out[0];
    m_messages = err[0];
    ::fcntl(m_console, F_SETFL, O_NONBLOCK);
    ::fcntl(m_messages, F_SETFL, O_NONBLOCK);
    return m_pid > 0;
}

bool QemuGuest::Ended()
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    m_status = status;
    m_pid = -1;
    return true;
}

void QemuGuest::Kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &m_status, 0);
    m_pid = -1;
}
