/*
 * Defines the logging category lcLive ("corvane.live") for the live-code warnings.
 */
#include "live/livelog.h"

Q_LOGGING_CATEGORY(lcLive, "corvane.live")
