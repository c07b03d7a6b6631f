#pragma once

#include <functional>

namespace quellora {

// Held while the program needs the school file alone: a restore switching it out of WAL mode
// (which SQLite refuses while another connection is open) and swapping it, a sandbox taking its
// place or giving it back. The program's own connections on threads that live on (the portal's
// workers) are handed back for the while and taken up again after; whoever keeps such threads
// says how with keepThreads. Holds nest.
class FileAlone {
public:
    FileAlone();
    ~FileAlone();
    FileAlone(const FileAlone &) = delete;
    FileAlone &operator=(const FileAlone &) = delete;

    // hold: start no work on the file, wait for what runs and close the threads' connections;
    // resume: work may start again. One keeper a name: a second under a name replaces the first.
    static void keepThreads(std::function<void()> hold, std::function<void()> resume,
                            const char *keeper = "portal");
};

// Closes the calling thread's own connection to the school file (never the window's); the
// thread opens another when it next asks DatabaseManager::database(). A thread that lives on
// hands its connection back this way while the program needs the file alone.
void releaseThreadConnection();
// The threads' own connections open now, the window's aside: while the program needs the file
// alone, one of them is the program's own work still at it, not another program.
int threadConnectionsOpen();

} // namespace quellora
