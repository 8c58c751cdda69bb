#include "ShowFolder.h"

#if JUCE_LINUX || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

void showFolder (const juce::File& folder)
{
#if JUCE_LINUX || JUCE_BSD
    // juce::File::revealToUser forks a shell that nobody waits for: each use left a zombie in the
    // host. Here the child only forks the opener and exits, so it is reaped at once below, and the
    // opener, an orphan from then on, is reaped by the system.
    const auto path = folder.getFullPathName();
    const char* const argv[] = { "xdg-open", path.toRawUTF8(), nullptr };

    // Everything the children use is prepared here: after a fork in a process with other threads
    // they do no more than fork, redirect, exec and exit, and allocate nothing.
    const auto devNull = open ("/dev/null", O_RDWR | O_CLOEXEC);
    const auto child = fork();

    if (child == 0)
    {
        if (fork() == 0)
        {
            // Its own session, away from the host's terminal; its messages (none opens the folder,
            // no opener is installed) do not belong in the host's output either.
            setsid();

            if (devNull >= 0)
            {
                dup2 (devNull, STDIN_FILENO);
                dup2 (devNull, STDOUT_FILENO);
                dup2 (devNull, STDERR_FILENO);
            }

            execvp (argv[0], const_cast<char* const*> (argv));
        }

        _exit (0);
    }

    if (child > 0)
        while (waitpid (child, nullptr, 0) < 0 && errno == EINTR)
        {
        }

    if (devNull >= 0)
        close (devNull);
#else
    folder.revealToUser();
#endif
}
