#include "services/portal/SchoolLanServer.h"

#include "core/accounts/ActingUser.h"
#include "core/accounts/PortalLocks.h"
#include "core/accounts/UserStore.h"
#include "core/audit/AuditTrail.h"
#include "core/backup/LongWork.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/FileAlone.h"
#include "core/database/SettingsStore.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Crypto.h"
#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "documents/codes/QrCode.h"
#include "services/portal/HardwareRoutes.h"
#include "services/portal/LearnerAccess.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/PortalWorkers.h"
#include "services/portal/RequestAnswers.h"
#include "services/portal/SchoolDayRoutes.h"
#include "services/portal/StaffAccessCode.h"
#include "services/portal/StatusFeed.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <optional>

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace quellora {

namespace {

constexpr qint64 kSessionSeconds = 28800;
const QLatin1String kPairedUser("lan_paired_admin");
const QLatin1String kPairedRole("Principal");

// A write whose session ended while its request was under way (the account disabled or given
// another role meanwhile): the phone signs in again.
QString sessionEndedText() {
    return QStringLiteral("Your session ended while this was being saved, so nothing was saved. "
                          "Please sign in again.");
}

// Phones paired with the Staff Access Code share one account: each keeps its own presses.
PressOwner pressOwnerOf(const LanExchange &exchange) {
    return pressOwner(exchange.caller.userName, exchange.caller.role, exchange.request.deviceIdHeader,
                      exchange.session, exchange.caller.userName == kPairedUser);
}

QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString clientAddressOf(const QTcpSocket *socket) {
    const QHostAddress address = socket->peerAddress();
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QString sandboxRefusal() {
    return QStringLiteral("Portal changes are paused while a consultant sandbox is open.");
}

bool sandboxOpenAtDesk() {
    const DatabaseManager *db = DatabaseManager::instance();
    return db->isSandboxOpen() ||
           (!db->primaryDatabasePath().isEmpty() && db->primaryDatabasePath() != db->databasePath());
}

// What a phone reads when the sign-in counts or the code could not be read: nothing was decided.
QString signInUnreadText() {
    return QStringLiteral(
        "The school's records could not be read, so nobody was signed in. Please try again.");
}

// What a phone reads when its try could not be counted: no answer is checked that the file could
// not count, or a phone could guess on while the counts are out of reach.
QString signInUncountedText() {
    return QStringLiteral(
        "The sign-in attempt could not be recorded, so nobody was signed in. Please try again.");
}

QString learnersUnreadText() {
    return QStringLiteral(
        "The learner records could not be read, so nobody was signed in. Please try again.");
}

// A try from an address refused for its failures is told to wait and how long, whatever it
// named: the same words for a real name, number or code as for a made-up one. Any other refusal
// is the mode's own failure reply.
QByteArray refusalFor(const Fetched<qint64> &addressWait, const QByteArray &wrong) {
    return addressWait.ok() && addressWait.value() > 0
               ? lanFailure(PortalLocks::waitText(addressWait.value()))
               : wrong;
}

} // namespace

QHostAddress portalListenAddress() {
    return loopbackOnly() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::Any);
}

SchoolLanServer::SchoolLanServer()
    : m_sessionKey(randomBytes(32)), m_workers(std::make_unique<PortalWorkers>(workerThreads())) {
    // The requests still running on the worker threads finish before the program's connections
    // and objects go; those not begun are dropped with their connections.
    qAddPostRoutine(stopWorkersAtExit);
    // The workers' connections are the program's own: a restore or a sandbox swap has them
    // closed while it needs the file alone, and phones meanwhile are told to wait.
    FileAlone::keepThreads([workers = m_workers.get()] { workers->hold(); },
                           [workers = m_workers.get()] { workers->resume(); });
    installSchoolDayRoutes();
    installHardwareRoutes();
    attachStatusRoute();
    attachAcademicRoutes();
    attachTierTwoRoutes();
    attachFinanceRoutes();
    attachStoreRoutes();
    attachWelfareRoutes();
}

SchoolLanServer::~SchoolLanServer() = default;

void SchoolLanServer::stopWorkersAtExit() {
    SchoolLanServer::instance()->m_workers->stop();
}

int SchoolLanServer::workerThreads() {
    return std::clamp(QThread::idealThreadCount(), 4, 8);
}

int SchoolLanServer::requestsOffTheWindow() const {
    return m_workers->pending();
}

SchoolLanServer *SchoolLanServer::instance() {
    static SchoolLanServer *server = new SchoolLanServer;
    return server;
}

bool SchoolLanServer::start(quint16 port) {
    if (isRunning()) return true;
    ensureSessionKey();
    // Made now when the school has none, so the first phone finds it; one that could not be
    // read is read again at the first sign-in.
    const Fetched<QString> code = pairingToken();
    Q_UNUSED(code);
    if (!m_listener) {
        m_listener = new QTcpServer(this);
        // A crowd of phones connecting at once waits in the queue rather than having its
        // connection attempts dropped and retried a second later.
        m_listener->setListenBacklogSize(1024);
        connect(m_listener, &QTcpServer::newConnection, this, &SchoolLanServer::onNewConnection);
    }
    const QHostAddress address = portalListenAddress();
    if (m_listener->listen(address, port) || m_listener->listen(address, 0)) {
        m_port = m_listener->serverPort();
        return true;
    }
    return false;
}

void SchoolLanServer::stop() {
    if (m_listener) m_listener->close();
}

bool SchoolLanServer::isRunning() const {
    return m_listener && m_listener->isListening();
}

QString SchoolLanServer::portalUrl() const {
    return QStringLiteral("http://%1:%2/").arg(lanIPv4Address()).arg(m_port);
}

Fetched<QString> SchoolLanServer::pairingToken() {
    const StaffAccessCode code(DatabaseManager::instance()->database());
    // A file that holds no code gets one; a code another desk made is left as it is. A code
    // that could not be read is a failure, never replaced: a new one would end every session.
    code.ensure();
    const Fetched<QString> shown = code.shown();
    if (shown.ok()) return shown;
    return Fetched<QString>::failed(
        unreadSettingText(QStringLiteral("Staff Access Code"), QStringLiteral("it could not be checked")));
}

bool SchoolLanServer::replacePairingToken(QString *error) {
    const DatabaseManager *db = DatabaseManager::instance();
    return StaffAccessCode(db->database()).replace(db->actingUser(), error);
}

QImage SchoolLanServer::portalQrImage(int side) const {
    return renderQrImage(portalUrl(), side, 3);
}

// --- session tokens

void SchoolLanServer::ensureSessionKey() {
    const QMutexLocker lock(&m_keyMutex);
    const DatabaseManager *db = DatabaseManager::instance();
    const QString path = db->databasePath();
    // A restore swaps the file at the same path, so the swaps are counted as well as the path.
    const quint64 swaps = db->openFileSwaps();
    if (m_keyDatabasePath.isNull()) {
        m_keyDatabasePath = path;
        m_keyFileSwaps = swaps;
    } else if (path != m_keyDatabasePath || swaps != m_keyFileSwaps) {
        // A restored or sandboxed file has other accounts: sessions of the old one end.
        m_keyDatabasePath = path;
        m_keyFileSwaps = swaps;
        m_sessionKey.clear();
    }
    if (m_sessionKey.isEmpty()) m_sessionKey = randomBytes(32);
}

void SchoolLanServer::renewSessionKey() {
    const QMutexLocker lock(&m_keyMutex);
    m_sessionKey = randomBytes(32);
}

QByteArray SchoolLanServer::sessionKey() {
    if (QThread::currentThread() == thread()) ensureSessionKey();
    const QMutexLocker lock(&m_keyMutex);
    return m_sessionKey;
}

QString SchoolLanServer::bindingStamp(const QString &kind, const QString &value) {
    // The key the token will be signed with: a swapped school file renews it first.
    return QString::fromLatin1(
        hmacSha256(sessionKey(), (kind + QLatin1Char('|') + value).toUtf8()).toHex().left(16));
}

Fetched<QString> SchoolLanServer::guardianPhoneStamp(const StudentRecord &learner) {
    // The count of changes, kept in the file, tells a phone set back from the one the session
    // was opened with.
    const Fetched<std::optional<qint64>> changes =
        DatabaseManager::instance()->learners().guardianPhoneChanges(learner.id);
    if (!changes.ok()) return failedAs<QString>(changes);
    const QString counted = changes.value() ? QString::number(*changes.value()) : QStringLiteral("gone");
    return Fetched<QString>::rows(bindingStamp(
        QStringLiteral("guardian"), phoneDigits(learner.guardian_phone) + QLatin1Char('|') + counted));
}

Fetched<QString> SchoolLanServer::sessionStamp(const QString &user, const QString &role) {
    const AccessPolicy::PortalRights rights = AccessPolicy::portalRights(role);
    if (rights.isParent()) {
        const Fetched<StudentRecord> learner =
            DatabaseManager::instance()->fetchStudentById(rights.parentStudentId);
        return learner.ok() ? guardianPhoneStamp(learner.value()) : failedAs<QString>(learner);
    }
    if (user == kPairedUser && role == kPairedRole) {
        const Fetched<QString> code = StaffAccessCode(DatabaseManager::instance()->database()).stamp();
        return code.ok() ? Fetched<QString>::rows(bindingStamp(QStringLiteral("code"), code.value())) : code;
    }
    QString stamp;
    const Fetched<std::optional<UserRecord>> account =
        DatabaseManager::instance()->accounts().findAccount(user, &stamp);
    return account.ok() ? Fetched<QString>::rows(stamp) : failedAs<QString>(account);
}

Fetched<QString> SchoolLanServer::signedSessionToken(const QString &user, const QString &role) {
    const Fetched<QString> stamp = sessionStamp(user, role);
    return stamp.ok() ? Fetched<QString>::rows(issueToken(user, role, stamp.value())) : stamp;
}

QString SchoolLanServer::issueSessionToken(const QString &user, const QString &role) {
    const Fetched<QString> token = signedSessionToken(user, role);
    // Unread, the stamp matches nothing: the session ends at its first request.
    return token.ok() ? token.value() : issueToken(user, role, QStringLiteral("unread"));
}

QString SchoolLanServer::issueToken(const QString &user, const QString &role, const QString &stamp) {
    const QByteArray key = sessionKey();
    const qint64 expires = Clock::currentDateTimeUtc().toSecsSinceEpoch() + kSessionSeconds;
    // The nonce makes each sign-in a session of its own, even two of one account in one second.
    QJsonObject claims{{QStringLiteral("u"), user},
                       {QStringLiteral("r"), role},
                       {QStringLiteral("exp"), expires},
                       {QStringLiteral("n"), randomHex(10)}};
    if (!stamp.isEmpty()) claims.insert(QStringLiteral("c"), stamp);
    const QByteArray claimsText = base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray signature = base64Url(hmacSha256(key, claimsText));
    return QString::fromLatin1(claimsText + '.' + signature);
}

bool SchoolLanServer::verifySessionToken(const QString &token, QString *user, QString *role,
                                         QString *credentialStamp) {
    const QByteArray key = sessionKey();
    const qsizetype dot = token.indexOf(QLatin1Char('.'));
    if (token.isEmpty() || dot < 1 || key.isEmpty()) return false;
    const QByteArray claimsText = token.left(dot).toLatin1();
    const QByteArray signature = token.mid(dot + 1).toLatin1();
    if (!constantTimeEquals(base64Url(hmacSha256(key, claimsText)), signature)) return false;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromBase64(claimsText, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (!document.isObject()) return false;
    const QJsonObject claims = document.object();
    const qint64 expires = claims.value(QStringLiteral("exp")).toInteger(0);
    if (Clock::currentDateTimeUtc().toSecsSinceEpoch() > expires) return false;
    if (user) *user = claims.value(QStringLiteral("u")).toString();
    if (role) *role = claims.value(QStringLiteral("r")).toString();
    if (credentialStamp) *credentialStamp = claims.value(QStringLiteral("c")).toString();
    return true;
}

Fetched<bool> SchoolLanServer::sessionStillHolds(const LanCaller &caller, const QString &credentialStamp) {
    using Holds = Fetched<bool>;
    DatabaseManager *db = DatabaseManager::instance();
    if (caller.rights.isParent()) {
        // A parent signed in with the guardian phone: a new phone on the learner's record ends
        // the session, as a new password ends a staff member's.
        const Fetched<StudentRecord> learner = db->fetchStudentById(caller.rights.parentStudentId);
        if (!learner.ok()) return failedAs<bool>(learner);
        if (learner.value().id != caller.rights.parentStudentId ||
            learner.value().admission_no != caller.userName)
            return Holds::rows(false);
        const Fetched<QString> phone = guardianPhoneStamp(learner.value());
        if (!phone.ok()) return failedAs<bool>(phone);
        return Holds::rows(constantTimeEquals(phone.value().toLatin1(), credentialStamp.toLatin1()));
    }
    // The pairing session stands for the workstation, not for an account, and lasts as long as
    // the code it was opened with.
    if (caller.userName == kPairedUser && caller.role == kPairedRole) {
        const Fetched<QString> code = sessionStamp(caller.userName, caller.role);
        if (!code.ok()) return failedAs<bool>(code);
        return Holds::rows(constantTimeEquals(code.value().toLatin1(), credentialStamp.toLatin1()));
    }
    // A new password or role ends the sessions made before it: the password may have been
    // changed because someone else knew it.
    QString stamp;
    const Fetched<std::optional<UserRecord>> read = db->accounts().findAccount(caller.userName, &stamp);
    if (!read.ok()) return failedAs<bool>(read);
    const std::optional<UserRecord> &account = read.value();
    return Holds::rows(account && account->active && account->role == caller.role &&
                       stamp == credentialStamp);
}

// --- school information and learner visibility

Fetched<bool> SchoolLanServer::appendSchoolInfo(QJsonObject &reply, const QString &nothingDone) {
    DatabaseManager *db = DatabaseManager::instance();
    // The primary curriculum's currency, of the choices published when this began.
    QString currency =
        CurriculumRegistry::instance()->findCurriculum(schoolChoices()->primaryCurriculumId()).currencyCode;
    if (currency.isEmpty()) currency = QStringLiteral("KES");
    const std::pair<QString, Fetched<QString>> members[] = {
        {QStringLiteral("school_name"),
         db->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School"))},
        {QStringLiteral("campus_name"), db->campusName()},
        {QStringLiteral("currency"), db->getSetting(QStringLiteral("currency"), currency)},
        {QStringLiteral("current_term"),
         db->getSetting(QStringLiteral("current_term"), QStringLiteral("Term 1"))},
        {QStringLiteral("academic_year"),
         db->getSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()))},
    };
    // All read before any is set: a reply half of the school's and half of what it held is none.
    for (const auto &[member, read] : members)
        if (!read.ok())
            return Fetched<bool>::failed(
                unreadSettingText(QStringLiteral("school's name, term and year"), nothingDone));
    for (const auto &[member, read] : members)
        reply.insert(member, read.value());
    return Fetched<bool>::rows(true);
}

Fetched<bool> SchoolLanServer::canAccessStudent(const LanCaller &caller, const StudentRecord &learner) {
    return LearnerAccess(caller).admits(learner);
}

// --- connections

namespace {

QString busyRefusal() {
    return QStringLiteral("The school's computer is busy. Try again in a moment.");
}

// Bytes the system holds for the socket that it has not handed over yet; -1 when it cannot say.
int unreadBySystem(const QTcpSocket *socket) {
    int unread = 0;
    return ::ioctl(int(socket->socketDescriptor()), FIONREAD, &unread) == 0 ? unread : -1;
}

// How a request begins, as far as it has come in: read by the socket or still with the system,
// and left where it is.
QByteArray requestStart(QTcpSocket *socket) {
    constexpr qint64 kLength = 32;
    if (socket->bytesAvailable() > 0) return socket->peek(kLength);
    QByteArray start(kLength, Qt::Uninitialized);
    const ssize_t got =
        ::recv(int(socket->socketDescriptor()), start.data(), size_t(start.size()), MSG_PEEK | MSG_DONTWAIT);
    start.truncate(got < 0 ? 0 : qsizetype(got));
    return start;
}

// The poll every signed-in page makes every few seconds: refused, it is made again at the next
// turn and nothing is lost, where a refused write is the user's tap gone.
bool isStatusPoll(const QByteArray &start) {
    static const QByteArray kPoll = "GET /api/status";
    return start.startsWith(kPoll) && start.size() > kPoll.size() &&
           (start.at(kPoll.size()) == ' ' || start.at(kPoll.size()) == '?');
}

// The school's members a sign-in's reply carries, into schoolInfo; false when the settings could
// not be read, the phone then told that nobody was signed in.
bool schoolInfoForSignIn(LanExchange &exchange, QJsonObject &schoolInfo) {
    const Fetched<bool> school =
        SchoolLanServer::appendSchoolInfo(schoolInfo, QStringLiteral("nobody was signed in"));
    if (!school.ok())
        exchange.server->writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                                           lanFailure(school.failure()));
    return school.ok();
}

} // namespace

