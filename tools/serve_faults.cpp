// Serve faults — matching requests against the rules, and reading the rules.
#include "tools/serve_faults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace serve {

// Picks the injected fault for a request and loads the rules it is picked from. LoadFaults appends
// one FaultRule per JSON object; Match walks a FaultTable's list in order under lock_, because
// workers share the seen counters. The first fitting rule that is past its skip count and within
// its quota is copied to *hit; without one, *hit stays untouched.
bool FaultTable::Match(const std::string& kind, int host, const std::string& path, const std::string& scheme,
                       FaultRule* hit)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (FaultRule& r : rules_) {
        if ((!r.kind.empty() && r.kind != kind) || (r.host >= 0 && r.host != host) ||
            (!r.path.empty() && path.find(r.path) == std::string::npos) ||
            (!r.scheme.empty() && r.scheme != scheme))
            continue;
        const int index = r.seen;
        // With skip 2 and times 3, indexes 0 and 1 pass, 2 to 4 are hit, and from 5 on the rule is
        // passed over without counting. A negative times has no end.
        if (r.times >= 0 && index >= r.skip + r.times)
            continue;
        ++r.seen;
        // A request let through here still goes on to the later rules, and one of those may hit
        // it.
        if (index < r.skip)
            continue;
        *hit = r;
        return true;
    }
    return false;
}

bool LoadFaults(const QString& path, std::vector<FaultRule>* rules, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2").arg(path, pe.errorString());
        return false;
    }
    // An object without a "faults" array yields an empty list, so no rules are added and the load
    // succeeds.
    const QJsonArray list = doc.isArray() ? doc.array() : doc.object().value("faults").toArray();
    for (const QJsonValue& v : list) {
        if (!v.isObject()) {
            *error = QStringLiteral("%1: every fault must be an object").arg(path);
            return false;
        }
        const QJsonObject o = v.toObject();
        FaultRule r;
        r.kind = o.value("kind").toString().toStdString();
        // A missing key or a value of another JSON type takes the fallback, which for each field
        // equals FaultRule's own default.
        r.host = o.value("host").toInt(-1);
        r.path = o.value("path").toString().toStdString();
        r.scheme = o.value("scheme").toString().toStdString();
        r.skip = o.value("skip").toInt(0);
        r.times = o.value("times").toInt(-1);
        r.status = o.value("status").toInt(0);
        r.location = o.value("location").toString().toStdString();
        // Byte counts are read as doubles because toInt gives its fallback for values beyond int,
        // such as 3000000000.
        r.dropAfter = (long long)o.value("drop_after").toDouble(-1);
        r.stallMs = o.value("stall_ms").toInt(0);
        r.rate = (long long)o.value("rate").toDouble(0);
        r.extraBytes = (long long)o.value("extra_bytes").toDouble(0);
        r.chunked = o.value("chunked").toBool(false);
        r.cap = (long long)o.value("cap").toDouble(-1);
        // Appended as they are read, so a failure at a later element leaves the earlier rules in
        // *rules.
        rules->push_back(r);
    }
    return true;
}

}  // namespace serve
