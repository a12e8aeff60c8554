// SSettings — the settings pane of the sidebar: one control per persistent option. Each change
// is written to the settings record and stored under its configs key at once; the night download
// hours also reconfigure the download list's window at once, and a language change offers a
// restart.
//
// Thread: interface thread only. Built once at start-up after the download list, which it
// drives through SDownloads::SetWindow (the list must outlive this pane). Requires the database
// to be open and gSettings to exist.
#pragma once

#include "library/pane.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class SDownloads;
class WSlider;

class SSettings : public WPane {
    Q_OBJECT
public:
    // Builds every section from the settings record, then sets the night window (the first
    // SetWindow call of the download list).
    explicit SSettings(SDownloads* downloads, QWidget* parent = nullptr);

    // The night window's opening hour as this pane last set it; -1 when off.
    int From() const { return from_; }

private:
    void InitGeneral();
    void InitNight();
    void InitNetwork();
    void InitVideo();
    void InitCaptions();
    void InitAudio();
    void InitActions();
    void AddSection(const QString& title);
    QComboBox* AddCombo(const QString& label, const QStringList& items, const QString& objectName);
    QCheckBox* AddCheck(const QString& text, const QString& objectName, bool on);

    void FromChanged(const QString& text);
    void TillChanged(const QString& text);
    void LanguageChanged(const QString& text);
    void AskReset();

    SDownloads* downloads_;
    int from_ = -1;
    QFormLayout* form_ = nullptr;
    QComboBox* fromBox_ = nullptr;
    QComboBox* tillBox_ = nullptr;
    QLabel* bufferLabel_ = nullptr;
    WSlider* buffer_ = nullptr;
};