void SchoolLanServer::onNewConnection() {
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        const QString address = clientAddressOf(socket);
        // An address at its share makes room from its own silent connections, never another's;
        // a newcomer of any other address, at the cap, from anyone's.
        Share share = shareOf(address);
        if (share.places >= kMaxConnectionsPerAddress) {
            if (dropLongestSilent(Connection::Reading, address)) --share.places;
        } else if (census().places >= kMaxConnections) {
            dropLongestSilent(Connection::Reading);
        }
        const Census all = census();
        Connection::State state = Connection::Reading;
        if (share.places >= kMaxConnectionsPerAddress || all.places >= kMaxConnections) {
            // No place: the newcomer waits for one, unread, as long as there is waiting room.
            // When someone must be refused, a waiting poll of the address goes before a newcomer
            // that is not one.
            const bool room = (share.waiting < kMaxWaitingPerAddress &&
                               (all.waiting < kMaxWaiting || refuseWaitingOfBusiest(share.waiting))) ||
                              dropLongestSilent(Connection::Waiting, address) ||
                              (!isStatusPoll(requestStart(socket)) && refuseNewestWaiting(address, true));
            state = room ? Connection::Waiting : Connection::Refused;
        }
        Connection &connection = m_connections[socket];
        connection.address = address;
        connection.serial = m_nextSerial++;
        connection.state = state;
        // Bounds what one client can make the server hold before its request is judged.
        socket->setReadBufferSize(kLanMaxHeadBytes + kLanMaxBodyBytes);
        connection.deadline = new QTimer(socket);
        connection.deadline->setSingleShot(true);
        connect(connection.deadline, &QTimer::timeout, this, [this, socket] { onDeadline(socket); });
        connection.deadline->start(m_requestDeadlineMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { release(socket); });
        if (state == Connection::Refused) {
            // Beyond the waiting room a request that has arrived is refused with a sentence,
            // never reset.
            refuseUnread(socket, 503, "Service Unavailable", busyRefusal());
            continue;
        }
        if (socket->bytesAvailable() > 0 || unreadBySystem(socket) > 0) onReadyRead(socket);
    }
}

