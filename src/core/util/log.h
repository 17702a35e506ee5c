#pragma once

// The texts of the log lines are fixed: users and tests read them word for word. A new line may
// be added; an existing one keeps its text and its area.

#include <QLoggingCategory>

// One logging category per area of the program. Every line keeps its plain text (the log pattern
// is `%{message}`); the categories only let a user choose what is printed, for example
// `QT_LOGGING_RULES="vexora.transfer.debug=true"` for the debug lines of transfers.
// Info and above are printed by default; debug lines only when asked for.
Q_DECLARE_LOGGING_CATEGORY(lcSession) // broker link, packets, pairing state, requests to the phone
Q_DECLARE_LOGGING_CATEGORY(lcPairing) // the pairing API and the pairing credentials
Q_DECLARE_LOGGING_CATEGORY(lcModel) // conversations and messages held in memory
Q_DECLARE_LOGGING_CATEGORY(lcTransfer) // sealing, uploads and downloads of attachments
Q_DECLARE_LOGGING_CATEGORY(lcUi) // screens: models, controllers and what QML asks for
Q_DECLARE_LOGGING_CATEGORY(lcPlatform) // desktop services: notifications, fonts, files, instance
