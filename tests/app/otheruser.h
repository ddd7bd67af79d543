#pragma once
// Starting a helper as another user: the tests run as root and drop to
// "nobody" in the child, as a second person on the same machine.
#include <QProcess>
#include <grp.h>
#include <unistd.h>

namespace cvtest {

constexpr uid_t kOtherUid = 65534;

inline bool canActAsOtherUser()
{
    return ::getuid() == 0;
}

inline void runAsOtherUser(QProcess &p)
{
    p.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0)
            ::_exit(127);
    });
}

} // namespace cvtest
