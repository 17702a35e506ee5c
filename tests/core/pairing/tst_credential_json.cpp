/*
 * Checks how JSON answers from the pairing API decode into access info and MQTT connection info.
 * Update flags that are absent or null read as false, and each wrong-typed value tried here throws
 * CredentialJsonError. A device certificate, when present, replaces the answer's user topic and
 * supplies the phone key. Inputs are built from compact JSON text through json(), and certificate
 * cases pack tagged entries behind a zero-filled prefix with deviceCertificate().
 */
#include "pairing/credential_json.h"
#include "pairing/signature_certificate.h"

#include <QJsonDocument>
#include <QTest>

using namespace vexora;

namespace {

// If the text does not parse, or parses to an array, object() gives an empty object, so each
// literal here must be a well-formed JSON object.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Each entry after the 97 zero bytes is a one-byte tag, a one-byte length and that many value
// bytes; for example "t\x02ab" is tag t carrying the two bytes ab.
QString deviceCertificate(const QByteArray& entries)
{
    return QString::fromLatin1(QByteArray(QByteArray(97, 0) + entries).toBase64());
}

} // namespace

class TestCredentialJson : public QObject {
    Q_OBJECT

private slots:
    void accessInfoFlagsDefaultToFalse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("required");
        // The only key here is qr, so both update flags are absent.
        QTest::newRow("missing") << QByteArray(R"({"qr":"x"})") << false << false;
        QTest::newRow("null") << QByteArray(R"({"update_available":null,"update_required":null})") << false << false;
        QTest::newRow("set") << QByteArray(R"({"update_available":true,"update_required":true})") << true << true;
    }

    void accessInfoFlagsDefaultToFalse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, available);
        QFETCH(bool, required);
        const ApiAccessInfo info = apiAccessInfoFromJson(json(text.constData()));
        QCOMPARE(info.updateAvailable, available);
        QCOMPARE(info.updateRequired, required);
    }

    // The accessInfo column picks which decoder runs the row. The "servers missing" row shows that
    // mqtt_servers must be present, even when the other fields are well formed.
    void wrongTypesFailTheDecoding_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accessInfo");
        QTest::newRow("token as number") << QByteArray(R"({"access_token":5})") << true;
        QTest::newRow("flag as string") << QByteArray(R"({"update_required":"yes"})") << true;
        QTest::newRow("servers not a list") << QByteArray(R"({"mqtt_servers":{}})") << false;
        QTest::newRow("servers missing") << QByteArray(R"({"user_topic":"u"})") << false;
        QTest::newRow("port as text") << QByteArray(R"({"mqtt_servers":[{"host":"h","port":"1"}]})") << false;
        // 1.5 is a JSON number but not a whole one, and it is refused like the text port.
        QTest::newRow("port fractional") << QByteArray(R"({"mqtt_servers":[{"host":"h","port":1.5}]})") << false;
        QTest::newRow("topic as list") << QByteArray(R"({"aux_topic":[],"mqtt_servers":[]})") << false;
    }

    void wrongTypesFailTheDecoding()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accessInfo);
        if (accessInfo) {
            QVERIFY_THROWS_EXCEPTION(CredentialJsonError, (void)apiAccessInfoFromJson(json(text.constData())));
        } else {
            QVERIFY_THROWS_EXCEPTION(CredentialJsonError, (void)mqttConnectionInfoFromJson(json(text.constData())));
        }
    }

    // With no device_certificate, the topics come straight from user_topic and aux_topic, phoneKey
    // stays empty, and servers keep their JSON order.
    void withoutDeviceCertificateTheTopicComesFromTheAnswer()
    {
        const auto info = mqttConnectionInfoFromJson(json(
            R"({"user_topic":"U","aux_topic":"A","client_certificate":"Qw==","mqtt_servers":[{"host":"a","port":1},{"host":"b","port":2}]})"));
        QCOMPARE(info.userTopic, std::optional<QString>(u"U"_qs));
        QVERIFY(!info.phoneKey);
        QCOMPARE(info.auxTopic, std::optional<QString>(u"A"_qs));
        QCOMPARE(info.mqttServers.size(), 2);
        QCOMPARE(info.mqttServers[1].host, std::optional<QString>(u"b"_qs));
        QCOMPARE(info.mqttServers[1].port, std::optional<int>(2));
    }

    void deviceCertificateGivesTopicAndPhoneKey()
    {
        const QByteArray key(32, '\x07');
        QJsonObject answer = json(R"({"user_topic":"ignored","mqtt_servers":[]})");
        // The entries are tag t with length 2 and value ab, then tag E with length 0x20, which is
        // 32, followed by the 32 key bytes.
        answer.insert(u"device_certificate"_qs,
            deviceCertificate(QByteArrayLiteral("t\x02"
                                                "ab")
                + QByteArrayLiteral("E\x20") + key));
        const auto info = mqttConnectionInfoFromJson(answer);
        // The answer's user_topic "ignored" loses to the certificate's t entry, which yields PRV/
        // plus its value.
        QCOMPARE(info.userTopic, std::optional<QString>(u"PRV/ab"_qs));
        QCOMPARE(info.phoneKey, std::optional<QByteArray>(key));
    }

    void deviceCertificateWithoutItsEntriesFails_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::newRow("no key") << QByteArrayLiteral("t\x02"
                                                     "ab");
        QTest::newRow("no topic") << QByteArray(QByteArrayLiteral("E\x20") + QByteArray(32, 'k'));
        // The E tag is the last byte, so its length byte is missing.
        QTest::newRow("cut after a tag") << QByteArrayLiteral("t\x02"
                                                              "abE");
    }

    void deviceCertificateWithoutItsEntriesFails()
    {
        QFETCH(QByteArray, entries);
        QJsonObject answer = json(R"({"mqtt_servers":[]})");
        answer.insert(u"device_certificate"_qs, deviceCertificate(entries));
        // Any exception derived from std::runtime_error satisfies this check.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)mqttConnectionInfoFromJson(answer));
    }
};

QTEST_GUILESS_MAIN(TestCredentialJson)
#include "tst_credential_json.moc"
