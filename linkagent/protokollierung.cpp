/*
 * Defines the three logging categories; by default each shows warnings and above.
 */
#include "protokollierung.h"

Q_LOGGING_CATEGORY(lcBruecke, "linkagent.bridge", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSimulator, "linkagent.simulator", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSeriell, "linkagent.serial", QtWarningMsg)