bool SchoolLanServer::hasNothingUnderWay(const QTcpSocket *socket, const Connection &connection) const {
    if (connection.state != Connection::Reading && connection.state != Connection::Waiting) return false;
    if (connection.heard || socket->bytesAvailable() > 0) return false;
    // A request that arrived while the desk was busy is still with the system, unread: it has
    // come in all the same.
    return unreadBySystem(socket) == 0;
}

bool SchoolLanServer::dropLongestSilent(Connection::State state, const QString &address) {
    QList<std::pair<quint64, QTcpSocket *>> silent;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        if (it->state == state && (address.isEmpty() || it->address == address))
            silent.append({it->serial, it.key()});
    std::sort(silent.begin(), silent.end());
    for (const auto &[serial, socket] : std::as_const(silent)) {
        if (!hasNothingUnderWay(socket, m_connections.value(socket))) continue;
        socket->abort();
        release(socket);
        return true;
    }
    return false;
}

void SchoolLanServer::closeOldestRefused(const QTcpSocket *spared) {
    QTcpSocket *oldest = nullptr;
    QTcpSocket *oldestOut = nullptr;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (it->state != Connection::Refused || it.key() == spared) continue;
        if (!oldest || it->serial < m_connections.value(oldest).serial) oldest = it.key();
        if (it.key()->bytesToWrite() == 0 &&
            (!oldestOut || it->serial < m_connections.value(oldestOut).serial))
            oldestOut = it.key();
    }
    if (oldestOut) {
        // Its refusal is out. What its client sent since is read and dropped first: closed on
        // bytes it has not read, the system would answer with a reset, which may reach the client
        // before the refusal does.
        oldestOut->readAll();
        char sink[4096];
        for (qint64 dropped = 0; dropped < kLanMaxHeadBytes + kLanMaxBodyBytes;) {
            const ssize_t got = ::recv(int(oldestOut->socketDescriptor()), sink, sizeof sink, MSG_DONTWAIT);
            if (got <= 0) break;
            dropped += got;
        }
        oldestOut->close();
        release(oldestOut);
        return;
    }
    // None has even handed its refusal to the system: their clients read nothing, and lose
    // nothing they would read.
    if (!oldest) return;
    oldest->abort();
    release(oldest);
}

