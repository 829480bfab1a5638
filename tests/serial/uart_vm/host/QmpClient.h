#pragma once

#include <string>

// A minimal client of QEMU's machine protocol on a Unix socket: enough to pull a
// device and to see the guest let go of it.
class QmpClient {
public:
    ~QmpClient();

    // Connects and leaves the greeting mode; false when QEMU did not answer.
    bool Connect(const std::string &socketPath, int timeoutMs);
    int Fd() const { return m_fd; }

    // Sends device_del for `id`; true when QEMU accepted the request.
    bool DeleteDevice(const std::string &id, int timeoutMs);
    // Reads what is waiting; true once DEVICE_DELETED for `id` has come.
    bool TakeInput();
    bool Deleted() const { return m_deleted; }
    // Every line sent ("-> ...") and received, for the run's log.
    const std::string &Transcript() const { return m_transcript; }

private:
    bool Send(const std::string &json);
    // Waits for a line containing "return" or "error"; true for a return.
    bool AwaitReply(int timeoutMs);
    void ScanEvents();
    void NoteEvent(const std::string &line);

    int m_fd = -1;
    std::string m_pending;
    std::string m_deleting;
    bool m_deleted = false;
    std::string m_transcript;
};
