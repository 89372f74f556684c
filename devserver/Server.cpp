/*
 * Server builds and owns the whole development service. start prepares the data folder, opens or
 * creates the database, and loads or makes each secret before building every service on top of
 * them. It then registers all endpoint groups on the shared Router, seeds a new database, and
 * starts listening; the realtime hubs are built last because they attach to the listening front
 * end. route sends stored-file paths to FileStore, recording paths to LiveRecordings when enabled,
 * and everything else to the Router.
 */
#include "devserver/Server.h"

#include "devserver/AccountEndpoints.h"
#include "devserver/ConfigEndpoints.h"
#include "devserver/Database.h"
#include "devserver/DevEndpoints.h"
#include "devserver/DiscoveryEndpoints.h"
#include "devserver/Envelope.h"
#include "devserver/FaultInjector.h"
#include "devserver/FileStore.h"
#include "devserver/HttpFrontend.h"
#include "devserver/PaySign.h"
#include "devserver/PictureEndpoints.h"
#include "devserver/PictureWork.h"
#include "devserver/PublicUrls.h"
#include "devserver/RateLimiter.h"
#include "devserver/RealtimeHubs.h"
#include "devserver/RecordEndpoints.h"
#include "devserver/RelationEndpoints.h"
#include "devserver/RoomEndpoints.h"
#include "devserver/RtmpKeys.h"
#include "devserver/Rooms.h"
#include "devserver/Router.h"
#include "devserver/SecretFile.h"
#include "devserver/Seed.h"
#include "devserver/Sessions.h"
#include "devserver/SmsCodes.h"
#include "devserver/StandInRecording.h"
#include "devserver/LiveRecordings.h"
#include "devserver/StoreReceipt.h"
#include "devserver/TxSign.h"
#include "devserver/UserEndpoints.h"
#include "devserver/Users.h"
#include "devserver/WalletEndpoints.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QRegularExpression>