bool SchoolLanServer::refuseNewestWaiting(const QString &address, bool pollsOnly) {
    QTcpSocket *newest = nullptr;
    quint64 newestSerial = 0;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (it->state != Connection::Waiting || it->address != address ||
            (newest && it->serial < newestSerial))
            continue;
        if (pollsOnly && !isStatusPoll(requestStart(it.key()))) continue;
        newest = it.key();
        newestSerial = it->serial;
    }
    if (!newest) return false;
    refuseUnread(newest, 503, "Service Unavailable", busyRefusal());
    return true;
}

bool SchoolLanServer::refuseWaitingOfBusiest(int waiting) {
    QHash<QString, int> counts;
    for (const Connection &connection : std::as_const(m_connections))
        if (connection.state == Connection::Waiting) ++counts[connection.address];
    QString busiest;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (busiest.isEmpty() || it.value() > counts.value(busiest)) busiest = it.key();
    if (counts.value(busiest) <= waiting + 1) return false;
    // Its polls go first: a poll refused is made again at the page's next turn.
    return refuseNewestWaiting(busiest, true) || refuseNewestWaiting(busiest, false);
}

SchoolLanServer::Share SchoolLanServer::shareOf(const QString &address) const {
    Share share;
    for (const Connection &connection : m_connections) {
        if (connection.address != address) continue;
        if (connection.holdsPlace()) ++share.places;
        if (connection.state == Connection::Waiting) ++share.waiting;
    }
    return share;
}

SchoolLanServer::Census SchoolLanServer::census() const {
    Census all;
    for (const Connection &connection : m_connections) {
        if (connection.holdsPlace()) ++all.places;
        if (connection.state == Connection::Waiting) ++all.waiting;
        if (connection.state == Connection::Refused) ++all.refused;
    }
    return all;
}

void SchoolLanServer::admitWaiting() {
    for (;;) {
        QHash<QString, int> places;
        int held = 0;
        for (const Connection &connection : std::as_const(m_connections)) {
            if (!connection.holdsPlace()) continue;
            ++places[connection.address];
            ++held;
        }
        if (held >= kMaxConnections) return;
        // The address holding fewest places goes first: eight addresses trickling requests into
        // every place they can get must not keep a ninth out as places come free.
        QTcpSocket *next = nullptr;
        std::pair<int, quint64> nextRank;
        for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
            if (it->state != Connection::Waiting) continue;
            const int addressPlaces = places.value(it->address);
            if (addressPlaces >= kMaxConnectionsPerAddress) continue;
            const std::pair<int, quint64> rank{addressPlaces, it->serial};
            if (!next || rank < nextRank) {
                next = it.key();
                nextRank = rank;
            }
        }
        if (!next) return;
        // Its deadline keeps running: waiting counts towards the time a request has to arrive.
        m_connections[next].state = Connection::Reading;
        onReadyRead(next);
    }
}

void SchoolLanServer::release(QTcpSocket *socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end()) return;
    const bool heldPlace = found->holdsPlace();
    m_connections.erase(found);
    socket->disconnect(this);
    socket->deleteLater();
    if (heldPlace) admitWaiting();
}

LanFrame SchoolLanServer::frameOf(QTcpSocket *socket) const {
    return frameLanRequest(socket->peek(socket->bytesAvailable()));
}

void SchoolLanServer::onReadyRead(QTcpSocket *socket) {
    const auto found = m_connections.find(socket);
    if (found == m_connections.end()) return;
    if (found->state == Connection::Handling || found->state == Connection::Closing) return;
    if (found->state == Connection::Refused) {
        socket->readAll();
        return;
    }
    if (!found->heard && socket->bytesAvailable() > 0) {
        // The request has as long to arrive from its first byte, whether it waits or not.
        found->heard = true;
        found->deadline->start(m_requestDeadlineMs);
    }
    const LanFrame frame = frameOf(socket);
    switch (frame.status) {
    case LanFrame::Incomplete:
        return;
    case LanFrame::HeadTooLarge:
        refuseUnread(socket, 400, "Bad Request", QStringLiteral("Request head too large."));
        return;
    case LanFrame::BodyTooLarge:
        refuseUnread(socket, 413, "Payload Too Large", QStringLiteral("Request body too large."));
        return;
    case LanFrame::BadFraming:
        refuseUnread(socket, 400, "Bad Request", QStringLiteral("Malformed request length."));
        return;
    case LanFrame::Complete:
        break;
    }
    // The socket reads no further, so the end of what the client sends is not taken for the
    // client going away before its reply: a whole request is answered, even one whose client
    // has closed its sending side.
    socket->setReadBufferSize(socket->bytesAvailable());
    // A waiting request stays whole in the socket until it has a place.
    if (found->state == Connection::Waiting) return;
    found->state = Connection::Handling;
    found->deadline->stop();
    queueRequest(socket, socket->peek(frame.size));
}

void SchoolLanServer::onDeadline(QTcpSocket *socket) {
    const auto found = m_connections.constFind(socket);
    if (found == m_connections.cend()) return;
    switch (found->state) {
    case Connection::Handling:
        return;
    case Connection::Waiting:
        // A whole request waits on for its place; the places come free within their deadlines.
        if (frameOf(socket).status == LanFrame::Complete) {
            found->deadline->start(m_requestDeadlineMs);
            return;
        }
        [[fallthrough]];
    case Connection::Reading:
        if (!hasNothingUnderWay(socket, *found)) {
            refuseUnread(socket, 408, "Request Timeout",
                         QStringLiteral("The request took too long to arrive. Try again."));
            return;
        }
        break;
    case Connection::Closing:
    case Connection::Refused:
        break;
    }
    socket->abort();
    release(socket);
}

void SchoolLanServer::queueRequest(QTcpSocket *socket, const QByteArray &bytes) {
    m_waiting.append({socket, bytes});
    if (!m_nextTurn) {
        m_nextTurn = new QTimer(this);
        m_nextTurn->setSingleShot(true);
        m_nextTurn->setInterval(0);
        connect(m_nextTurn, &QTimer::timeout, this, &SchoolLanServer::handleNextRequest);
    }
    if (!m_nextTurn->isActive()) m_nextTurn->start();
}

void SchoolLanServer::handleNextRequest() {
    while (!m_waiting.isEmpty()) {
        const auto [socket, bytes] = m_waiting.takeFirst();
        // A client that went away while it waited gets no reply.
        if (!socket || !m_connections.contains(socket.data())) continue;
        // Set before the request runs: a route that waits (a device scan) runs the event loop
        // inside it, and the requests behind it get their turns there.
        if (!m_waiting.isEmpty()) m_nextTurn->start();
        handleLanRequest(socket.data(), bytes);
        // The turn set above fell due when this request began, ahead of every timer that fell
        // due while it ran (the desktop's among them), and the event loop fires due timers in
        // the order they fell due: set again, the next request waits until they have run.
        if (m_nextTurn->isActive()) m_nextTurn->start();
        return;
    }
}

