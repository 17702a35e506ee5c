#pragma once

#include "pairing/credential_models.h"

#include <QJsonObject>

#include <stdexcept>

namespace vexora {

// A pairing answer whose JSON members have the wrong types or lack what the session needs.
class CredentialJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[nodiscard]] ApiAccessInfo apiAccessInfoFromJson(const QJsonObject& json);

// Reads the certificate of the device when present: the topic "PRV/" + entry "t" and the
// phone's key from entry "E"; otherwise the topic from "user_topic" and no phone key.
// `privateKey` is left empty for the caller to fill.
[[nodiscard]] MQTTConnectionInfo mqttConnectionInfoFromJson(const QJsonObject& json);

} // namespace vexora
