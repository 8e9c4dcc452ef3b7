/* A test's share: a FUSE file system that mirrors a folder, as a slow or stalling network share or
 * USB stick would hold it. Writes and reads can be throttled to so many bytes a second, and every
 * call stalls while the process is stopped (SIGSTOP; SIGCONT resumes): the kernel waits for the
 * answer of a daemon that does not run, as it waits for a share whose server is gone.
 *
 *   stallfs [--write-rate BYTES] [--read-rate BYTES] [--stop-on-open TEXT] SOURCE MOUNTPOINT [FUSE options]
 *
 * With --stop-on-open, the daemon stops itself as a file whose name holds TEXT is opened (a file
 * made is not), before opening it, as a share whose server goes at that very moment; SIGCONT
 * resumes it.
 *
 * It runs in the foreground, single-threaded (so that its process id is the one to stop), and
 * unmounts on SIGTERM or SIGINT. Nothing is cached by the kernel: every stat, open and write
 * reaches it. */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static char g_source[PATH_MAX];
static long long g_writeRate = 0; /* bytes a second; 0 for as fast as the disk */
static long long g_readRate = 0;
static const char *g_stopOnOpen = NULL; /* the daemon stops as a file whose name holds this is opened */

static void sourcePath(char out[PATH_MAX], const char *path)
{
    snprintf(out, PATH_MAX, "%s%s", g_source, path);
}

static double nowSeconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

/* The bytes a direction has passed at its rate take this long since the first: the call sleeps
 * until its bytes are due, so the rate holds over any run of calls. */
struct Throttle {
    double start;
    long long bytes;
};
static struct Throttle g_writes, g_reads;

static void throttle(struct Throttle *throttle, long long rate, size_t size)
{
    if (rate <= 0)
        return;
    const double now = nowSeconds();
    if (throttle->bytes == 0 || now - throttle->start > 2.0 + (double)throttle->bytes / (double)rate)
        throttle->start = now, throttle->bytes = 0; /* an idle spell earns no credit */
    throttle->bytes += (long long)size;
    const double due = throttle->start + (double)throttle->bytes / (double)rate;
    if (due > now)
        usleep((useconds_t)((due - now) * 1e6));
}

static void *stallInit(struct fuse_conn_info *conn, struct fuse_config *config)
{
    (void)conn;
    config->use_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    return NULL;
}

static int stallGetattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    if (fi)
        return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    sourcePath(real, path);
    return lstat(real, st) == 0 ? 0 : -errno;
}

static int stallAccess(const char *path, int mask)
{
    char real[PATH_MAX];
    sourcePath(real, path);
    return access(real, mask) == 0 ? 0 : -errno;
}

static int stallReaddir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
    enum fuse_readdir_flags flags)
{
    (void)offset, (void)fi, (void)flags;
    char real[PATH_MAX];
    sourcePath(real, path);
    DIR *dir = opendir(real);
    if (!dir)
        return -errno;
    struct dirent *entry;
    while ((entry = readdir(dir)) != NULL) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = entry->d_ino;
        st.st_mode = (mode_t)entry->d_type << 12;
        if (fill(buffer, entry->d_name, &st, 0, 0))
            break;
    }
    closedir(dir);
    return 0;
}

#define PATH_CALL(name, call)                                                                                          \
    static int name(const char *path)                                                                                  \
    {                                                                                                                  \
        char real[PATH_MAX];                                                                                           \
        sourcePath(real, path);                                                                                        \
        return call(real) == 0 ? 0 : -errno;                                                                           \
    }
PATH_CALL(stallUnlink, unlink)
PATH_CALL(stallRmdir, rmdir)

static int stallMkdir(const char *path, mode_t mode)
{
    char real[PATH_MAX];
    sourcePath(real, path);
    return mkdir(real, mode) == 0 ? 0 : -errno;
}

static int stallRename(const char *from, const char *to, unsigned int flags)
{
    char realFrom[PATH_MAX], realTo[PATH_MAX];
    sourcePath(realFrom, from);
    sourcePath(realTo, to);
    return renameat2(AT_FDCWD, realFrom, AT_FDCWD, realTo, flags) == 0 ? 0 : -errno;
}

