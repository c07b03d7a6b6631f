#include "documents/kit/SchoolProfile.h"

#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/util/Files.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <optional>

namespace quellora {

QString mottoLine(const QString &motto, const QString &pattern) {
    return motto.trimmed().isEmpty() ? QString() : pattern.arg(motto);
}

namespace {

// What a stat of the logo file tells apart: a file replaced under the same name is read again.
struct LogoFileStamp {
    QString path;
    qint64 size = -1;
    qint64 modifiedMs = -1;
    bool operator==(const LogoFileStamp &) const = default;
};

struct ProfileCache {
    QMutex mutex;
    quint64 settingsSeen = ~quint64(0);
    std::optional<SchoolProfile> profile;
    std::optional<LogoFileStamp> logoStamp;
    QImage logo;
    // Scaled copies by box: each document asks for one or two sizes, over and over.
    QHash<quint64, QImage> scaledLogos;

    // Drops the profile once any setting changed since it was read. Called with the lock held.
    void dropWhenStale() {
        const quint64 now = SettingsStore::changeCount();
        if (now == settingsSeen) return;
        settingsSeen = now;
        profile.reset();
    }
};

ProfileCache &cache() {
    static ProfileCache instance;
    return instance;
}

std::atomic<int> logoDecodes{0};
std::atomic<bool> profileKept{true};

// The profile a PaintedSchool holds for this thread's painters.
thread_local const SchoolProfile *paintedProfile = nullptr;

Fetched<SchoolProfile> readProfileNow() {
    const Fetched<QHash<QString, QString>> settings = DatabaseManager::instance()->settings().readAll();
    if (!settings.ok()) return failedAs<SchoolProfile>(settings);
    return Fetched<SchoolProfile>::rows(SchoolProfile(settings.value()));
}

LogoFileStamp stampOf(const QString &path) {
    LogoFileStamp stamp;
    stamp.path = path;
    const QFileInfo info(path);
    if (info.exists()) {
        stamp.size = info.size();
        stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    }
    return stamp;
}

quint64 boxKey(const QSize &box) {
    return (quint64(quint32(box.width())) << 32) | quint32(box.height());
}

} // namespace

QImage decodeSchoolLogoFile(const QString &path, int largestSide) {
    logoDecodes.fetch_add(1);
    QFile file;
    if (openRegularFile(file, path) != RegularFileOpen::Opened) return {};
    if (file.size() > kSchoolLogoMaxBytes) return {};
    QByteArray bytes = file.read(kSchoolLogoMaxBytes + 1);
    if (bytes.size() > kSchoolLogoMaxBytes || file.error() != QFileDevice::NoError) return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Scaled as it is decoded (PNG and JPEG row by row): a 4000-pixel photograph never exists
    // whole in memory, and its decode costs a fifth of a whole one.
    const QSize size = reader.size();
    if (largestSide > 0 && size.isValid() && (size.width() > largestSide || size.height() > largestSide))
        reader.setScaledSize(size.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    return reader.read();
}

Fetched<SchoolProfile> readSchoolProfile() {
    // Every print, preview and PDF reads the profile first, and a kept one reads nothing: a desk
    // whose account was changed at another desk prints nothing more under it.
    if (const QString signedOut = DatabaseManager::instance()->checkDeskSession(); !signedOut.isEmpty())
        return Fetched<SchoolProfile>::failed(signedOut, EngineTrouble::SignedOut);
    if (!profileKept.load()) return readProfileNow();
    ProfileCache &kept = cache();
    {
        QMutexLocker lock(&kept.mutex);
        kept.dropWhenStale();
        if (kept.profile) return Fetched<SchoolProfile>::rows(*kept.profile);
    }
    const quint64 before = SettingsStore::changeCount();
    Fetched<SchoolProfile> read = readProfileNow();
    // A read that failed is never kept: every later document would be refused until some
    // setting happened to be written.
    if (!read.ok()) return read;
    QMutexLocker lock(&kept.mutex);
    // A write that came between the read and now may have made it stale: use it once but keep
    // it only when nothing changed meanwhile.
    if (before == SettingsStore::changeCount() && kept.settingsSeen == before) kept.profile = read.value();
    return read;
}

Fetched<QString> documentSetting(const QString &key, const QString &defaultValue) {
    const Fetched<SchoolProfile> profile = readSchoolProfile();
    if (!profile.ok()) return failedAs<QString>(profile);
    return Fetched<QString>::rows(profile.value().text(key, defaultValue));
}

QString unreadSchoolProfileText(const Fetched<SchoolProfile> &read, const QString &nothingDone) {
    if (read.trouble() == EngineTrouble::SignedOut) return read.why();
    return unreadSettingText(QStringLiteral("school's name and details"), nothingDone);
}

PaintedSchool::PaintedSchool(const SchoolProfile &profile) : m_previous(paintedProfile) {
    paintedProfile = &profile;
}

PaintedSchool::~PaintedSchool() {
    paintedProfile = m_previous;
}

QString paintedSetting(const QString &key, const QString &defaultValue) {
    if (paintedProfile) return paintedProfile->text(key, defaultValue);
    const Fetched<SchoolProfile> profile = readSchoolProfile();
    if (!profile.ok()) {
        // Never the default: an empty line, and in a test run the end of it.
        valueOfFailedRead(profile.why());
        return QString();
    }
    return profile.value().text(key, defaultValue);
}

QImage schoolLogo(const QSize &box) {
    const QString path = paintedSetting(QStringLiteral("school_logo_path"));
    if (path.isEmpty() || box.isEmpty()) return {};
    if (!profileKept.load()) {
        const QImage logo = decodeSchoolLogoFile(path, kSchoolLogoWorkingSide);
        return logo.isNull() ? logo : logo.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const LogoFileStamp stamp = stampOf(path);
    ProfileCache &profile = cache();
    QMutexLocker lock(&profile.mutex);
    if (profile.logoStamp != stamp) {
        // Decoded under the lock: two threads painting the first page of a batch at once
        // would otherwise both read the file.
        profile.logo = decodeSchoolLogoFile(path, kSchoolLogoWorkingSide);
        profile.logoStamp = stamp;
        profile.scaledLogos.clear();
    }
    if (profile.logo.isNull()) return {};
    const quint64 key = boxKey(box);
    auto scaled = profile.scaledLogos.constFind(key);
    if (scaled == profile.scaledLogos.constEnd())
        scaled = profile.scaledLogos.insert(
            key, profile.logo.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return *scaled;
}

int schoolLogoDecodeCount() {
    return logoDecodes.load();
}

void setSchoolProfileKept(bool kept) {
    profileKept.store(kept);
}

} // namespace quellora