void SchoolLanServer::refuseUnread(QTcpSocket *socket, int status, const QByteArray &reason,
                                   const QString &message) {
    int othersRefused = census().refused;
    if (const auto found = m_connections.constFind(socket);
        found != m_connections.cend() && found->state == Connection::Refused)
        --othersRefused;
    if (othersRefused >= kMaxRefused) closeOldestRefused(socket);
    Connection &connection = m_connections[socket];
    const bool heldPlace = connection.holdsPlace();
    connection.state = Connection::Refused;
    // The refusal and what follows it have as long to leave as a request has to arrive.
    connection.deadline->start(m_requestDeadlineMs);
    socket->setReadBufferSize(kLanMaxHeadBytes + kLanMaxBodyBytes);
    socket->write(lanResponseBytes(status, reason, kLanJsonType, lanFailure(message)));
    const auto closeWriting = [socket] {
        if (socket->bytesToWrite() == 0) ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QTcpSocket::bytesWritten, this, closeWriting);
    socket->flush();
    closeWriting();
    socket->readAll();
    if (heldPlace) admitWaiting();
}

void SchoolLanServer::writeHttpResponse(LanExchange &exchange, int status, const QByteArray &reason,
                                        const QByteArray &contentType, const QByteArray &body) {
    if (exchange.answered) return;
    exchange.answered = true;
    exchange.answeredStatus = status;
    if (exchange.holdsReply) {
        exchange.heldReply = LanReply{status, reason, body};
        return;
    }
    const QByteArray bytes = lanResponseBytes(status, reason, contentType, body);
    if (QThread::currentThread() == thread()) {
        writeOut(exchange.connection.data(), bytes);
        return;
    }
    // The connections are the GUI thread's: the reply goes there to be written.
    QMetaObject::invokeMethod(
        this, [this, connection = exchange.connection, bytes] { writeOut(connection.data(), bytes); },
        Qt::QueuedConnection);
}

void SchoolLanServer::writeOut(QTcpSocket *socket, const QByteArray &bytes) {
    if (!socket) return;
    const auto found = m_connections.find(socket);
    if (found == m_connections.end()) return;
    found->state = Connection::Closing;
    // The reply gets as long to leave as the request had to arrive.
    found->deadline->start(m_requestDeadlineMs);
    socket->write(bytes);
    socket->flush();
    socket->disconnectFromHost();
}

// --- requests

void SchoolLanServer::handleLanRequest(QTcpSocket *socket, const QByteArray &bytes) {
    LanExchange exchange;
    exchange.server = this;
    exchange.connection = socket;
    exchange.clientAddress = clientAddressOf(socket);
    exchange.request = parseLanRequest(bytes);
    // Read here, where the desk changes them: the request may be answered on a worker thread.
    ensureSessionKey();
    exchange.sandboxOpen = sandboxOpenAtDesk();
    // A preflight, and a restore's refusal, need nothing of the file: answered here, since the
    // workers wait while a restore has the file alone.
    const bool answeredWithoutTheFile =
        exchange.request.method == QLatin1String("OPTIONS") ||
        (exchange.request.path.startsWith(QLatin1String("/api/")) && FileReplacement::underway());
    if (!m_everyRequestOnWindow && !answeredWithoutTheFile) {
        answerOffTheWindow(exchange);
        return;
    }
    dispatch(exchange);
    // Every request gets exactly one reply, even from a route that forgot to write one; one that
    // answers later writes it then.
    if (!exchange.answered && !exchange.deferred)
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(QStringLiteral("The request could not be answered.")));
}

void SchoolLanServer::answerOffTheWindow(const LanExchange &exchange) {
    const LanRequest &request = exchange.request;
    const bool signIn =
        request.path == QLatin1String("/api/login") && request.method == QLatin1String("POST");
    // A session's requests in the order they came; a sign-in's, or a request with no session,
    // in its address's.
    const QString lane = signIn || request.bearerToken.isEmpty()
                             ? QStringLiteral("address ") + exchange.clientAddress
                             : QStringLiteral("session ") + request.bearerToken;
    // An address's first try goes ahead of every address's later ones: a flood of guesses from
    // many addresses keeps the derivations busy, not the one who types their own password.
    using Kind = PortalWorkers::Kind;
    const Kind kind = !signIn                                       ? Kind::Request
                      : m_signInTries.begin(exchange.clientAddress) ? Kind::FirstSignIn
                                                                    : Kind::SignIn;
    m_workers->run(lane, kind, [this, signIn, job = exchange]() mutable {
        // Nobody acts until the session is checked: the desk's own user is the GUI thread's,
        // never a phone's.
        const ActingUserScope nobody{UserRecord()};
        dispatch(job);
        if (!job.answered && !job.deferred)
            writeHttpResponse(job, 500, "Internal Server Error", kLanJsonType,
                              lanFailure(QStringLiteral("The request could not be answered.")));
        if (signIn) m_signInTries.end(job.clientAddress, job.answeredStatus);
    });
}

