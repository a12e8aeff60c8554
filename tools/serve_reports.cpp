// Serve reports — decoding the bodies the player POSTs.
#include "tools/serve_reports.h"

#include <QByteArray>
#include <QJsonArray>

namespace serve {

// Each layout is matched by kind and length before its offsets are read. A body that matches none
// keeps only the general fields, so its hex is still logged.
QJsonObject DecodeReport(const std::string& body, int uidLength)
{
    const QByteArray b = QByteArray::fromStdString(body);
    QJsonObject e;
    e["size"] = b.size();
    e["hex"] = QString::fromLatin1(b.toHex());
    const int kind = b.isEmpty() ? -1 : int(quint8(b[0]));
    e["kind"] = kind;
    if (b.size() >= 2)
        e["version"] = int(quint8(b[1]));
    auto hex = [&b](int at, int n) { return QString::fromLatin1(b.mid(at, n).toHex()); };
    if (kind == 50 && b.size() == 26) {
        e["lid"] = hex(2, 12);
        e["exam"] = hex(14, 12);
    } else if ((kind == 110 || kind == 111) && b.size() >= 2 + uidLength + 24 + 12) {
        // With uidLength 16 the fixed part is 2 + 16 + 24 + 12 = 54 bytes, and `at` stands at 54
        // once id is read.
        int at = 2;
        e["uid"] = hex(at, uidLength);
        at += uidLength;
        e["lid"] = hex(at, 12);
        e["cid"] = hex(at + 12, 12);
        at += 24;
        e["id"] = hex(at, 12);
        at += 12;
        QJsonArray items;
        if (kind == 110) {
            // Pairs of signed big-endian 16-bit values: 00 0A 00 1E gives [10, 30], and FF FF
            // reads as -1. One to three leftover bytes count as trailing.
            for (; at + 4 <= b.size(); at += 4) {
                const qint16 from = qint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
                const qint16 to = qint16((quint8(b[at + 2]) << 8) | quint8(b[at + 3]));
                items.append(QJsonArray{from, to});
            }
            e["intervals"] = items;
            e["trailing"] = b.size() - at;
        } else if (at < b.size()) {
            e["correct"] = int(quint8(b[at++]));
            for (; at + 13 <= b.size(); at += 13)
                items.append(QJsonArray{hex(at, 12), int(quint8(b[at + 12]))});
            e["answers"] = items;
            e["trailing"] = b.size() - at;
        }
    }
    return e;
}

}  // namespace serve
