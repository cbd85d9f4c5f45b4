/* A stand-in for the USB-over-network driver in end-to-end runs of the real
 * program: preloaded, it answers open() of the path in NRCONNECTDEV_DRIVER and
 * the two control codes on that descriptor. Port states come from files
 * "zustand_<key>" ("0" or "2") in NRC_TREIBER_ORDNER; a file "fehler_<key>" makes
 * every call for that key fail. Each call is logged to "protokoll" there. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Only these two codes succeed on the driver descriptor; any other code fails with EIO. */
#define ABFRAGE 0x80602150u
#define RESET 0x8060215Cu

/* -1 until the driver path is first opened; each later open replaces it, so only the latest
   descriptor is faked. */
static int treiber_fd = -1;

static int ist_treiber(const char *pfad)
{
    const char *soll = getenv("NRCONNECTDEV_DRIVER");
    /* Matches only an exact, non-empty NRCONNECTDEV_DRIVER; when it is unset or empty, no path is
       intercepted. */
    return pfad && soll && *soll && strcmp(pfad, soll) == 0;
}

static int oeffne_treiber(void)
{
    /* RTLD_NEXT finds the open beneath this preloaded wrapper and so avoids recursion; a
       descriptor on /dev/null is a real, closable fd whose ioctls are diverted here. */
    int (*echt)(const char *, int, ...) = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open");
    treiber_fd = echt("/dev/null", O_RDONLY | O_CLOEXEC);
    return treiber_fd;
}

static int oeffne(const char *name, const char *pfad, int flags, mode_t modus)
{
    if (ist_treiber(pfad))
        return oeffne_treiber();
    /* Looks up the same symbol the caller used, so open64 forwards to open64. */
    int (*echt)(const char *, int, ...) = (int (*)(const char *, int, ...))dlsym(RTLD_NEXT, name);
    return echt(pfad, flags, modus);
}

/* The mode argument exists only when a file may be created. */
#define LIES_MODUS(flags, modus)                                                                   \
    do {                                                                                           \
        if ((flags) & (O_CREAT | O_TMPFILE)) {                                                     \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            modus = va_arg(args, mode_t);                                                          \
            va_end(args);                                                                          \
        }                                                                                          \
    } while (0)

int open(const char *pfad, int flags, ...)
{
    /* Stays 0 unless O_CREAT or O_TMPFILE makes a mode argument present. */
    mode_t modus = 0;
    LIES_MODUS(flags, modus);
    return oeffne("open", pfad, flags, modus);
}

int open64(const char *pfad, int flags, ...)
{
    mode_t modus = 0;
    LIES_MODUS(flags, modus);
    return oeffne("open64", pfad, flags, modus);
}

static void datei_in_ordner(char *ziel, size_t groesse, const char *vorsatz, const char *schluessel)
{
    const char *ordner = getenv("NRC_TREIBER_ORDNER");
    /* Without NRC_TREIBER_ORDNER the files are in the current directory; snprintf cuts paths that
       do not fit. */
    snprintf(ziel, groesse, "%s/%s%s", ordner ? ordner : ".", vorsatz, schluessel);
}

static void protokolliere(const char *art, const unsigned char *block, const char *schluessel)
{
    char pfad[4096];
    datei_in_ordner(pfad, sizeof pfad, "protokoll", "");
    /* Opened for appending on each call; if it cannot be opened, the call goes on unlogged. */
    FILE *f = fopen(pfad, "a");
    if (!f)
        return;
    /* One line per call: kind, the first four block bytes as a dotted address, then the key. */
    fprintf(f, "%s %u.%u.%u.%u %s\n", art, block[0], block[1], block[2], block[3], schluessel);
    fclose(f);
}

static int fake_ioctl(unsigned long code, unsigned char *block)
{
    char schluessel[41];
    /* The key field is 40 bytes at offset 4; the terminator in byte 40 keeps a key that fills the
       field bounded. */
    memcpy(schluessel, block + 4, 40);
    schluessel[40] = 0;
    protokolliere(code == ABFRAGE ? "abfrage" : code == RESET ? "reset" : "unbekannt", block, schluessel);
    char pfad[4096];
    datei_in_ordner(pfad, sizeof pfad, "fehler_", schluessel);
    struct stat st;
    /* Checked after logging, so failed calls still show up in the log; a fehler_ file fails both
       codes. */
    if (stat(pfad, &st) == 0 || (code != ABFRAGE && code != RESET)) {
        errno = EIO;
        return -1;
    }
    if (code == ABFRAGE) {
        datei_in_ordner(pfad, sizeof pfad, "zustand_", schluessel);
        uint16_t zustand = 0;
        /* A missing or unreadable state file reports state 0. */
        FILE *f = fopen(pfad, "r");
        if (f) {
            int wert = 0;
            if (fscanf(f, "%d", &wert) == 1)
                zustand = (uint16_t)wert;
            fclose(f);
        }
        /* State in bytes 0-1 in host byte order and bytes 2-3 cleared, the same layout
           TFakeTreiber writes. */
        memcpy(block, &zustand, sizeof zustand);
        block[2] = block[3] = 0;
    }
    return 0;
}

int ioctl(int fd, unsigned long code, ...)
{
    va_list args;
    va_start(args, code);
    /* The single variadic argument is taken as a pointer and forwarded unchanged. */
    void *arg = va_arg(args, void *);
    va_end(args);
    /* The check for >= 0 keeps fd -1 from matching before the driver has been opened. */
    if (treiber_fd >= 0 && fd == treiber_fd)
        return fake_ioctl(code, (unsigned char *)arg);
    int (*echt)(int, unsigned long, ...) = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    return echt(fd, code, arg);
}
