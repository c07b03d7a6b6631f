#pragma once

// Reads a PDF the way a person checking it would, through the poppler, zbar and qpdf tools:
// its page count, size and orientation, its text, its pages as images, the codes on them and
// the colour at a spot of the page. Every document test uses it; no test compares whole images.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointF>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quellora::test {

// What pdfinfo reports of a file; pages is 0 when it could not read it.
struct PdfInfo {
    int pages = 0;
    QSizeF pageSizePoints; // of the first page
    QString title;
    QString creator;

    bool isA4() const {
        const qreal shortSide = qMin(pageSizePoints.width(), pageSizePoints.height());
        const qreal longSide = qMax(pageSizePoints.width(), pageSizePoints.height());
        return qAbs(shortSide - 595.0) < 1.5 && qAbs(longSide - 842.0) < 1.5;
    }
    bool isPortrait() const { return pageSizePoints.height() > pageSizePoints.width(); }
};

inline bool similarColour(const QColor &a, const QColor &b, int tolerance = 12);

class PdfProbe {
public:
    explicit PdfProbe(const QString &path) : m_path(path) {}

    // The tools this probe runs that are not on the PATH; a test's initTestCase fails on any.
    static QStringList missingTools() {
        QStringList missing;
        for (const char *tool : {"pdfinfo", "pdftotext", "pdftoppm", "zbarimg", "qpdf"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing << QString::fromLatin1(tool);
        return missing;
    }

    PdfInfo info() const {
        PdfInfo info;
        const QString out = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {m_path}));
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon < 0) continue;
            const QString key = line.left(colon).trimmed();
            const QString value = line.mid(colon + 1).trimmed();
            if (key == QLatin1String("Pages")) info.pages = value.toInt();
            if (key == QLatin1String("Title")) info.title = value;
            if (key == QLatin1String("Creator")) info.creator = value;
            if (key == QLatin1String("Page size")) {
                const QRegularExpressionMatch size =
                    QRegularExpression(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts")).match(value);
                if (size.hasMatch())
                    info.pageSizePoints = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
            }
        }
        return info;
    }

    // The text of one page (from 1), in reading order with the layout's line breaks.
    QString text(int page = 1) const {
        return QString::fromUtf8(
            run(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), m_path, QStringLiteral("-")}));
    }

    struct Word {
        QString text;
        QRectF box; // page units
    };
    // Each word of one page (from 1) with the box pdftotext gives it, in page units (1000 across
    // in portrait, 1414 in landscape), so a test can say one text stays clear of another.
    QList<Word> words(int page = 1, bool portrait = true) const {
        const QSizeF points = info().pageSizePoints;
        QList<Word> found;
        if (points.isEmpty()) return found;
        const qreal scale = (portrait ? 1000.0 : 1414.0) / points.width();
        const QString html = QString::fromUtf8(
            run(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), m_path, QStringLiteral("-")}));
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                           "yMax=\"([0-9.]+)\">([^<]*)</word>"));
        for (auto match = word.globalMatch(html); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const QPointF topLeft(m.captured(1).toDouble() * scale, m.captured(2).toDouble() * scale);
            const QPointF bottomRight(m.captured(3).toDouble() * scale, m.captured(4).toDouble() * scale);
            QString text = m.captured(5);
            text.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
            found.append({text, QRectF(topLeft, bottomRight)});
        }
        return found;
    }

    // One page (from 1) as an image at dpi; null when it could not be rendered.
    QImage render(int page, int dpi) const {
        QTemporaryDir dir;
        return QImage(renderInto(dir, page, dpi));
    }

    // Each code zbarimg finds on the image, as "<symbology>:<data>", such as "QR-Code:..." or
    // "CODE-128:...", sorted so the order of finding does not matter.
    static QStringList codes(const QImage &image) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("codes.png"));
        if (!image.save(file)) return {};
        return codesIn(file);
    }

    // The codes of one page (from 1) rendered at dpi, as codes() finds them on render(page, dpi);
    // the page goes to zbarimg as the renderer wrote it, without being read and written again.
    QStringList codes(int page, int dpi) const {
        QTemporaryDir dir;
        const QString file = renderInto(dir, page, dpi);
        return QFileInfo::exists(file) ? codesIn(file) : QStringList();
    }

    // The colour of the rendered page at a point given in page units (1000 across in portrait,
    // 1414 in landscape), so a test can say "the header band is navy" without pixel positions.
    static QColor colourAt(const QImage &page, const QPointF &pageUnits, bool portrait = true) {
        const qreal across = portrait ? 1000.0 : 1414.0;
        const qreal down = portrait ? 1414.0 : 1000.0;
        return page.pixelColor(int(pageUnits.x() * page.width() / across),
                               int(pageUnits.y() * page.height() / down));
    }

    // What keeps the file from being a sound A4 document of pages pages in the orientation
    // with the title, one finding a line; empty when it is all of that.
    QString layoutMismatch(int pages, bool portrait, const QString &title) const {
        const PdfInfo found = info();
        QStringList findings;
        if (found.pages != pages) findings << QStringLiteral("pages: %1, not %2").arg(found.pages).arg(pages);
        if (!found.isA4()) findings << QStringLiteral("not A4");
        if (found.isPortrait() != portrait) findings << QStringLiteral("orientation turned");
        if (found.title != title) findings << QStringLiteral("title: %1").arg(found.title);
        QString report;
        if (!structureIsSound(&report)) findings << report;
        return findings.join(QLatin1Char('\n'));
    }

    // The expected texts that text lacks, followed by text itself; empty when it holds them all.
    static QString missingTexts(const QString &text, const QStringList &expected) {
        QStringList missing;
        for (const QString &piece : expected)
            if (!text.contains(piece)) missing << piece;
        return missing.isEmpty() ? QString()
                                 : missing.join(QLatin1Char('\n')) + QStringLiteral("\n---\n") + text;
    }

    struct ColourSample {
        QPointF at; // page units
        const char *colour;
    };
    // Each sample whose point is not of its colour, with the colour found; empty when all are.
    static QString colourMismatches(const QImage &page, const QList<ColourSample> &samples,
                                    bool portrait = true) {
        QStringList findings;
        for (const ColourSample &sample : samples) {
            const QColor found = colourAt(page, sample.at, portrait);
            if (!similarColour(found, QColor::fromString(sample.colour)))
                findings << QStringLiteral("%1 at %2,%3 is %4")
                                .arg(QLatin1String(sample.colour))
                                .arg(sample.at.x())
                                .arg(sample.at.y())
                                .arg(found.name());
        }
        return findings.join(QLatin1Char('\n'));
    }

    // Whether qpdf finds the file's structure sound; its report goes to report when given.
    bool structureIsSound(QString *report = nullptr) const {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), m_path});
        const bool finished = qpdf.waitForFinished(60000);
        if (report) *report = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
        // 0: no problems; 3: warnings only, which a file still opens with, but ours should not have.
        return finished && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
    }

