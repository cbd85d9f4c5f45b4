/*
 * Defines the logging category lcService, named "corvane.service", for service messages.
 */
#include "service/servicelog.h"

Q_LOGGING_CATEGORY(lcService, "corvane.service")
