#include "app/CommandLine.h"

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&](const QString& name, QString& into) {
            if (arg.startsWith(name + QLatin1Char('='))) {
                into = arg.mid(name.size() + 1);
                return true;
            }
            if (arg != name)
                return false;
            if (i + 1 >= argc) {
                line.error = QStringLiteral("%1 needs a value").arg(name);
                return true;
            }
            into = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h"))
            line.help = true;
        else if (arg == QLatin1String("--version"))
            line.version = true;
        else if (value(QStringLiteral("--camera"), line.camera) ||
                 value(QStringLiteral("--data-dir"), line.dataDir)) {
            if (!line.error.isEmpty())
                return line;
        } else if (QString days; value(QStringLiteral("--keep-days"), days)) {
            if (!line.error.isEmpty())
                return line;
            bool whole = false;
            line.keepDays = days.toInt(&whole);
            if (!whole || line.keepDays < 0) {
                line.error = QStringLiteral("--keep-days needs a whole number of days, 0 or more");
                return line;
            }
        } else {
            line.error = QStringLiteral("unknown option: %1").arg(arg);
            return line;
        }
    }
    return line;
}

QString usageText() {
    return QStringLiteral(
        "usage: spoorwacht [--camera SOURCE] [--data-dir DIR] [--keep-days N] [--help] "
        "[--version]\n"
        "\n"
        "Watches a railway track through a camera and logs every train that passes.\n"
        "\n"
        "  --camera SOURCE  driver 0: a device path (/dev/video0), a video file or URI\n"
        "                   (file://, rtsp://, http://), a folder of images, \"gst:\" and a\n"
        "                   GStreamer pipeline ending in raw video, or \"demo\".\n"
        "                   Default: the first video capture device found.\n"
        "  --data-dir DIR   where train.bmp, tijden.txt, passages.csv and the pictures\n"
        "                   of passages live.\n"
        "                   Default: ~/.local/share/spoorwacht\n"
        "  --keep-days N    keep the pictures of passages (DIR/passages/<date>/) for N days;\n"
        "                   older day folders are removed at start and once a day.\n"
        "                   0 keeps them all. passages.csv is never pruned. Default: 30\n"
        "  --help           show this text\n"
        "  --version        show the version\n");
}
