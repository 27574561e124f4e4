/*
 * Looks up the real user id's account, else reads USER, then LOGNAME.
 */
#include "LoginName.h"
#include <pwd.h>
#include <unistd.h>

QString loginName()
{
    if (const passwd* account = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(account->pw_name);
    return qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
}
