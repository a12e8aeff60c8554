// The once-per-start update check against the application server ("player/?" + the usual
// query). The answer body is "<minimum>-<latest>"; any failure is silent.
// Thread: interface thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// What the body asks for: 0 nothing, 1 a newer version exists (program stays usable), 550 this
// version is no longer supported.
int UpdateCheckResult(const QByteArray& body, int currentVersion);

// GETs appUrl with its "?" replaced by "player/?" and calls `show` with 1 or 550 when the
// answer asks for it; nothing on errors or other answers.
void StartUpdateCheck(QNetworkAccessManager* client, const QString& appUrl, std::function<void(int code)> show);
