/*
 * Turns the pairing API's JSON answers into ApiAccessInfo and MQTTConnectionInfo. Each member is
 * read through small helpers that treat an absent or null member as unset and throw
 * CredentialJsonError, naming the key, when a member has another JSON type. Only mqtt_servers is
 * required: if it is not an array, the connection answer is refused.
 */
#include "pairing/credential_json.h"

#include "pairing/signature_certificate.h"
#include "util/log.h"

#include <QDebug>
#include <QJsonArray>

#include <cmath>

namespace vexora {

namespace {

[[noreturn]] void wrongType(const QString& key)
{
    throw CredentialJsonError("Pairing answer has a wrong type for \"" + key.toStdString() + "\"");
}

std::optional<QString> optionalString(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        wrongType(key);
    }
    return value.toString();
}

bool flag(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return false;
    }
    if (!value.isBool()) {
        wrongType(key);
    }
    return value.toBool();
}

std::optional<int> optionalInteger(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    // Only whole numbers from 0 to 65535 pass: 443 gives 443, while 443.5, -1, 70000 or the text
    // "443" throw.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::trunc(number) != number || number < 0 || number > 65535) {
        wrongType(key);
    }
    return static_cast<int>(number);
}

QList<MQTTServerInfo> servers(const QJsonObject& json)
{
    const QJsonValue value = json.value(u"mqtt_servers"_qs);
    if (!value.isArray()) {
        wrongType(u"mqtt_servers"_qs);
    }
    QList<MQTTServerInfo> result;
    // Each entry must be an object, but host and port inside it are both optional, so an empty
    // object yields a server with neither.
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isObject()) {
            wrongType(u"mqtt_servers"_qs);
        }
        const QJsonObject server = entry.toObject();
        result.append(MQTTServerInfo { optionalString(server, u"host"_qs), optionalInteger(server, u"port"_qs) });
    }
    return result;
}

} // namespace

ApiAccessInfo apiAccessInfoFromJson(const QJsonObject& json)
{
    ApiAccessInfo info;
    // Every field is optional, so an empty object yields unset values and both flags false.
    info.accessToken = optionalString(json, u"access_token"_qs);
    info.qr = optionalString(json, u"qr"_qs);
    info.verifyKey = optionalString(json, u"verify_key"_qs);
    info.updateAvailable = flag(json, u"update_available"_qs);
    info.updateRequired = flag(json, u"update_required"_qs);
    return info;
}

MQTTConnectionInfo mqttConnectionInfoFromJson(const QJsonObject& json)
{
    MQTTConnectionInfo info;
    info.clientCertificate = optionalString(json, u"client_certificate"_qs);
    info.deviceCertificate = optionalString(json, u"device_certificate"_qs);
    // Without a device certificate, the topic is user_topic as sent and phoneKey stays unset; with
    // one, user_topic is never read.
    if (!info.deviceCertificate) {
        info.userTopic = optionalString(json, u"user_topic"_qs);
    } else {
        // The certificate text is base64, so its Latin-1 bytes are what gets decoded.
        const auto certificate = SignatureCertificate::fromBase64(info.deviceCertificate->toLatin1());
        const auto topic = certificate.entry(u"t"_qs);
        const auto phoneKey = certificate.entry(u"E"_qs);
        if (!topic || !phoneKey) {
            throw CredentialJsonError("Device certificate lacks its topic or key");
        }
        info.userTopic = u"PRV/"_qs + QString::fromUtf8(*topic);
        info.phoneKey = *phoneKey;
        qCInfo(lcPairing).noquote() << u"topic "_qs + *info.userTopic;
    }
    info.auxTopic = optionalString(json, u"aux_topic"_qs);
    info.mqttServers = servers(json);
    return info;
}

} // namespace vexora
