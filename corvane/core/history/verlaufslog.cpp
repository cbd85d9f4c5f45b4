/*
 * Defines the logging category that the history code writes its warnings under.
 */
#include "history/verlaufslog.h"

Q_LOGGING_CATEGORY(lcVerlauf, "corvane.history")