private:
    // The page rendered into a PNG file in the folder; the file's path.
    QString renderInto(const QTemporaryDir &dir, int page, int dpi) const {
        const QString stem = dir.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), m_path, stem});
        return stem + QStringLiteral(".png");
    }

    static QStringList codesIn(const QString &file) {
        // Binary output: a QR payload comes back as the bytes encoded, not as the decoder's guess.
        const QString out = QString::fromUtf8(run(
            QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("-Sqrcode.binary"), file}));
        QStringList found = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        found.sort();
        return found;
    }

    // A tool run with an argument list, never a shell, and a time limit: a test fails rather
    // than hangs on a file a tool chokes on.
    static QByteArray run(const QString &tool, const QStringList &arguments) {
        QProcess process;
        process.start(tool, arguments);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return process.readAllStandardOutput();
    }

    QString m_path;
};

// pdftotext -layout keeps columns apart with runs of blanks; one blank for each run lets a test
// look for a line's words without counting the blanks between them.
inline QString foldBlanks(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

// The text's words without the blanks between them: a preview lays the writer's page out a
// little smaller, so its lines break and space differently but its words stay the same.
inline QStringList textWords(const QString &text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Whether two colours are alike within tolerance on every channel: anti-aliasing and the
// renderer's colour handling move a flat fill by a step or two.
inline bool similarColour(const QColor &a, const QColor &b, int tolerance) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace quellora::test
