/*
 * Defines the logging category, corvane.notify, that the notify code writes its warnings to.
 */
#include "notify/notifylog.h"

Q_LOGGING_CATEGORY(lcNotify, "corvane.notify")