namespace devserver {

Server::Server(ServerOptions options, QObject* parent) : QObject(parent), m_options(std::move(options)) {}

Server::~Server()
{
    // The hubs and the front end's handler reach into the state below: they
    // go first.
    delete m_hubs;
    m_hubs = nullptr;
    delete m_frontend;
    m_frontend = nullptr;
    m_pictures.reset();
}

bool Server::start(QString* error)
{
    // Without a data folder option, a temporary folder is used; it lives as long as
    // m_temporaryData, so nothing persists past this Server.
    QString dataDir = m_options.dataDir;
    if (dataDir.isEmpty()) {
        m_temporaryData = std::make_unique<QTemporaryDir>();
        if (!m_temporaryData->isValid()) {
            *error = QStringLiteral("cannot create a temporary data folder");
            return false;
        }
        dataDir = m_temporaryData->path();
    }
    if (!QDir().mkpath(dataDir)) {
        *error = QStringLiteral("cannot create %1").arg(dataDir);
        return false;
    }

    const QDir data(dataDir);
    // The database is opened before anything else in the folder is touched, so a missing or
    // emptied database in a folder that was served before stops start early.
    if (!openDatabase(data, error))
        return false;
    m_files = std::make_unique<FileStore>(data.filePath(QStringLiteral("files")));
    if (!m_files->prepare(error))
        return false;
    m_urls = std::make_unique<PublicUrls>();
    m_sessions = std::make_unique<Sessions>(*m_db);
    m_sms = std::make_unique<SmsCodes>(m_options.smsCode);
    // Each from its option, or kept in the data folder.
    const auto secret = [&](const QByteArray& option, const char* file) {
        // An option given on the command line takes precedence and is never written to disk;
        // otherwise each call may set error, and the check below fails start if any secret came
        // back empty.
        return option.isEmpty() ? SecretFile::loadOrCreate(data.filePath(QString::fromLatin1(file)), error) : option;
    };
    const QByteArray signSecret = secret(m_options.signSecret, "sign.secret");
    const QByteArray storeSecret = secret(m_options.storeSecret, "store.secret");
    const QByteArray paySecret = secret(m_options.paySecret, "pay.secret");
    const QByteArray payNotifySecret = secret(m_options.payNotifySecret, kPayNotifySecretFile);
    const QByteArray rtmpSecret = secret(m_options.rtmpSecret, kRtmpSecretFile);
    if (signSecret.isEmpty() || storeSecret.isEmpty() || paySecret.isEmpty() || payNotifySecret.isEmpty()
        || rtmpSecret.isEmpty())
        return false;
    m_rtmpKeys = std::make_unique<RtmpKeys>(rtmpSecret);
    // Public addresses need the RTMP keys to build push addresses containing a stream key.
    m_urls->setRtmpKeys(m_rtmpKeys.get());
    m_paySign = std::make_unique<PaySign>(paySecret, payNotifySecret);
    m_txSign = std::make_unique<TxSign>(signSecret);
    m_receipts = std::make_unique<StoreReceipt>(storeSecret);
    m_faults = std::make_unique<FaultInjector>();
    m_router = std::make_unique<Router>(*m_sessions, *m_faults);
    m_router->setVerbose(m_options.verbose);
    m_users = std::make_unique<Users>(*m_db, *m_urls);
    m_rooms = std::make_unique<Rooms>(*m_db, *m_urls);
    m_recording = std::make_unique<StandInRecording>(*m_db, *m_files);
    // Live recording is enabled only with a record folder; recordings left unfinished by an
    // earlier run are resumed before rooms are asked whether they await one.
    if (!m_options.recordDir.isEmpty()) {
        m_recordings = std::make_unique<LiveRecordings>(m_options.recordDir, *m_db, *m_files, *m_rtmpKeys);
        if (!m_recordings->prepare(error))
            return false;
        m_recordings->resumeUnfinished();
        m_rooms->setRecordingAwaited([this](qint64 roomId, qint64 endMs) {
            return m_recordings->awaitsRecording(roomId, endMs);
        });
    }
    m_inviteTries = std::make_unique<RateLimiter>(UserEndpoints::kMaxInviteTriesPerHour, UserEndpoints::kInviteWindowMs);
    m_pictures = std::make_unique<PictureWork>(qint64(m_options.maxPictureMemoryMib) * 1024 * 1024);
    // One context hands every endpoint group references to the same services, so all of them must
    // already exist here.
    m_context.reset(new ServerContext{*m_db, *m_router, *m_sessions, *m_sms, *m_txSign, *m_receipts, *m_files,
                                      *m_urls, *m_users, *m_rooms, *m_faults, *m_recording, *m_inviteTries, *m_paySign,
                                      *m_pictures});

    m_groups.push_back(std::make_unique<AccountEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<UserEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<RoomEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<PictureEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<DiscoveryEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<RelationEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<WalletEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<RecordEndpoints>(*m_context));
    m_groups.push_back(std::make_unique<ConfigEndpoints>(*m_context));
    // Development endpoints are registered only when enabled; m_dev keeps a plain pointer so the
    // hubs can be attached to it after listening.
    if (m_options.devControls) {
        auto dev = std::make_unique<DevEndpoints>(*m_context);
        m_dev = dev.get();
        m_groups.push_back(std::move(dev));
    }
    for (const auto& group : m_groups)
        group->registerRoutes();

    // Schema creation and demo seeding share one transaction, so a failed seed leaves the database
    // empty and still new on the next start.
    if (m_db->isNew()) {
        try {
            m_db->transaction([&] {
                m_db->createSchema();
                if (m_options.seed == ServerOptions::Seed::Demo)
                    Seed(*m_db, *m_files, *m_recording).demo();
            });
        } catch (const std::exception& failure) {
            *error = QStringLiteral("preparing the new database failed: %1").arg(QString::fromUtf8(failure.what()));
            return false;
        }
    }

    // Withdrawal runs after seeding and before the served mark, so it also applies to a database
    // that was just created.
    m_rooms->withdrawUnanswered();
    if (!markServed(data, error))
        return false;
    // A catalogue that cannot be written only logs a warning and does not stop start.
    if (!WalletEndpoints::writeStoreCatalogue(*m_db, data.filePath(QString::fromLatin1(kStoreCatalogueFile))))
        qWarning("devserver: the store catalogue could not be written");

    // Every request reaches route through this front end, which must exist before the hubs that
    // attach to it.
    m_frontend = new HttpFrontend([this](const QHttpServerRequest& request) { return route(request); }, this);
    m_frontend->setMaxHeldBodyBytes(qint64(m_options.maxBodyMemoryMib) * 1024 * 1024);
    // The front end gets the Router's body limit as its own, so both refuse bodies beyond the same
    // size.
    if (!m_frontend->listenOn(m_options.address, m_options.port, Router::kMaxBodyBytes, m_options.linkTimeoutSeconds * 1000,
                              error))
        return false;
    m_hubs = new RealtimeHubs(*m_frontend, *m_db, *m_txSign, *m_urls, PushHub::App{m_options.pushAppId, m_options.pushAppKey}, this);
    if (m_dev) {
        m_dev->setImHub(&m_hubs->im());
        m_dev->setPushHub(&m_hubs->push());
    }
    // The base address is set only after listening, since the real port is known only then (for
    // instance when port 0 was asked for).
    m_urls->setBase(baseUrl().toString(QUrl::StripTrailingSlash), m_options.rtmpPort);
    return true;
}

// A folder that was served before keeps its database: a database that is
// gone or empty there while the rest remains would start an empty service
// beside the old files and secrets, so it is refused like a damaged one.
bool Server::openDatabase(const QDir& data, QString* error)
{
    const QString file = data.filePath(QStringLiteral("devserver.sqlite"));
    // The mark file records that this folder has been served before; see markServed.
    const bool served = data.exists(QString::fromLatin1(kServedMark));
    if (served && !QFileInfo::exists(file)) {
        *error = QStringLiteral("database %1 is missing from a data folder that was served before; not serving it")
                     .arg(file);
        return false;
    }
    m_db = std::make_unique<Database>();
    if (!m_db->open(file, error))
        return false;
    // A database that opens but has no schema, in a folder already served, is refused like a
    // missing one.
    if (served && m_db->isNew()) {
        *error = QStringLiteral("database %1 is empty in a data folder that was served before; not serving it")
                     .arg(file);
        return false;
    }
    return true;
}

// Made once the database holds its schema, and kept.
bool Server::markServed(const QDir& data, QString* error)
{
    const QString mark = data.filePath(QString::fromLatin1(kServedMark));
    // Once present the mark is never rewritten or removed, and its content is not checked.
    if (QFileInfo::exists(mark))
        return true;
    QFile file(mark);
    if (!file.open(QIODevice::WriteOnly) || file.write("served\n") < 0) {
        *error = QStringLiteral("cannot write %1").arg(mark);
        return false;
    }
    return true;
}

QUrl Server::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_options.address.toString());
    // Before the front end exists the port is 0.
    url.setPort(m_frontend ? m_frontend->port() : 0);
    return url;
}

