// Settings — the in-memory settings record, loaded once from the `configs` table at start-up
// and reached process-wide through `gSettings`.
//
// Threads: loads and stores run on the user interface thread only. Integer and flag fields are
// std::atomic so the media engine and the scheduled downloader may read them while the
// interface replaces them. Text fields (`plang`, `adevice`, `asample`) are plain QStrings owned
// by the interface thread: a worker must receive a copy taken on the interface thread (the
// decoder copies them when an item starts), never read them directly.
//
// Stores are silent: a failed store keeps the changed in-memory value for this run.
#pragma once

#include <QByteArray>
#include <QSqlQuery>
#include <QString>

#include <atomic>

class Settings {
public:
    // Fills the defaults, then reads every row of `configs` (failures leave the defaults).
    Settings();

    // Stores the integer's decimal text / the bytes under key. The caller updates the field
    // first. Return whether the statement succeeded.
    bool Save(const QString& key, qint64 value);
    bool Save(const QString& key, const QByteArray& value);

    // Sets `plang` and stores it.
    void SetLanguage(const QString& language);

    // Installation identifier sent with every report: 16 random bytes, created on first use and
    // stored under "uid" in `configs`. Interface thread only.
    QByteArray InstallationId();

    // text settings (interface thread only; copy before handing to a worker)
    QString plang;
    QString adevice = QStringLiteral("Default Output Device");
    QString asample = QStringLiteral("Auto");
    QString pcaplang;   // caption language last chosen (a BCP 47 tag); empty: the interface's

    // integers and flags (safe to read from any thread)
    std::atomic<bool> ppause{false};
    std::atomic<bool> pcont{true};
    std::atomic<bool> prewind{true};   // go back a little when resuming after a long pause
    std::atomic<int> prate{5};      // speed = (prate + 5) / 10
    std::atomic<bool> pratea{false};
    std::atomic<int> pgain{50};     // gain = pgain / 100
    std::atomic<int> pcache{2};     // MiB, 1..100
    std::atomic<int> dlfrom{-1};    // -1: scheduled downloads off
    std::atomic<int> dltill{0};
    std::atomic<bool> vlow{false};
    std::atomic<bool> vhwd{false};
    std::atomic<bool> vgpu{false};
    std::atomic<int> vquality{1};   // 1 high, 2 medium, 3 low
    std::atomic<int> arate{0};      // Hz, 0 = device preferred
    std::atomic<int> amono{0};
    std::atomic<int> aamp{0};
    std::atomic<bool> pcap{false};  // captions shown
    std::atomic<int> pcapsize{1};   // caption text size: 0 small, 1 medium, 2 large
    std::atomic<bool> pcapbg{true}; // captions drawn on a dark band

    // Layout direction, derived from the catalogue at start-up; never stored.
    std::atomic<bool> ltr{false};

private:
    void Load();
    QSqlQuery store_;
    QByteArray uid_;
};

// The process-wide record, created by main after the database opens.
extern Settings* gSettings;

// Decimal number spelled by the bytes; anything else (empty, trailing junk, overflow) is 0.
int ParseStoredInt(const QByteArray& bytes);
