#pragma once

#include <string>

// The console's port map folder: "$XDG_CONFIG_HOME/vantrelo/ports", or
// "~/.config/vantrelo/ports" when XDG_CONFIG_HOME is unset or empty.
std::string BoardPortLinkFolder();

// The link "comN" in the port map folder that points the console's port number N
// at the board's device. It never replaces an entry it did not make, and removes
// only its own link.
class PortLink {
public:
    PortLink() = default;
    ~PortLink() { Remove(); }
    PortLink(const PortLink &) = delete;
    PortLink &operator=(const PortLink &) = delete;

    // Creates the folder when missing and the link. On failure returns false with a
    // "Could not link comN (...)" text in `error`.
    bool Create(int port, const std::string &target, std::string &error);
    // Removes the link if it is still the one this object made.
    void Remove();
    const std::string &Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_target;
};
