// Other processes reach this process's windows through a Unix socket in the instance directory
// (one per session, display and instance scope), "win-<pid>.sock". A request is one line, the answer one line:
//   find <class>\t<title>   (each field "-" for any, else "=" and the text) -> window id or 0
//   iconic <id> -> 0 or 1;  show <id> <command> -> 0 or 1;  foreground <id> -> 0 or 1
#include "WindowInternal.h"
#include "../core/RuntimeDirectory.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace
{
    // Stays -1 until InstanceLinkStart has bound and listened without error. InstanceLinkServe and
    // InstanceLinkStop do nothing while it is -1.
    int s_listen = -1;
    std::string s_path;

    struct RemoteWindow
    {
        std::string socketPath;
        // The window's handle value inside its own process, sent in decimal. It means nothing as a
        // pointer here.
        unsigned long long id;
    };
    // A record's address serves as the HWND given to callers. The unique_ptr keeps that address
    // fixed when the vector grows, and records are never removed, so a handle once returned stays
    // known to AsRemote.
    std::vector<std::unique_ptr<RemoteWindow>>& Remotes()
    {
        static std::vector<std::unique_ptr<RemoteWindow>> remotes;
        return remotes;
    }

    bool MakeAddress(const std::string& path, sockaddr_un& address)
    {
        std::memset(&address, 0, sizeof address);
        address.sun_family = AF_UNIX;
        // The path needs room for its terminating zero: with the 108 bytes Linux gives sun_path,
        // 107 characters fit and 108 are refused.
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    // The limit holds for each single wait in recv or send, not for the conversation as a whole.
    void SetTimeout(int fd, int seconds)
    {
        timeval tv{seconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }

    // Takes one byte at a time, so nothing after the newline is consumed. Fails on a closed
    // connection, an error, a timeout, or 4096 characters without a newline.
    bool ReadLine(int fd, std::string& line)
    {
        line.clear();
        char ch;
        while (line.size() < 4096)
        {
            const ssize_t n = recv(fd, &ch, 1, 0);
            if (n <= 0)
                return false;
            if (ch == '\n')
                return true;
            line += ch;
        }
        return false;
    }

    void WriteLine(int fd, const std::string& line)
    {
        const std::string text = line + "\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // end the process by default.
        send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

    // Keeps null and empty text apart: null gives "-", an empty string gives "=", and "Main" gives
    // "=Main".
    std::string Field(const char* text)
    {
        std::string field(text ? "=" : "-");
        if (text)
            field += text;
        return field;
    }

    HWND LocalWindow(const std::string& id)
    {
        HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(id.c_str(), nullptr, 10)));
        // The number comes from another process and may name a window that is gone, so it counts
        // as a handle only once a record is found for it.
        return FindWindowRecord(hwnd) ? hwnd : nullptr;
    }

    std::string Answer(const std::string& request)
    {
        std::istringstream in(request);
        std::string verb, id;
        in >> verb;
        if (verb == "find")
        {
            // "find " is five characters. The min keeps substr from throwing when the request is a
            // bare "find", which then has no tab and is answered with "0".
            std::string rest = request.substr(std::min(request.size(), size_t(5)));
            const size_t tab = rest.find('\t');
            if (tab == std::string::npos)
                return "0";
            const std::string cls = rest.substr(0, tab), title = rest.substr(tab + 1);
            // Only a leading '=' makes a field a condition; the text after it is passed on. A null
            // argument leaves that field open.
            HWND hwnd = FindWindowA(cls[0] == '=' ? cls.c_str() + 1 : nullptr, title[0] == '=' ? title.c_str() + 1 : nullptr);
            // Only a window with a record in this process is reported, by its own handle value.
            return FindWindowRecord(hwnd) ? std::to_string(reinterpret_cast<uintptr_t>(hwnd)) : "0";
        }
        in >> id;
        HWND hwnd = LocalWindow(id);
        if (!hwnd)
            return "0";
        if (verb == "iconic")
            return IsIconic(hwnd) ? "1" : "0";
        if (verb == "show")
        {
            // Stays SW_SHOW when the request ends after the id.
            int command = SW_SHOW;
            in >> command;
            return ShowWindow(hwnd, command) ? "1" : "0";
        }
        if (verb == "foreground")
            return SetForegroundWindow(hwnd) ? "1" : "0";
        return "0";
    }

    // One request to another process; false when it could not be asked.
    bool Ask(const std::string& path, const std::string& request, std::string& answer)
    {
        sockaddr_un address;
        if (!MakeAddress(path, address))
            return false;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Set before connect, because on Linux the send timeout also limits a connect that waits
        // for a place in the other side's backlog.
        SetTimeout(fd, 5);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (ok)
        {
            WriteLine(fd, request);
            ok = ReadLine(fd, answer);
        }
        close(fd);
        return ok;
    }

    // Only compares addresses and never dereferences hwnd, so a local or stale handle can be
    // passed too.
    RemoteWindow* AsRemote(HWND hwnd)
    {
        for (auto& remote : Remotes())
            if (reinterpret_cast<HWND>(remote.get()) == hwnd)
                return remote.get();
        return nullptr;
    }

    // Puts the id last, as in "iconic 94". FALSE also covers an unknown handle and a process that
    // did not answer.
    BOOL AskRemote(HWND hwnd, const std::string& request)
    {
        RemoteWindow* remote = AsRemote(hwnd);
        std::string answer;
        if (!remote || !Ask(remote->socketPath, request + " " + std::to_string(remote->id), answer))
            return FALSE;
        return answer == "1" ? TRUE : FALSE;
    }
}

void InstanceLinkStart()
{
    if (s_listen >= 0)
        return;
    s_path = PlatformInstanceDirectory() + "/win-" + std::to_string(getpid()) + ".sock";
    sockaddr_un address;
    if (!MakeAddress(s_path, address))
        return;
    // Non-blocking, so that accept4 in InstanceLinkServe returns at once when no client is
    // waiting.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // bind fails if the path exists, and an ended process with the same pid may have left its
    // socket file.
    unlink(s_path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0)
    {
        close(fd);
        return;
    }
    s_listen = fd;
}

void InstanceLinkStop()
{
    if (s_listen < 0)
        return;
    close(s_listen);
    s_listen = -1;
    // Closing a Unix socket does not remove its file.
    unlink(s_path.c_str());
}

int InstanceLinkDescriptor()
{
    return s_listen;
}

// Runs from Pump, on the thread that handles messages, and answers every waiting client before it
// returns.
void InstanceLinkServe()
{
    while (s_listen >= 0)
    {
        const int client = accept4(s_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // The listening socket is non-blocking; the conversation itself is short and bounded.
        fcntl(client, F_SETFL, fcntl(client, F_GETFL) & ~O_NONBLOCK);
        // Shorter than the five seconds of the asking side, because a silent client holds up the
        // message loop here.
        SetTimeout(client, 1);
        std::string request;
        if (ReadLine(client, request))
            WriteLine(client, Answer(request));
        close(client);
    }
}

bool IsRemoteWindow(HWND hwnd)
{
    return hwnd && AsRemote(hwnd) != nullptr;
}

HWND RemoteFindWindow(const char* className, const char* title)
{
    const std::string dir = PlatformInstanceDirectory();
    DIR* d = opendir(dir.c_str());
    if (!d)
        return nullptr;
    std::vector<std::string> names;
    while (dirent* entry = readdir(d))
    {
        const std::string name = entry->d_name;
        // "win-" and ".sock" take nine characters, so a longer name has something between them.
        if (name.rfind("win-", 0) == 0 && name.size() > 9 && name.compare(name.size() - 5, 5, ".sock") == 0)
            names.push_back(name);
    }
    closedir(d);
    const std::string own = "win-" + std::to_string(getpid()) + ".sock";
    const std::string request = "find " + Field(className) + "\t" + Field(title);
    for (const std::string& name : names)
    {
        // Asking itself would only run into the timeout: this thread answers requests in
        // InstanceLinkServe, not while it waits in Ask.
        if (name == own)
            continue;
        const std::string path = dir + "/" + name;
        std::string answer;
        if (!Ask(path, request, answer))
        {
            // A socket left behind by a process that has ended.
            const long pid = std::strtol(name.c_str() + 4, nullptr, 10);
            // Signal 0 sends nothing and only tests for the process. ESRCH means it does not
            // exist; a process that is merely busy, or may not be signalled, keeps its socket. For
            // "win-412.sock" strtol stops at the dot and gives 412.
            if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                unlink(path.c_str());
            continue;
        }
        const unsigned long long id = std::strtoull(answer.c_str(), nullptr, 10);
        if (id == 0)
            continue;
        Remotes().push_back(std::make_unique<RemoteWindow>(RemoteWindow{path, id}));
        return reinterpret_cast<HWND>(Remotes().back().get());
    }
    return nullptr;
}

BOOL RemoteIsIconic(HWND hwnd)
{
    return AskRemote(hwnd, "iconic");
}

BOOL RemoteShowWindow(HWND hwnd, int command)
{
    RemoteWindow* remote = AsRemote(hwnd);
    std::string answer;
    // Not sent through AskRemote, since the command must follow the id: "show 94 5".
    if (!remote || !Ask(remote->socketPath, "show " + std::to_string(remote->id) + " " + std::to_string(command), answer))
        return FALSE;
    return answer == "1" ? TRUE : FALSE;
}

BOOL RemoteSetForegroundWindow(HWND hwnd)
{
    return AskRemote(hwnd, "foreground");
}
