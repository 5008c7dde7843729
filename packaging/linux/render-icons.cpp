// Renders the desktop icon's SVG into the PNG sizes of the hicolor icon theme at build time:
//   render-icons <icon.svg> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/<SVG file's base name>.png for each size. Qt's SVG
// image plugin draws the shapes at each size, so a small icon is no scaled-down picture.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "render-icons: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fputs("usage: render-icons <icon.svg> <output folder> <size>...\n", stderr);
        return 2;
    }
    const QString &source = arguments.at(1);
    const QDir output(arguments.at(2));
    const QString name = QFileInfo(source).completeBaseName();
    for (const QString &word : arguments.mid(3)) {
        bool isNumber = false;
        const int size = word.toInt(&isNumber);
        if (!isNumber || size <= 0) return fail(QStringLiteral("not a size: ") + word);

        QImageReader reader(source, "svg");
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (image.isNull()) return fail(source + QStringLiteral(": ") + reader.errorString());

        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString target
            = output.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!output.mkpath(folder) || !image.save(target, "PNG")) {
            return fail(QStringLiteral("cannot write ") + target);
        }
    }
    return 0;
}
