// Serve reports — what the application server's log says about a POSTed body: the body whole
// (hex) and, when its layout is known, field by field.
//
// Fields: size, hex, kind (first byte; -1 when empty), version (second byte), and per kind:
// 50 lid, exam; 110 uid, lid, cid, id, intervals [[from, to]...]; 111 uid, lid, cid, id,
// correct, answers [[question hex, option]...]; trailing (bytes left over that fit no field).
// uidLength: the length of the installation identifier in the body.
//
// Thread: any; pure.
#pragma once

#include <QJsonObject>

#include <string>

namespace serve {

QJsonObject DecodeReport(const std::string& body, int uidLength);

}  // namespace serve
