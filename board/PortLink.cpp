/*
 * Makes a symbolic link in the user's port map folder and takes it away again. Create makes the
 * folders that are missing, then the link, and stores its path and target only once the link
 * exists. Remove, which the destructor also runs, compares the entry with that stored target, so
 * after a failed first Create it has nothing to do.
 */
#include "board/PortLink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkdir -p: every missing folder on the way, readable only by the user.
bool MakeFolders(const std::string &folder)
{
    // Starting at 1 skips the leading slash, which would give an empty part: "/a/b" makes "/a",
    // then "/a/b".
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir reports EEXIST for a plain file too, so the end of the path must still prove to be a
    // folder.
    struct stat info = {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string LinkTarget(const std::string &path)
{
    char target[4096];
    // readlink writes no closing zero, so the string is built from the returned length.
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, std::size_t(n));
}

}  // namespace

std::string BoardPortLinkFolder()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && *config) {
        base = config;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/vantrelo/ports";
}

bool PortLink::Create(int port, const std::string &target, std::string &error)
{
    const std::string name = "com" + std::to_string(port);
    const std::string folder = BoardPortLinkFolder();
    if (!MakeFolders(folder)) {
        error = "Could not link " + name + " (" + folder + ": " + std::strerror(errno) + ")";
        return false;
    }
    const std::string path = folder + "/" + name;
    // symlink() refuses any entry already there, a dangling link included, so a
    // link someone else made is never replaced.
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        error = "Could not link " + name + " ("
                + (errno == EEXIST ? path + " already exists" : path + ": " + std::strerror(errno)) + ")";
        return false;
    }
    m_path = path;
    m_target = target;
    return true;
}

void PortLink::Remove()
{
    if (m_path.empty())
        return;
    // An entry that has since become another link or a plain file reads differently and stays.
    if (LinkTarget(m_path) == m_target)
        ::unlink(m_path.c_str());
    m_path.clear();
    m_target.clear();
}
