#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// One QEMU process with its console on stdout and its own messages on stderr.
// The destructor kills it by its process id if it still runs, and the kernel
// kills it should the host program itself be killed.
class QemuGuest {
public:
    QemuGuest() = default;
    ~QemuGuest();
    QemuGuest(const QemuGuest &) = delete;
    QemuGuest &operator=(const QemuGuest &) = delete;

    bool Start(const std::vector<std::string> &arguments);
    pid_t Pid() const { return m_pid; }
    int ConsoleFd() const { return m_console; }
    int MessagesFd() const { return m_messages; }

    // True once the process has ended; its exit status is then in ExitStatus().
    bool Ended();
    int ExitStatus() const { return m_status; }
    void Kill();

private:
    pid_t m_pid = -1;
    int m_console = -1;
    int m_messages = -1;
    int m_status = -1;
};
