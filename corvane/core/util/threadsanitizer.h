#pragma once

// Qt's thread join (QThread::wait) and event queue are not built with the
// thread sanitizer, so the hand-over they make is invisible to it. These
// annotations state that hand-over where we rely on it; elsewhere they vanish.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define CORVANE_UEBERGABE_FREIGEBEN(adresse) __tsan_release(const_cast<void *>(static_cast<const void *>(adresse)))
#define CORVANE_UEBERGABE_ERHALTEN(adresse) __tsan_acquire(const_cast<void *>(static_cast<const void *>(adresse)))
#else
#define CORVANE_UEBERGABE_FREIGEBEN(adresse) static_cast<void>(adresse)
#define CORVANE_UEBERGABE_ERHALTEN(adresse) static_cast<void>(adresse)
#endif
