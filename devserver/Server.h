#pragma once
// The composition root of the service: state, endpoint groups, the HTTP front
// end and the file routes, wired once.
#include "devserver/ServerOptions.h"

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <vector>

class QDir;
class QHttpServerRequest;

namespace devserver {

class Database;
class DevEndpoints;
class EndpointGroup;
class FaultInjector;
class FileStore;
class HttpFrontend;
class LiveRecordings;
class PaySign;
class PictureWork;
class PublicUrls;
class RateLimiter;
class RealtimeHubs;
class Rooms;
class RtmpKeys;
class Router;
class Sessions;
class SmsCodes;
class StandInRecording;
class StoreReceipt;
class TxSign;
class Users;
struct HttpReply;
struct ServerContext;

class Server : public QObject {
    Q_OBJECT
public:
    // The store stand-in's catalogue of the gold packages, in the data
    // folder (the client's BL_STORE_CATALOGUE).
    static constexpr const char* kStoreCatalogueFile = "store-catalogue.json";
    // The secrets of the payment side's notices and of the RTMP server,
    // when not given as options.
    static constexpr const char* kPayNotifySecretFile = "pay-notify.secret";
    static constexpr const char* kRtmpSecretFile = "rtmp.secret";
    // In a data folder whose database has held its schema.
    static constexpr const char* kServedMark = "devserver.served";

    explicit Server(ServerOptions options, QObject* parent = nullptr);
    ~Server() override;

    // Opens the data folder and the database, seeds a new database, and
    // listens; false with a reason when any step fails.
    bool start(QString* error);

    QUrl baseUrl() const;
    // Where a WebSocket hub attaches (see HttpFrontend).
    HttpFrontend& frontend() { return *m_frontend; }

private:
    bool openDatabase(const QDir& data, QString* error);
    static bool markServed(const QDir& data, QString* error);
    HttpReply route(const QHttpServerRequest& request);
    QString servedFileName(const QString& name) const;

    ServerOptions m_options;
    std::unique_ptr<QTemporaryDir> m_temporaryData;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<FileStore> m_files;
    std::unique_ptr<PublicUrls> m_urls;
    std::unique_ptr<Sessions> m_sessions;
    std::unique_ptr<SmsCodes> m_sms;
    std::unique_ptr<TxSign> m_txSign;
    std::unique_ptr<StoreReceipt> m_receipts;
    std::unique_ptr<PaySign> m_paySign;
    std::unique_ptr<RtmpKeys> m_rtmpKeys;
    std::unique_ptr<FaultInjector> m_faults;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<Users> m_users;
    std::unique_ptr<Rooms> m_rooms;
    std::unique_ptr<StandInRecording> m_recording;
    // Only with --record-dir.
    std::unique_ptr<LiveRecordings> m_recordings;
    std::unique_ptr<RateLimiter> m_inviteTries;
    std::unique_ptr<ServerContext> m_context;
    std::vector<std::unique_ptr<EndpointGroup>> m_groups;
    HttpFrontend* m_frontend = nullptr;
    RealtimeHubs* m_hubs = nullptr;
    DevEndpoints* m_dev = nullptr; // among m_groups, with --dev-controls
    // Last: it goes first, waiting for its decodes, while everything their
    // answers reach is still there.
    std::unique_ptr<PictureWork> m_pictures;
};

} // namespace devserver
