/*
 * Defines the logging categories. Messages below info are disabled by default.
 */
#include "util/log.h"

Q_LOGGING_CATEGORY(lcSession, "vexora.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPairing, "vexora.pairing", QtInfoMsg)
Q_LOGGING_CATEGORY(lcModel, "vexora.model", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTransfer, "vexora.transfer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "vexora.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPlatform, "vexora.platform", QtInfoMsg)
