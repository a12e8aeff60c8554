/*
 * Inserts library rows through the default database connection, which must be open, and captures
 * message dialogs. The recorder installs a callback that appends to one process-wide list, so
 * DialogRecorder objects hold no state of their own: they all see the same dialogs, and
 * constructing another one empties the list.
 */
#include "support/library_fixtures.h"

#include <QSqlQuery>
#include <QVariant>

#include "library/look.h"

namespace {

struct Recorded {
    QString text;
    QList<DialogButton> buttons;
};

QList<Recorded>& Dialogs()
{
    static QList<Recorded> dialogs;
    return dialogs;
}

}  // namespace

bool InsertGroup(const QString& lidHex, const QString& token, const QByteArray& user)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO groups (lid, info, user, token) VALUES (?, '{}', ?, ?)"));
    // Ids are stored as raw bytes, so 24 hex digits become 12 bytes.
    q.addBindValue(QByteArray::fromHex(lidHex.toLatin1()));
    q.addBindValue(QString::fromUtf8(user));
    q.addBindValue(token);
    return q.exec();
}

bool InsertCourse(const QString& lidHex, const QString& cidHex, const QString& path, const QByteArray& info,
                  const QByteArray& data, qint64 last)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO courses (lid, cid, data, info, path, last) VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(QByteArray::fromHex(lidHex.toLatin1()));
    q.addBindValue(QByteArray::fromHex(cidHex.toLatin1()));
    q.addBindValue(data);
    q.addBindValue(QString::fromUtf8(info));
    q.addBindValue(path);
    // A typed null QVariant binds as NULL; 0 is a real value and is stored as 0.
    q.addBindValue(last < 0 ? QVariant(QVariant::LongLong) : QVariant(last));
    return q.exec();
}

DialogRecorder::DialogRecorder()
{
    LibraryLook look;
    // The callback captures nothing, so it stays valid after the recorder is destroyed.
    look.dialog = [](QWidget*, const QString& text, const QList<DialogButton>& buttons) {
        Dialogs().append({text, buttons});
    };
    InstallLibraryLook(look);
    Clear();
}

int DialogRecorder::count() const
{
    return Dialogs().size();
}

QString DialogRecorder::lastText() const
{
    return Dialogs().isEmpty() ? QString() : Dialogs().last().text;
}

QStringList DialogRecorder::lastButtons() const
{
    QStringList captions;
    if (!Dialogs().isEmpty())
        for (const DialogButton& b : Dialogs().last().buttons)
            captions << b.caption;
    return captions;
}

bool DialogRecorder::Press(const QString& caption)
{
    if (Dialogs().isEmpty())
        return false;
    for (const DialogButton& b : Dialogs().last().buttons)
        if (b.caption == caption) {
            // A button without an action still counts as pressed. With equal captions the first
            // one wins.
            if (b.action)
                b.action();
            return true;
        }
    return false;
}

void DialogRecorder::Clear()
{
    Dialogs().clear();
}
