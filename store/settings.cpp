/*
 * Keeps the `configs` rows and the in-memory fields in step: construction reads the whole table
 * once, and later changes are written back one key at a time. The database has to be open before
 * the object is built, because the constructor takes the default connection and prepares on it the
 * one statement that both Save overloads reuse. Save leaves the fields alone, so a caller sets the
 * field as well, as SetLanguage does.
 */
#include "store/settings.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

Settings* gSettings = nullptr;

int ParseStoredInt(const QByteArray& bytes)
{
    bool ok = false;
    // Surrounding whitespace is accepted, so " 42 " gives 42, while "0x10" or "4.5" gives 0.
    const int v = bytes.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

Settings::Settings() : store_(QSqlDatabase::database())
{
    store_.prepare(QStringLiteral("REPLACE INTO configs (key, val) VALUES (?, ?)"));
    Load();
}

void Settings::Load()
{
    QSqlQuery q(QSqlDatabase::database());
    if (!q.exec(QStringLiteral("SELECT * FROM configs")))
        return;
    // Columns are looked up by name because SELECT * does not fix their order.
    const int keyCol = q.record().indexOf(QStringLiteral("key"));
    const int valCol = q.record().indexOf(QStringLiteral("val"));
    if (keyCol < 0 || valCol < 0)
        return;
    while (q.next()) {
        const QString key = q.value(keyCol).toString();
        const QByteArray val = q.value(valCol).toByteArray();
        // Worked out for text rows too, where it goes unused. Unreadable text counts as 0, so a
        // damaged "pcont" row turns the flag off, while a missing row keeps its default of true.
        const int n = ParseStoredInt(val);
        if (key == QLatin1String("plang")) plang = QString::fromUtf8(val);
        else if (key == QLatin1String("adevice")) adevice = QString::fromUtf8(val);
        else if (key == QLatin1String("asample")) asample = QString::fromUtf8(val);
        else if (key == QLatin1String("ppause")) ppause = n != 0;
        else if (key == QLatin1String("pcont")) pcont = n != 0;
        else if (key == QLatin1String("prewind")) prewind = n != 0;
        else if (key == QLatin1String("prate")) prate = n;
        else if (key == QLatin1String("pratea")) pratea = n != 0;
        else if (key == QLatin1String("pgain")) pgain = n;
        else if (key == QLatin1String("pcache")) pcache = n > 100 ? 100 : (n <= 1 ? 1 : n);
        else if (key == QLatin1String("dlfrom")) dlfrom = n;
        else if (key == QLatin1String("dltill")) dltill = n;
        else if (key == QLatin1String("vlow")) vlow = n != 0;
        else if (key == QLatin1String("vhwd")) vhwd = n != 0;
        else if (key == QLatin1String("vgpu")) vgpu = n != 0;
        else if (key == QLatin1String("vquality")) vquality = n >= 4 ? 3 : (n <= 1 ? 1 : n);
        else if (key == QLatin1String("arate")) arate = n;
        else if (key == QLatin1String("amono")) amono = n;
        else if (key == QLatin1String("aamp")) aamp = n;
        else if (key == QLatin1String("pcap")) pcap = n != 0;
        else if (key == QLatin1String("pcapsize")) pcapsize = std::max(0, std::min(n, 2));
        else if (key == QLatin1String("pcapbg")) pcapbg = n != 0;
        else if (key == QLatin1String("pcaplang")) pcaplang = QString::fromUtf8(val);
        else if (key == QLatin1String("uid") && val.size() == 16) uid_ = val;
    }
}

bool Settings::Save(const QString& key, qint64 value)
{
    return Save(key, QByteArray::number(value));
}

bool Settings::Save(const QString& key, const QByteArray& value)
{
    store_.bindValue(0, key);
    store_.bindValue(1, value);
    return store_.exec();
}

void Settings::SetLanguage(const QString& language)
{
    plang = language;
    Save(QStringLiteral("plang"), language.toUtf8());
}

QByteArray Settings::InstallationId()
{
    // Load accepts only a 16-byte "uid", so a missing or wrongly sized row leads here.
    if (uid_.size() != 16) {
        QByteArray id(16, '\0');
        // Four 32-bit values fill exactly the 16 bytes allocated above.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), 4);
        // Keep the id for this run even when storing fails; a later run makes a new one.
        uid_ = id;
        Save(QStringLiteral("uid"), uid_);
    }
    return uid_;
}
