#pragma once

// The school's profile as documents read it. A batch of a thousand pages, or a preview
// repainted on every scroll, would otherwise read the same settings and decode the same logo
// file once per page: both are kept for the process until a setting is written or another
// database is opened, so a changed setting still shows on the next paint. Safe to use from
// the worker threads that write batches.

#include <QImage>
#include <QSize>
#include <QString>

namespace quellora {

// The stored value of a setting, the empty text included; defaultValue when the key is absent.
QString documentSetting(const QString &key, const QString &defaultValue = QString());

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

// The image in a logo file, read as the logo is: only a regular file under the cap, opened
// without blocking, since a pipe would stall the reader and a device or a huge file would
// never finish. A null image for anything else and for a file that is not an image.
QImage decodeSchoolLogoFile(const QString &path);

// How many times a logo file has been read and decoded since the program started; lets a
// test see that repainting does not read it again.
int schoolLogoDecodeCount();

// Off, every setting is read and the logo decoded anew on each call, as though the profile
// were never kept: what a batch would cost without it. On by default; benchmarks turn it off
// to measure the difference.
void setSchoolProfileKept(bool kept);

} // namespace quellora