static int stallChmod(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    if (fi)
        return fchmod((int)fi->fh, mode) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    sourcePath(real, path);
    return chmod(real, mode) == 0 ? 0 : -errno;
}

static int stallChown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi)
{
    if (fi)
        return fchown((int)fi->fh, uid, gid) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    sourcePath(real, path);
    return lchown(real, uid, gid) == 0 ? 0 : -errno;
}

static int stallTruncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    if (fi)
        return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    sourcePath(real, path);
    return truncate(real, size) == 0 ? 0 : -errno;
}

static int stallUtimens(const char *path, const struct timespec times[2], struct fuse_file_info *fi)
{
    if (fi)
        return futimens((int)fi->fh, times) == 0 ? 0 : -errno;
    char real[PATH_MAX];
    sourcePath(real, path);
    return utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int stallCreate(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    char real[PATH_MAX];
    sourcePath(real, path);
    const int fd = open(real, fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int stallOpen(const char *path, struct fuse_file_info *fi)
{
    char real[PATH_MAX];
    sourcePath(real, path);
    if (g_stopOnOpen && strstr(path, g_stopOnOpen))
        raise(SIGSTOP);
    const int fd = open(real, fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int stallRead(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    (void)path;
    throttle(&g_reads, g_readRate, size);
    const ssize_t got = pread((int)fi->fh, buffer, size, offset);
    return got < 0 ? -errno : (int)got;
}

static int stallWrite(const char *path, const char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    (void)path;
    throttle(&g_writes, g_writeRate, size);
    const ssize_t put = pwrite((int)fi->fh, buffer, size, offset);
    return put < 0 ? -errno : (int)put;
}

static int stallStatfs(const char *path, struct statvfs *st)
{
    char real[PATH_MAX];
    sourcePath(real, path);
    return statvfs(real, st) == 0 ? 0 : -errno;
}

static int stallRelease(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int stallFsync(const char *path, int dataOnly, struct fuse_file_info *fi)
{
    (void)path;
    return (dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh)) == 0 ? 0 : -errno;
}

static const struct fuse_operations kOperations = {
    .init = stallInit,
    .getattr = stallGetattr,
    .access = stallAccess,
    .readdir = stallReaddir,
    .mkdir = stallMkdir,
    .unlink = stallUnlink,
    .rmdir = stallRmdir,
    .rename = stallRename,
    .chmod = stallChmod,
    .chown = stallChown,
    .truncate = stallTruncate,
    .utimens = stallUtimens,
    .create = stallCreate,
    .open = stallOpen,
    .read = stallRead,
    .write = stallWrite,
    .statfs = stallStatfs,
    .release = stallRelease,
    .fsync = stallFsync,
};

static int usage(void)
{
    fprintf(stderr,
        "usage: stallfs [--write-rate BYTES] [--read-rate BYTES] [--stop-on-open TEXT] SOURCE MOUNTPOINT [FUSE "
        "options]\n");
    return 2;
}

int main(int argc, char *argv[])
{
    int next = 1;
    while (next + 1 < argc && strncmp(argv[next], "--", 2) == 0) {
        if (strcmp(argv[next], "--write-rate") == 0)
            g_writeRate = atoll(argv[next + 1]);
        else if (strcmp(argv[next], "--read-rate") == 0)
            g_readRate = atoll(argv[next + 1]);
        else if (strcmp(argv[next], "--stop-on-open") == 0)
            g_stopOnOpen = argv[next + 1];
        else
            return usage();
        next += 2;
    }
    if (argc - next < 2)
        return usage();
    if (!realpath(argv[next], g_source)) {
        perror(argv[next]);
        return 2;
    }
    /* fuse_main's own arguments: the mount point, foreground, one thread, then the caller's. */
    char *fuseArgs[64];
    int count = 0;
    fuseArgs[count++] = argv[0];
    fuseArgs[count++] = argv[next + 1];
    fuseArgs[count++] = "-f";
    fuseArgs[count++] = "-s";
    for (int i = next + 2; i < argc && count < 63; ++i)
        fuseArgs[count++] = argv[i];
    fuseArgs[count] = NULL;
    return fuse_main(count, fuseArgs, &kOperations, NULL);
}