void SchoolLanServer::dispatch(LanExchange &exchange) {
    const LanRequest &request = exchange.request;
    if (request.method == QLatin1String("OPTIONS")) {
        writeHttpResponse(exchange, 204, "No Content", kLanJsonType, QByteArray());
        return;
    }
    // A restore at the desk is about to replace the file: a sign-in or a write now would be lost
    // with it, or change the file under its safety backup.
    if (request.path.startsWith(QLatin1String("/api/")) && FileReplacement::underway()) {
        writeHttpResponse(
            exchange, 503, "Service Unavailable", kLanJsonType,
            lanFailure(QStringLiteral("The school's records are being restored at the desk just "
                                      "now. Please try again in a few minutes.")));
        return;
    }
    if (request.path == QLatin1String("/api/login") && request.method == QLatin1String("POST")) {
        signIn(exchange);
        return;
    }
    if (!request.path.startsWith(QLatin1String("/api/"))) {
        writeHttpResponse(exchange, 200, "OK", kLanHtmlType, portalHtml());
        return;
    }
    QString user, role, stamp;
    const bool tokenValid = verifySessionToken(request.bearerToken, &user, &role, &stamp);
    const Fetched<bool> holds =
        tokenValid ? sessionStillHolds(LanCaller::fromClaims(user, role), stamp) : Fetched<bool>::rows(false);
    // A session whose learner could not be read has not ended; the phone is told of the fault.
    if (!holds.ok()) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(lanReadFailureText()));
        return;
    }
    if (!holds.value()) {
        writeHttpResponse(exchange, 401, "Unauthorized", kLanJsonType,
                          lanFailure(QStringLiteral("Authentication required.")));
        return;
    }
    exchange.caller = LanCaller::fromClaims(user, role);
    exchange.session = QString::fromLatin1(
        QCryptographicHash::hash(request.bearerToken.toUtf8(), QCryptographicHash::Sha256).toHex());
    const LanRoute *route = findLanRoute(request.path, request.method);
    if (route && !lanGateAdmits(route->gate, exchange.caller)) {
        writeHttpResponse(exchange, 403, "Forbidden", kLanJsonType, QByteArray(route->refusal));
        return;
    }
    if (!route || !route->handler) {
        writeHttpResponse(exchange, 404, "Not Found", kLanJsonType, kLanNotFoundBody);
        return;
    }
    if (route->changesData && exchange.sandboxOpen) {
        writeHttpResponse(exchange, 403, "Forbidden", kLanJsonType, lanFailure(sandboxRefusal()));
        return;
    }
    const QString sentId = route->changesData ? request.requestId() : QString();
    // An id is compared as sent: cleaned of its control characters, "ab\x01cd" would be the press
    // "abcd" and take its answer.
    if (holdsControlCharacters(sentId)) {
        writeHttpResponse(exchange, 400, "Bad Request", kLanJsonType,
                          lanFailure(QStringLiteral("The request id holds control characters.")));
        return;
    }
    const QString press = sentId.trimmed();
    if (press.size() > RequestAnswers::kMaxIdLength) {
        writeHttpResponse(exchange, 400, "Bad Request", kLanJsonType,
                          lanFailure(QStringLiteral("The request id is longer than %1 characters.")
                                         .arg(RequestAnswers::kMaxIdLength)));
        return;
    }
    // The route's writes name the caller, and each commits only while the session still holds
    // as the file has it then: checked above before the route, it may have ended while the route
    // waited (on another desk's write lock, say). The desktop's own user is back after the reply.
    const ActingUserScope acting(
        ActingSession{exchange.caller.user, [this, caller = exchange.caller, stamp](const QSqlDatabase &) {
                          const Fetched<bool> still = sessionStillHolds(caller, stamp);
                          if (!still.ok()) return still.why();
                          return still.value() ? QString() : sessionEndedText();
                      }});
    if (press.isEmpty())
        runRoute(exchange, *route);
    else
        answerOnce(exchange, *route, press);
}

void SchoolLanServer::runRoute(LanExchange &exchange, const LanRoute &route) {
    if (!lanRouteKeepsWindow(&route) || QThread::currentThread() == thread()) {
        route.handler(exchange);
        return;
    }
    // Everything of the file before the route (the session, the gate, the press's claim) is done
    // here; the route itself goes to the desk's objects, and answers when it has run there.
    exchange.deferred = true;
    handToWindow([this, later = exchange, handler = route.handler](const std::function<void()> &done) {
        finishDeferred(later, handler);
        done();
    });
}

void SchoolLanServer::finishDeferred(LanExchange exchange, const std::function<void(LanExchange &)> &rest) {
    exchange.deferred = false;
    exchange.answered = false;
    exchange.holdsReply = true;
    {
        const ActingUserScope acting(exchange.caller.user);
        rest(exchange);
    }
    // One that waits on a peer answers through answerLater itself.
    if (exchange.deferred && !exchange.answered) return;
    const LanReply answer = exchange.answered
                                ? exchange.heldReply
                                : LanReply{500, "Internal Server Error",
                                           lanFailure(QStringLiteral("The request could not be answered."))};
    answerLater(exchange, answer.status, answer.reason, answer.body);
}

void SchoolLanServer::handToWindow(std::function<void(std::function<void()>)> work) {
    // Each part takes a turn of the event loop as a request read on the window does (a timer's,
    // not a posted event's): the desktop's timers that fell due meanwhile run first.
    QMetaObject::invokeMethod(
        this,
        [this, part = std::function<void()>(
                   [work = std::move(work), done = PortalWorkers::keepLane()] { work(done); })] {
            m_windowParts.append(part);
            if (!m_windowTurn) {
                m_windowTurn = new QTimer(this);
                m_windowTurn->setSingleShot(true);
                m_windowTurn->setInterval(0);
                connect(m_windowTurn, &QTimer::timeout, this, [this] {
                    if (m_windowParts.isEmpty()) return;
                    const std::function<void()> next = m_windowParts.takeFirst();
                    if (!m_windowParts.isEmpty()) m_windowTurn->start();
                    next();
                });
            }
            if (!m_windowTurn->isActive()) m_windowTurn->start();
        },
        Qt::QueuedConnection);
}

void SchoolLanServer::runOffTheWindow(std::function<void()> work) {
    static QAtomicInteger<quint64> turns = 0;
    m_workers->run(QStringLiteral("after the window ") + QString::number(++turns),
                   PortalWorkers::Kind::Request, std::move(work));
}

void SchoolLanServer::answerOnce(LanExchange &exchange, const LanRoute &route, const QString &press) {
    const PressOwner owner = pressOwnerOf(exchange);
    const QString path = QString::fromLatin1(route.path);
    const QByteArray digest = exchange.request.pressDigest();
    const QString key = owner.key + QLatin1Char('\n') + path + QLatin1Char('\n') + press + QLatin1Char('\n') +
                        QString::fromLatin1(digest);
    // The look among the presses under way and the entry among them are one step: two arrivals of
    // a press on two threads must not both run it, nor the second be told it is lost. The claim in
    // the file is made after, off the lock: a claim waiting on the write lock holds no other
    // phone's press, and a repeat arriving meanwhile waits for the first arrival's answer.
    {
        const QMutexLocker presses(&m_pressMutex);
        if (const auto underWay = m_pressesUnderWay.find(key); underWay != m_pressesUnderWay.end()) {
            // The press again while its first arrival is still being answered (its route waits on
            // a device or a message, and this one came in meanwhile): it gets that answer when it
            // comes.
            underWay->append(exchange);
            exchange.answered = true;
            return;
        }
        m_pressesUnderWay.insert(key, {});
    }
    const RequestAnswers answers(DatabaseManager::instance()->database());
    LanReply kept;
    const Fetched<RequestAnswers::Claim> claim = answers.claim(owner, path, press, digest, &kept);
    const auto conflict = [](const QString &text) { return LanReply{409, "Conflict", lanFailure(text)}; };
    std::optional<LanReply> notRun;
    if (!claim.ok())
        notRun = LanReply{500, "Internal Server Error", lanFailure(lanReadFailureText())};
    else if (claim.value() == RequestAnswers::Claim::Answered)
        notRun = kept;
    else if (claim.value() == RequestAnswers::Claim::UnderWay)
        notRun = conflict(QStringLiteral("This request was received before and its answer is not known yet. "
                                         "Check the records before sending it again."));
    else if (claim.value() == RequestAnswers::Claim::OtherPress)
        notRun = conflict(QStringLiteral("This request id belongs to another request. Nothing was stored; "
                                         "send the request with an id of its own."));
    if (notRun) {
        // Not run here: the repeats that came while the claim was made get the same answer.
        releasePress(exchange, key, *notRun);
        return;
    }
    exchange.press = {key, path, press};
    exchange.holdsReply = true;
    runRoute(exchange, route);
    exchange.holdsReply = false;
    // A route answering later settles the press then (answerLater).
    if (exchange.deferred && !exchange.answered) return;
    LanReply answer = exchange.heldReply;
    if (!exchange.answered)
        answer = LanReply{500, "Internal Server Error",
                          lanFailure(QStringLiteral("The request could not be answered."))};
    settlePress(exchange, answer);
}

