/*
 * Declares the logging categories for bridge, simulator and serial messages.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBruecke)    // linkagent.bridge
Q_DECLARE_LOGGING_CATEGORY(lcSimulator)  // linkagent.simulator
Q_DECLARE_LOGGING_CATEGORY(lcSeriell)    // linkagent.serial