// "<uid>.png" is the user's avatar (the online-user strip builds avatar
// addresses from the member id); stored files are named by a digest, so the
// two never meet. A user without an avatar gives a name that is not served.
QString Server::servedFileName(const QString& name) const
{
    // Up to 18 digits, so the id always fits in a qint64; "42.png" looks up the stored avatar of
    // user 42, and a user without one keeps the name "42.png".
    static const QRegularExpression userAvatar(QStringLiteral("^([0-9]{1,18})\\.png$"));
    const QRegularExpressionMatch match = userAvatar.match(name);
    if (!match.hasMatch())
        return name;
    const QString stored = m_users->avatarFile(match.captured(1).toLongLong());
    return stored.isEmpty() ? name : stored;
}

HttpReply Server::route(const QHttpServerRequest& request)
{
    const QString path = request.url().path();
    // Everything after "/files/" (7 characters) is the file name; only GET is accepted, and a
    // Range header is passed through for partial content.
    if (path.startsWith(QLatin1String("/files/"))) {
        if (request.method() != QHttpServerRequest::Method::Get)
            return Envelope::reply(Code::MethodNotAllowed, QStringLiteral("请求方法错误"), QJsonValue(), 405);
        return m_files->serve(servedFileName(path.mid(7)), headerValue(request, "range"));
    }
    // Recording paths are claimed before the Router only when live recording is enabled; otherwise
    // they fall through to the Router.
    if (m_recordings && LiveRecordings::handles(path))
        return m_recordings->answer(request);
    return m_router->dispatch(request);
}

} // namespace devserver
