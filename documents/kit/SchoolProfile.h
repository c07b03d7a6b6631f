#pragma once

// The school's profile as documents read it. A batch of a thousand pages, or a preview
// repainted on every scroll, would otherwise read the same settings and decode the same logo
// file once per page: both are kept for the process until a setting is written or another
// database is opened, so a changed setting still shows on the next paint. Safe to use from
// the worker threads that write batches.
//
// A document never prints a made-up school: its writer or preview reads the profile before the
// first page (readSchoolProfile) and refuses with unreadSchoolProfileText when that failed; the
// painter then takes its settings from the profile read (paintedSetting), which cannot fail.

#include "core/database/Fetched.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

namespace quellora {

// Every setting of the school, read together.
class SchoolProfile {
public:
    SchoolProfile() = default;
    explicit SchoolProfile(QHash<QString, QString> settings) : m_settings(std::move(settings)) {}

    // The stored value, the empty text included; defaultValue when the key was never written.
    QString text(const QString &key, const QString &defaultValue = QString()) const {
        return m_settings.value(key, defaultValue);
    }

private:
    QHash<QString, QString> m_settings;
};

// The profile, kept until a setting is written; a failure when the settings could not be read
// (never kept: the next document reads again).
Fetched<SchoolProfile> readSchoolProfile();

// One setting, read through the profile: the stored value, defaultValue when the key was never
// written, a failure when the settings could not be read.
Fetched<QString> documentSetting(const QString &key, const QString &defaultValue = QString());

// Why a document was not made when the school's settings could not be read; nothingDone says
// what was not done ("no PDF was written"). A desk signed out meanwhile is told that instead.
QString unreadSchoolProfileText(const Fetched<SchoolProfile> &read, const QString &nothingDone);

// The profile the documents painted on this thread take their settings from while it lives:
// what a writer, a preview or a canvas read before painting.
class PaintedSchool {
public:
    explicit PaintedSchool(const SchoolProfile &profile);
    ~PaintedSchool();
    PaintedSchool(const PaintedSchool &) = delete;
    PaintedSchool &operator=(const PaintedSchool &) = delete;

private:
    const SchoolProfile *m_previous;
};

// A setting as a painter prints it: from the profile a PaintedSchool holds. A painter run with
// none reads the profile itself; a failed read there is a programming error (valueOfFailedRead),
// since every writer and preview reads it first.
QString paintedSetting(const QString &key, const QString &defaultValue = QString());

// The motto put into pattern's %1 ("\"%1\"", "Motto: \"%1\""), or the empty text when the
// school has none: a document never prints a pair of empty quotes under its lines.
QString mottoLine(const QString &motto, const QString &pattern);

// The largest file the logo may be: a logo is a few hundred kilobytes, and a path pointing at
// a disk image or a video must not stall every document.
inline constexpr qint64 kSchoolLogoMaxBytes = 16 * 1024 * 1024;

// The logo the "school_logo_path" setting names, scaled with its aspect ratio kept to fit box;
// a null image when there is none to draw (no setting, a file that is missing, not a regular
// file, too large or not an image), and the crest is drawn instead.
QImage schoolLogo(const QSize &box);

// The most pixels a side of the logo documents keep: many times the largest box a document
// draws it in (110 page units), so every box is scaled from it without loss.
inline constexpr int kSchoolLogoWorkingSide = 1024;

// The image in a logo file, read as the logo is: only a regular file under the cap, opened
// without blocking, since a pipe would stall the reader and a device or a huge file would
// never finish. A null image for anything else and for a file that is not an image. Given a
// largest side, a larger image is scaled down to it, aspect kept, as it is decoded.
QImage decodeSchoolLogoFile(const QString &path, int largestSide = 0);

// How many times a logo file has been read and decoded since the program started; lets a
// test see that repainting does not read it again.
int schoolLogoDecodeCount();

// Off, every setting is read and the logo decoded anew on each call, as though the profile
// were never kept: what a batch would cost without it. On by default; benchmarks turn it off
// to measure the difference.
void setSchoolProfileKept(bool kept);

} // namespace quellora