void SchoolLanServer::settlePress(LanExchange &exchange, const LanReply &answer) {
    RequestAnswers(DatabaseManager::instance()->database())
        .settle(pressOwnerOf(exchange), exchange.press.route, exchange.press.id, answer);
    releasePress(exchange, exchange.press.key, answer);
}

void SchoolLanServer::releasePress(LanExchange &exchange, const QString &key, const LanReply &answer) {
    QList<LanExchange> repeats;
    {
        const QMutexLocker presses(&m_pressMutex);
        repeats = m_pressesUnderWay.take(key);
    }
    exchange.answered = false;
    writeHttpResponse(exchange, answer.status, answer.reason, kLanJsonType, answer.body);
    for (LanExchange repeat : repeats) {
        repeat.answered = false;
        writeHttpResponse(repeat, answer.status, answer.reason, kLanJsonType, answer.body);
    }
}

void SchoolLanServer::answerLater(LanExchange exchange, int status, const QByteArray &reason,
                                  const QByteArray &body) {
    exchange.deferred = false;
    exchange.holdsReply = false;
    exchange.answered = false;
    if (exchange.press.key.isEmpty()) {
        writeHttpResponse(exchange, status, reason, kLanJsonType, body);
        return;
    }
    // Keeping the answer writes to the school file, which a long write elsewhere (a terminal's log
    // being reconciled) may hold a while: kept on a worker, so the window does not wait for it.
    m_workers->run(QStringLiteral("press ") + exchange.press.key, PortalWorkers::Kind::Request,
                   [this, later = exchange, answer = LanReply{status, reason, body}]() mutable {
                       const ActingUserScope acting(later.caller.user);
                       settlePress(later, answer);
                   });
}

// --- sign-in

void SchoolLanServer::signIn(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    const auto member = [&body](const char *key) { return body.value(QLatin1String(key)).toString(); };
    if (member("mode").trimmed().toLower() == QLatin1String("parent")) {
        parentSignIn(exchange, body);
        return;
    }
    const QString code = member("pairing_token").trimmed();
    if (!code.isEmpty()) {
        pairingSignIn(exchange, code);
        return;
    }
    passwordSignIn(exchange, member("username").trimmed(), member("password"));
}

void SchoolLanServer::parentSignIn(LanExchange &exchange, const QJsonObject &body) {
    const auto member = [&body](const char *key) { return body.value(QLatin1String(key)).toString(); };
    QString admissionNo = member("admission_no").trimmed();
    if (admissionNo.isEmpty()) admissionNo = member("username").trimmed();
    QString phone = member("guardian_phone").trimmed();
    if (phone.isEmpty()) phone = member("password");
    const QString digits = phoneDigits(phone);
    if (admissionNo.isEmpty() || digits.size() < 6) {
        writeHttpResponse(exchange, 401, "Unauthorized", kLanJsonType,
                          lanFailure(QStringLiteral("Enter the learner Admission No and guardian phone "
                                                    "number (at least 6 digits).")));
        return;
    }
    const QByteArray noMatch =
        lanFailure(QStringLiteral("No learner matched that Admission No and registered guardian phone."));
    // Found by the register's index, before and outside the lock every sign-in shares: a crowd of
    // parents' tries holds nobody else's sign-in up. A real number and a made-up one are looked
    // up, checked and counted by the same steps, so neither answers sooner than the other. A
    // register that could not be read matched nobody, rightly or wrongly: nothing is counted, or
    // a fault would lock a family out long after it passed.
    const Fetched<std::optional<StudentRecord>> found =
        DatabaseManager::instance()->learners().fetchGuardianContact(admissionNo);
    if (!found.ok()) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(learnersUnreadText()));
        return;
    }
    // Sign-ins run on several threads: a try is checked against the locks and counted as one step.
    QMutexLocker counting(&m_signInCounting);
    PortalLocks locks(DatabaseManager::instance()->database());
    const QString address = PortalLocks::addressKey(exchange.clientAddress);
    const QString admission = PortalLocks::admissionKey(admissionNo);
    const Fetched<bool> refused = locks.refuses({address, admission});
    const Fetched<qint64> addressWait = locks.secondsRefused(address);
    if (!refused.ok() || !addressWait.ok()) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(signInUnreadText()));
        return;
    }
    // Read first: a school that could not be read signs nobody in, and counts nothing; a refused
    // try reads it too, as a staff sign-in's does.
    QJsonObject schoolInfo;
    if (!schoolInfoForSignIn(exchange, schoolInfo)) return;
    // An admission number no learner holds is counted against the phone only: what a phone
    // makes up is never kept. A try at a locked learner counts against the phone as a wrong
    // number does.
    const std::optional<StudentRecord> &learner = found.value();
    const QString target = learner ? admission : QString();
    if (!locks.recordFailure(address, target)) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(signInUncountedText()));
        return;
    }
    counting.unlock();
    const bool matches = learner && sameGuardianPhone(learner->guardian_phone, phone);
    if (refused.value() || !matches) {
        writeHttpResponse(exchange, 401, "Unauthorized", kLanJsonType, refusalFor(addressWait, noMatch));
        return;
    }
    const Fetched<QString> phoneStamp = guardianPhoneStamp(*learner);
    if (!phoneStamp.ok()) {
        locks.withdrawFailure(address, target);
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(learnersUnreadText()));
        return;
    }
    locks.recordSuccess(address, admission);
    const QString guardian = learner->guardian_name.trimmed();
    QJsonObject reply = schoolInfo;
    reply.insert(QStringLiteral("ok"), true);
    reply.insert(
        QStringLiteral("token"),
        issueToken(learner->admission_no, QStringLiteral("Parent:%1").arg(learner->id), phoneStamp.value()));
    reply.insert(QStringLiteral("role"), QStringLiteral("Parent"));
    reply.insert(QStringLiteral("username"), learner->admission_no);
    reply.insert(QStringLiteral("full_name"),
                 guardian.isEmpty() ? QStringLiteral("%1 Guardian").arg(learner->full_name) : guardian);
    reply.insert(QStringLiteral("student_id"), learner->id);
    reply.insert(QStringLiteral("student_name"), learner->full_name);
    writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(reply));
}

