// Serve faults — the injected faults of `lumbo-course serve`: which requests a rule hits and
// what it does to them.
//
// Threads: FaultTable::Match from any worker (it locks).
#pragma once

#include <QString>

#include <mutex>
#include <string>
#include <vector>

namespace serve {

// One fault: which requests it hits and what it does to them. Requests are matched in arrival
// order; the first rule that matches applies (rules whose quota is used up are skipped).
struct FaultRule {
    // selection
    std::string kind;    // "download", "app" or empty (both)
    int host = -1;       // download host number N of "dlN."; -1: any
    std::string path;    // substring the request path must contain; empty: any
    std::string scheme;  // "http", "https" or empty (both)
    int skip = 0;        // matching requests let through untouched before the rule applies
    int times = -1;      // matching requests it then applies to; -1: every one
    // action (several may combine)
    int status = 0;             // answer this HTTP status with an empty body (3xx: Location)
    std::string location;       // Location of a 3xx answer; empty: the same URL on host dl0
    long long dropAfter = -1;   // close the connection after this many body bytes
    int stallMs = 0;            // wait this long before answering
    long long rate = 0;         // bytes per second; 0: unthrottled
    long long extraBytes = 0;   // send this many bytes past the file's end (announced in the
                                // Content-Length)
    bool chunked = false;       // chunked transfer encoding (no Content-Length)
    long long cap = -1;         // a download answer carries at most this many file bytes and
                                // then ends cleanly (its Content-Length, or the last chunk,
                                // says so): the server decides how much one reply carries

    int seen = 0;  // matching requests so far (runtime)
};

// Reads fault rules from a JSON file: an array of objects (or {"faults": [...]}) whose keys are
// the field names above in snake_case (kind, host, path, scheme, skip, times, status, location,
// drop_after, stall_ms, rate, extra_bytes, chunked, cap). Returns false with a message on bad
// input.
bool LoadFaults(const QString& path, std::vector<FaultRule>* rules, QString* error);

// The rules of one server, with the count of requests each matched so far.
class FaultTable {
public:
    explicit FaultTable(std::vector<FaultRule> rules) : rules_(std::move(rules)) {}
    // The action for this request, if a rule hits it (counters advance for every match).
    bool Match(const std::string& kind, int host, const std::string& path, const std::string& scheme,
               FaultRule* hit);

private:
    std::mutex lock_;
    std::vector<FaultRule> rules_;
};

}  // namespace serve
