// Preloaded into the launcher by its fault test: counts the file operations on files under
// VELQUOR_FAULT_ROOT (opens, reads, writes, syncs, truncations, renames, links, removals,
// folders made) and fails or kills the one numbered VELQUOR_FAULT_AT.
//
//   VELQUOR_FAULT        enospc, eio, erofs (the operation fails with that error) or kill
//   VELQUOR_FAULT_AT     the operation's number, from 1; 0 or unset: only count
//   VELQUOR_FAULT_STICKY 1: every later operation fails too (a disk that stays full)
//   VELQUOR_FAULT_COUNT  a file that holds the number of operations counted so far
//   VELQUOR_FAULT_WRITES 1: only operations that change files count (reads and read-only
//                        opens do not: a full disk fails no read, and a kill before a read
//                        leaves the files as a kill before the next change does)
//
// The library takes itself out of LD_PRELOAD at load, so what the launcher starts runs as is.
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): asks the C library for RTLD_NEXT
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static char root[PATH_MAX];
static size_t root_length;
static long fault_at;
static long counted;
static int fault_errno;  // 0: kill
static int sticky;
static int writes_only;
static int count_fd = -1;
static unsigned char tracked[65536];  // descriptors open on files under the root

static void *next(const char *name) { return dlsym(RTLD_NEXT, name); }

