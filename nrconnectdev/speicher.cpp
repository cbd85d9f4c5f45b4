/*
 * Opens the named semaphore, creating it with count 1 if it is missing, and opens the existing
 * shared memory object. It maps the object's whole size and copies the text inside the lock. Each
 * handle that was opened is closed again on every path.
 */
#include "speicher.h"

#include <QLoggingCategory>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcSpeicher, "nrconnectdev.speicher", QtWarningMsg)

namespace nrc {

void SchreibeInGemeinsamenSpeicher(std::string_view text)
{
    sem_t *sperre = sem_open(SperreName, O_CREAT, 0600, 1);
    const int datei = shm_open(SpeicherName, O_RDWR, 0);
    struct stat status {};
    if (datei < 0 || fstat(datei, &status) != 0 || status.st_size <= 0) {
        qCInfo(lcSpeicher) << "no shared memory to write the list to";
    } else {
        const auto groesse = static_cast<std::size_t>(status.st_size);
        void *ansicht = mmap(nullptr, groesse, PROT_READ | PROT_WRITE, MAP_SHARED, datei, 0);
        if (ansicht != MAP_FAILED) {
            auto *bytes = static_cast<char *>(ansicht);
            if (sperre != SEM_FAILED) {
                // The wait is retried only when a signal interrupts it. Any other error ends the
                // loop, and the copy goes ahead.
                while (sem_wait(sperre) != 0 && errno == EINTR) {
                }
            }
            std::memcpy(bytes, text.data(), std::min(text.size(), groesse));
            if (sperre != SEM_FAILED)
                sem_post(sperre);
            // strnlen finds the first zero byte within the area, so msync flushes up to that point
            // but never less than one byte.
            const std::size_t laenge = strnlen(bytes, groesse);
            msync(ansicht, std::max<std::size_t>(laenge, 1), MS_SYNC);
            munmap(ansicht, groesse);
        }
    }
    if (datei >= 0)
        close(datei);
    if (sperre != SEM_FAILED)
        sem_close(sperre);
}

} // namespace nrc
