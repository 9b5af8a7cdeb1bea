// Flags that Windows has no counterpart for: handles are not inherited by
// child processes unless asked, there are no symbolic links to refuse here
// and no terminals to become controlling. Files are always opened binary.
#pragma once

#include_next <fcntl.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