__attribute__((constructor)) static void start(void) {
  const char *value = getenv("VELQUOR_FAULT_ROOT");
  if (value != NULL && strlen(value) < sizeof root) {
    strcpy(root, value);
    root_length = strlen(root);
  }
  value = getenv("VELQUOR_FAULT_AT");
  fault_at = value != NULL ? strtol(value, NULL, 10) : 0;
  value = getenv("VELQUOR_FAULT");
  fault_errno = value == NULL             ? EIO
                : strcmp(value, "enospc") == 0 ? ENOSPC
                : strcmp(value, "erofs") == 0  ? EROFS
                : strcmp(value, "kill") == 0   ? 0
                                               : EIO;
  value = getenv("VELQUOR_FAULT_STICKY");
  sticky = value != NULL && strcmp(value, "1") == 0;
  value = getenv("VELQUOR_FAULT_WRITES");
  writes_only = value != NULL && strcmp(value, "1") == 0;
  value = getenv("VELQUOR_FAULT_COUNT");
  if (value != NULL) {
    int (*real_open)(const char *, int, ...) = next("open64");
    count_fd = real_open(value, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  unsetenv("LD_PRELOAD");
}

// The absolute form of path (relative to dirfd, or the working folder), in out.
static void absolute(int dirfd, const char *path, char *out, size_t size) {
  if (path[0] == '/') {
    snprintf(out, size, "%s", path);
    return;
  }
  char base[PATH_MAX] = "";
  if (dirfd == AT_FDCWD) {
    if (getcwd(base, sizeof base) == NULL) base[0] = '\0';
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t n = readlink(link, base, sizeof base - 1);
    base[n > 0 ? n : 0] = '\0';
  }
  snprintf(out, size, "%s/%s", base, path);
}

static int under_root(int dirfd, const char *path) {
  if (root_length == 0 || path == NULL) return 0;
  char full[PATH_MAX * 2];
  absolute(dirfd, path, full, sizeof full);
  return strncmp(full, root, root_length) == 0 &&
         (full[root_length] == '/' || full[root_length] == '\0');
}

static int is_tracked(int fd) { return fd >= 0 && fd < (int)sizeof tracked && tracked[fd]; }

// Counts one operation; true when it must fail (errno set). A kill never returns.
static int fault(int changes) {
  if (writes_only && !changes) return 0;
  ++counted;
  if (count_fd >= 0) {
    ssize_t (*real_pwrite)(int, const void *, size_t, off_t) = next("pwrite64");
    char text[32];
    const int n = snprintf(text, sizeof text, "%ld\n", counted);
    if (real_pwrite(count_fd, text, (size_t)n, 0) < 0) count_fd = -1;
  }
  if (fault_at <= 0 || counted < fault_at || (counted > fault_at && !sticky)) return 0;
  if (fault_errno == 0) kill(getpid(), SIGKILL);
  errno = fault_errno;
  return 1;
}

static int track(int fd, int counted_open) {
  if (counted_open && fd >= 0 && fd < (int)sizeof tracked) tracked[fd] = 1;
  return fd;
}

#define PATH_OPERATION(result, name, params, dirfd, path, ...)      \
  result name params {                                              \
    result(*real) params = next(#name);                             \
    if (under_root(dirfd, path) && fault(1)) return (result)-1;      \
    return real(__VA_ARGS__);                                       \
  }

PATH_OPERATION(int, rename, (const char *from, const char *to), AT_FDCWD,
               under_root(AT_FDCWD, from) ? from : to, from, to)
PATH_OPERATION(int, renameat, (int fromdir, const char *from, int todir, const char *to), fromdir,
               under_root(fromdir, from) ? from : (under_root(todir, to) ? to : NULL), fromdir,
               from, todir, to)
PATH_OPERATION(int, unlink, (const char *path), AT_FDCWD, path, path)
PATH_OPERATION(int, unlinkat, (int dir, const char *path, int flags), dir, path, dir, path, flags)
PATH_OPERATION(int, rmdir, (const char *path), AT_FDCWD, path, path)
PATH_OPERATION(int, mkdir, (const char *path, mode_t mode), AT_FDCWD, path, path, mode)
PATH_OPERATION(int, mkdirat, (int dir, const char *path, mode_t mode), dir, path, dir, path, mode)
PATH_OPERATION(int, symlink, (const char *target, const char *path), AT_FDCWD, path, target, path)
PATH_OPERATION(int, link, (const char *from, const char *to), AT_FDCWD, to, from, to)

#define FD_OPERATION(result, name, changes, params, fd, ...)   \
  result name params {                                         \
    result(*real) params = next(#name);                        \
    if (is_tracked(fd) && fault(changes)) return (result)-1;   \
    return real(__VA_ARGS__);                                  \
  }

FD_OPERATION(ssize_t, read, 0, (int fd, void *buffer, size_t size), fd, fd, buffer, size)
FD_OPERATION(ssize_t, write, 1, (int fd, const void *buffer, size_t size), fd, fd, buffer, size)
FD_OPERATION(ssize_t, pread64, 0, (int fd, void *buffer, size_t size, off_t at), fd, fd, buffer, size,
             at)
FD_OPERATION(ssize_t, pwrite64, 1, (int fd, const void *buffer, size_t size, off_t at), fd, fd,
             buffer, size, at)
FD_OPERATION(int, fsync, 1, (int fd), fd, fd)
FD_OPERATION(int, fdatasync, 1, (int fd), fd, fd)
FD_OPERATION(int, ftruncate64, 1, (int fd, off_t length), fd, fd, length)

int close(int fd) {
  int (*real)(int) = next("close");
  if (fd >= 0 && fd < (int)sizeof tracked) tracked[fd] = 0;
  return real(fd);
}

static int open_at(const char *name, int dir, const char *path, int flags, mode_t mode) {
  const int counted_open = under_root(dir, path);
  const int changes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC));
  if (counted_open && fault(changes)) return -1;
  if (dir == AT_FDCWD && strcmp(name, "openat64") != 0) {
    int (*real)(const char *, int, ...) = next(name);
    return track(real(path, flags, mode), counted_open);
  }
  int (*real)(int, const char *, int, ...) = next("openat64");
  return track(real(dir, path, flags, mode), counted_open);
}

static mode_t mode_argument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0;
}

int open64(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_at("open64", AT_FDCWD, path, flags, mode);
}

int open(const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_at("open", AT_FDCWD, path, flags, mode);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's own name, which it stands in for
int __open64_2(const char *path, int flags) { return open_at("open64", AT_FDCWD, path, flags, 0); }

int openat64(int dir, const char *path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_at("openat64", dir, path, flags, mode);
}
