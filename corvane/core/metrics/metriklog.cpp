/*
 * Defines the logging category the metrics server writes under.
 */
#include "metrics/metriklog.h"

Q_LOGGING_CATEGORY(lcMetriken, "corvane.metrics")
