// Feeds arbitrary bytes to the parsers of the application server's short answers: the update
// check body ("<minimum>-<latest>") and the "x-wait" header, followed by the exam screen's
// handling of that wait. Checks the results stay within what the callers act on.
#include "exam/exam_rules.h"
#include "server/update_check.h"
#include "server/upload.h"

#include <QByteArray>

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));

    for (int version : {0, 1, 31, 32, 33, 100, INT_MAX}) {
        const int code = UpdateCheckResult(input, version);
        if (code != 0 && code != 1 && code != 550)
            __builtin_trap();
    }

    const int header = ParseWaitHeader(input);
    const qint64 wait = exam::SaneServerWait(header);
    if (wait < 0 || wait > exam::kMaxServerWait)
        __builtin_trap();
    // The stored reference must give back exactly the server's wait, whatever the exam's own
    // wait minutes say.
    const qint64 now = 1700000000;
    for (int minutes : {0, 1, 60, 1440, INT_MAX}) {
        const qint64 reference = exam::ReferenceForServerWait(minutes, wait, now);
        if (exam::RemainingWait(minutes, reference, now) != wait)
            __builtin_trap();
    }
    return 0;
}
