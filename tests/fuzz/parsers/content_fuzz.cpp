// Feeds arbitrary bytes to the course-document reader the way a course folder does: the input
// is split into the three documents (info, content, user record) at the first two NUL bytes, so
// the fuzzer can vary each independently; with fewer NULs the same bytes serve for all three.
#include "library/content.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    QList<QByteArray> parts = input.split('\0');
    const QByteArray info = parts.value(0);
    const QByteArray content = parts.size() > 1 ? parts.value(1) : info;
    const QByteArray user = parts.size() > 2 ? parts.value(2) : info;

    const QJsonArray array = ParseArray(content);
    const CourseOutline outline = BuildOutline("/courses/c", ParseObject(info), array, ParseObject(user));
    // The outline's promises: numbers follow listing order, indices stay in range, picture names
    // are plain.
    for (int i = 0; i < outline.entries.size(); ++i) {
        const ContentEntry& e = outline.entries[i];
        if (e.segment < -1 || e.segment >= outline.segments.size())
            __builtin_trap();
        if (e.prerequisite < -1 || e.prerequisite >= outline.entries.size())
            __builtin_trap();
        if (!e.img.isEmpty() && !IsPlainFileName(e.img))
            __builtin_trap();
        for (const QString& name : e.imgs)
            if (!IsPlainFileName(name))
                __builtin_trap();
        if (e.isMedia())
            (void)ChooseVariant(e, true);
        (void)DurationText(e.duration);
    }
    for (const QString& name : PictureNames(array))
        if (!IsPlainFileName(name))
            __builtin_trap();
    return 0;
}
