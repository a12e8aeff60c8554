/*
 * Points the data folder variable at a temporary folder before opening the database, then replaces
 * the global settings object; teardown deletes the settings before closing the connection.
 */
#include "support/temp_store.h"

#include <QSqlDatabase>

#include "store/database.h"
#include "store/settings.h"

TempStore::TempStore()
{
    qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
    ok_ = OpenDatabase();
    delete gSettings;
    gSettings = ok_ ? new Settings : nullptr;
}

TempStore::~TempStore()
{
    delete gSettings;
    gSettings = nullptr;
    {
        // This handle must leave scope before removeDatabase, which expects none in use.
        QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
}

QString TempStore::folder() const
{
    return DataFolder();
}
