// A fresh database in a private data folder for one test: points XDG_DATA_HOME at a temporary
// folder, opens the database and creates the process-wide Settings record. The destructor
// closes the connection and removes the folder.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TempStore {
public:
    TempStore();
    ~TempStore();
    QString folder() const;   // the data folder holding vx5.db
    bool ok() const { return ok_; }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};
