#pragma once
// What every endpoint group works with; owned by Server.
namespace devserver {

class Database;
class FaultInjector;
class FileStore;
class PaySign;
class PictureWork;
class PublicUrls;
class RateLimiter;
class Rooms;
class Router;
class Sessions;
class SmsCodes;
class StandInRecording;
class StoreReceipt;
class TxSign;
class Users;

struct ServerContext {
    Database& db;
    Router& router;
    Sessions& sessions;
    SmsCodes& sms;
    const TxSign& txSign;
    const StoreReceipt& receipts;
    FileStore& files;
    const PublicUrls& urls;
    Users& users;
    Rooms& rooms;
    FaultInjector& faults;
    StandInRecording& recording;
    // Failed invite-code checks per user.
    RateLimiter& inviteTries;
    // Signs and checks the outside payment service's order texts.
    const PaySign& paySign;
    // Decodes uploaded pictures off the service's thread.
    PictureWork& pictures;
};

} // namespace devserver
