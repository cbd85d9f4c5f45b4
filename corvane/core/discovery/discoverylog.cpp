/*
 * Defines the logging category lcDiscovery, named corvane.discovery.
 */
#include "discovery/discoverylog.h"

Q_LOGGING_CATEGORY(lcDiscovery, "corvane.discovery")