void SchoolLanServer::pairingSignIn(LanExchange &exchange, const QString &code) {
    // Sign-ins run on several threads: a try is checked against the locks and counted as one step.
    const QMutexLocker counting(&m_signInCounting);
    const QSqlDatabase db = DatabaseManager::instance()->database();
    PortalLocks locks(db);
    // Counted per address only: wrong codes from one device must not lock every phone out.
    const QString address = PortalLocks::addressKey(exchange.clientAddress);
    const QByteArray wrong = lanFailure(QStringLiteral("Invalid workstation pairing token."));
    const Fetched<qint64> addressWait = locks.secondsRefused(address);
    const Fetched<bool> refused =
        addressWait.ok() ? Fetched<bool>::rows(addressWait.value() > 0) : failedAs<bool>(addressWait);
    const StaffAccessCode school(db);
    school.ensure();
    const bool checks = refused.ok() && !refused.value();
    if (checks && !locks.recordFailure(address, QString())) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(signInUncountedText()));
        return;
    }
    const Fetched<bool> accepted = checks ? school.accepts(code) : Fetched<bool>::rows(false);
    // A code that could not be read was not a wrong code: nothing is counted.
    if (checks && !accepted.ok()) locks.withdrawFailure(address, QString());
    if (!refused.ok() || !accepted.ok()) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(refused.ok()
                                         ? unreadSettingText(QStringLiteral("Staff Access Code"),
                                                             QStringLiteral("it could not be checked"))
                                         : signInUnreadText()));
        return;
    }
    if (refused.value()) {
        writeHttpResponse(exchange, 401, "Unauthorized", kLanJsonType, refusalFor(addressWait, wrong));
        return;
    }
    if (!accepted.value()) {
        writeHttpResponse(exchange, 401, "Unauthorized", kLanJsonType, wrong);
        return;
    }
    const Fetched<QString> token = signedSessionToken(kPairedUser, kPairedRole);
    if (!token.ok()) {
        locks.withdrawFailure(address, QString());
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(signInUnreadText()));
        return;
    }
    locks.recordSuccess(address, QString());
    const QJsonObject reply{{QStringLiteral("ok"), true},
                            {QStringLiteral("token"), token.value()},
                            {QStringLiteral("role"), kPairedRole}};
    writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(reply));
}

void SchoolLanServer::passwordSignIn(LanExchange &exchange, const QString &username,
                                     const QString &password) {
    // Counted per address and per name typed, here and not on the account: failures from a
    // phone lock that account's portal sign-in, never its sign-in at the desk. A refusal reads
    // as a wrong password does, whether the name exists or not.
    DatabaseManager *db = DatabaseManager::instance();
    // Sign-ins run on several threads: a try is checked against the locks and counted as one step,
    // and only the password's derivation runs beside the others.
    QMutexLocker counting(&m_signInCounting);
    PortalLocks locks(db->database());
    const QString address = PortalLocks::addressKey(exchange.clientAddress);
    // What a session will stand on, read before the password is checked: a sign-in whose account
    // cannot be read is a failure, never a token that fails at its first use. Each account is
    // counted as its own, two alike but for case too.
    QString stamp;
    const Fetched<std::optional<UserRecord>> held = db->accounts().signInAccount(username, &stamp);
    const QString account =
        PortalLocks::accountKey(held.ok() && held.value() ? held.value()->username : username);
    const QByteArray refusal = lanFailure(QStringLiteral("Invalid username or password."));
    const Fetched<bool> refused = locks.refuses({address, account});
    const Fetched<bool> locked = locks.refuses({account});
    const Fetched<qint64> addressWait = locks.secondsRefused(address);
    const Fetched<int> counted = locks.failures(account);
    if (!refused.ok() || !locked.ok() || !addressWait.ok() || !counted.ok() || !held.ok()) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(held.ok() ? signInUnreadText() : UserStore::accountsUnreadText()));
        return;
    }
    // Read first: a school that could not be read signs nobody in, writes no sign-in entry and
    // counts nothing. Read for a refused try as well, so a locked real name is answered after the
    // same work as a name nobody holds.
    QJsonObject schoolInfo;
    if (!schoolInfoForSignIn(exchange, schoolInfo)) return;
    if (refused.value()) {
        if (locked.value()) {
            // A try at a locked account counts against the phone as a wrong password does, and is
            // entered as the desk enters one, once a minute: a phone hammering the account
            // neither fills the trail nor goes on.
            // A name no account has is not entered.
            if (!locks.recordFailure(address, held.value() ? account : QString())) {
                writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                                  lanFailure(signInUncountedText()));
                return;
            }
            const Fetched<bool> enters =
                held.value() ? locks.entersLockedAttempt(address, account) : Fetched<bool>::rows(false);
            if (enters.ok() && enters.value()) db->accounts().recordPortalLock(username, false);
        }
        // As long as a password checked: a locked real name answers as a made-up one does. Spent
        // once the try is counted, beside the other sign-ins rather than holding them.
        counting.unlock();
        UserStore::spendPasswordCheck(password);
        writeHttpResponse(exchange, 401, "Unauthorized", kLanJsonType, refusalFor(addressWait, refusal));
        return;
    }
    // A name no account holds is counted against the phone only: what a phone makes up is
    // never kept.
    const QString target = held.value() ? account : QString();
    if (!locks.recordFailure(address, target)) {
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(signInUncountedText()));
        return;
    }
    counting.unlock();
    UserRecord user;
    QString reason;
    bool signedIn = false;
    {
        // Nobody is signed in on the phone yet: refusals are not the desktop user's doing.
        ActingUserScope anonymous{UserRecord()};
        signedIn = db->authenticatePortalUser(username, password, &user, &reason, counted.value() + 1);
    }
    if (!signedIn && user.mustChoosePassword) {
        // The right password, so no failure is counted; but no session until the account has
        // a password of its own.
        locks.withdrawFailure(address, target);
        writeHttpResponse(exchange, 403, "Forbidden", kLanJsonType, lanFailure(reason));
        return;
    }
    // An account that could not be read was not a wrong password, nor is a right one whose
    // sign-in could not be entered: nothing is counted.
    if (!signedIn &&
        (reason == UserStore::accountsUnreadText() || reason == UserStore::signInUnrecordedText())) {
        locks.withdrawFailure(address, target);
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType, lanFailure(reason));
        return;
    }
    if (!signedIn) {
        // The fifth wrong password locks the account's portal sign-in: entered as the desk
        // enters its own lock.
        const Fetched<bool> nowLocked = locks.refuses({account});
        if (nowLocked.ok() && nowLocked.value()) db->accounts().recordPortalLock(username, true);
        writeHttpResponse(exchange, 401, "Unauthorized", kLanJsonType,
                          lanFailure(reason.isEmpty() ? QStringLiteral("Invalid credentials.") : reason));
        return;
    }
    // Read again now the password was right: a sign-in may have brought its hash up to date.
    if (!db->accounts().findAccount(user.username, &stamp).ok()) {
        locks.withdrawFailure(address, target);
        writeHttpResponse(exchange, 500, "Internal Server Error", kLanJsonType,
                          lanFailure(UserStore::accountsUnreadText()));
        return;
    }
    locks.recordSuccess(address, account);
    QJsonObject reply = schoolInfo;
    reply.insert(QStringLiteral("ok"), true);
    reply.insert(QStringLiteral("token"), issueToken(user.username, user.role, stamp));
    reply.insert(QStringLiteral("role"), user.role);
    reply.insert(QStringLiteral("username"), user.username);
    reply.insert(QStringLiteral("full_name"), user.fullName);
    writeHttpResponse(exchange, 200, "OK", kLanJsonType, lanJson(reply));
}

} // namespace quellora
