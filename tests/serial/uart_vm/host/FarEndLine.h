#pragma once

#include <functional>
#include <string>

// The host's end of one emulated line: QEMU's pty for a guest UART, held raw. It
// answers the guest's requests (see FarEndProtocol.h) as they arrive.
class FarEndLine {
public:
    // Opens the pty at `path`; Valid() tells whether that worked.
    FarEndLine(std::string label, const std::string &path);
    ~FarEndLine();
    FarEndLine(const FarEndLine &) = delete;
    FarEndLine &operator=(const FarEndLine &) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Reads what is waiting and answers every complete request in it.
    void TakeInput();

    int BlocksJudged() const { return m_blocks; }

    // The farewell is answered once `ready` says so; AnswerFarewellWhenReady asks.
    void SetFarewellGate(std::function<bool()> ready) { m_farewellReady = std::move(ready); }
    void AnswerFarewellWhenReady();

private:
    // Handles the request at the start of m_pending; false when more bytes are needed.
    bool AnswerOne();
    void Send(const std::string &bytes);

    std::string m_label;
    int m_fd = -1;
    std::string m_pending;
    int m_blocks = 0;
    bool m_farewellPending = false;
    std::function<bool()> m_farewellReady;
};
