/*
 * Makes identifiers: random UUIDs, random names from a fixed alphabet, and padded pin strings.
 */
#include "util/ids.h"

#include <QRandomGenerator>
#include <QUuid>

namespace vexora {

QString newUuidHex()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString generateRandomString()
{
    static constexpr char16_t alphabet[] = u"AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890";
    // One is subtracted for the terminating null of the literal.
    constexpr int alphabetSize = static_cast<int>(std::size(alphabet)) - 1;
    static_assert(alphabetSize == 62);
    QString name(16, Qt::Uninitialized);
    for (QChar& c : name) {
        c = QChar(alphabet[QRandomGenerator::global()->bounded(alphabetSize)]);
    }
    return name;
}

QString contactUid(quint64 vxPin)
{
    // For example, pin 42 gives "0000000042".
    return QString::number(vxPin).rightJustified(10, u'0');
}

} // namespace vexora
