// Timetable text: any bytes must split into lines without a crash, and the lines with their line
// ends must give back the text up to its first NUL.
#include "platform/TextFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> lines = platform::splitTextLines(text);

    qsizetype end = text.indexOf('\0');
    if (end < 0)
        end = text.size();
    qsizetype pos = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            abort();
        if (line.size() > end - pos ||
            memcmp(text.data() + pos, line.constData(), size_t(line.size())))
            abort();
        pos += line.size();
        // Between lines, and optionally after the last: CR LF, CR or LF.
        if (pos < end && text[pos] == '\r' && pos + 1 < end && text[pos + 1] == '\n')
            pos += 2;
        else if (pos < end)
            ++pos;
        else if (i + 1 < lines.size())
            abort();
    }
    if (pos != end)
        abort();

    for (const QByteArray& line : lines)
        (void)platform::displayText(line);
    return 0;
}
