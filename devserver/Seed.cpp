/*
 * Seed fills a new database with demo content inside one transaction. Users come first, because
 * their ids, split into hosts and listeners, feed the rooms, banners and follows, and the rooms
 * feed the banners. Every picture is drawn in memory as a PNG and stored through FileStore, which
 * returns the name saved in the rows. Times are computed from the current clock, so rooms stay
 * live, upcoming or past whenever the database is seeded.
 */
#include "devserver/Seed.h"

#include "devserver/Clock.h"
#include "devserver/Database.h"
#include "devserver/FileStore.h"
#include "devserver/InviteCodes.h"
#include "devserver/Rooms.h"
#include "devserver/StandInRecording.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>

namespace devserver {

namespace {

constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

const QColor kPalette[] = {
    QColor("#FB5D51"), QColor("#F5A623"), QColor("#4A90E2"), QColor("#50E3C2"),
    QColor("#9013FE"), QColor("#7ED321"), QColor("#2B2727"), QColor("#B8E986"),
};

QColor paletteColor(int index)
{
    // Indexes wrap around the eight colours, so index 11 picks the same colour as 3.
    return kPalette[index % int(std::size(kPalette))];
}

struct DemoUser {
    const char* nickname;
    const char* introduction;
    int gender;
};

const DemoUser kHosts[] = {
    {"晨间电台", "每天早上陪你醒来", 2},
    {"夜听", "夜深了，听我讲故事", 1},
    {"读书会", "一周一本书", 2},
    {"音乐小站", "只放好听的歌", 1},
};

const DemoUser kListeners[] = {
    {"听众小明", "爱听直播", 1},
    {"小红", "", 2},
    {"路人甲", "随便听听", 1},
    {"", "", 0}, // a user who has not set a nickname yet
};

struct DemoRoom {
    int host;
    const char* title;
    const char* introduce;
    int state;
    qint64 offsetMs; // planned start (not started, cancelled, expired) or real start (live, ended), from now
    qint64 lengthMs; // ended lives only
    double price;
};

// Entries refer to hosts by position in kHosts; for live and ended rooms offsetMs is the real
// start, for the rest the planned start.
const DemoRoom kRooms[] = {
    {0, "早安，新的一天", "聊聊今天的新闻和天气，欢迎大家来打招呼。", Rooms::Live, -20 * kMinute, 0, 0},
    {1, "深夜故事会", "今晚讲一个关于远方的故事。", Rooms::Live, -5 * kMinute, 0, 0},
    {2, "读《小王子》", "一起读完这本小书，讨论里面的句子。", Rooms::NotStarted, 30 * kMinute, 0, 0},
    {3, "周末歌单", "分享这周最喜欢的十首歌。", Rooms::NotStarted, 3 * kHour, 0, 0},
    {0, "付费讲座：时间管理", "一小时学会安排一天。", Rooms::NotStarted, 2 * kDay, 0, 9.9},
    {1, "取消的预告", "这场直播已经取消。", Rooms::Cancelled, kDay, 0, 0},
    {2, "错过的直播", "计划的时间已经过去很久了。", Rooms::Expired, -3 * kDay, 0, 0},
    {3, "上周的音乐分享", "回放：上周的歌单。", Rooms::Ended, -6 * kDay, 40 * kMinute, 0},
    {0, "昨天的早安", "回放：昨天早上的节目。", Rooms::Ended, -kDay, 25 * kMinute, 0},
    {1, "付费故事：雨夜", "回放：一个雨夜的故事。", Rooms::Ended, -2 * kDay, 50 * kMinute, 5},
};

struct DemoGoods {
    qint64 id;
    int type;
    const char* name;
    qint64 price;
    qint64 golds;
    qint64 addGolds;
    const char* addGoldsDesc;
};

const DemoGoods kGoods[] = {
    {1, 1, "鲜花", 1, 0, 0, ""},       {2, 1, "掌声", 5, 0, 0, ""},       {3, 1, "咖啡", 10, 0, 0, ""},
    {4, 1, "蛋糕", 50, 0, 0, ""},      {5, 1, "话筒", 100, 0, 0, ""},     {6, 1, "火箭", 500, 0, 0, ""},
    {101, 2, "60金币", 6, 60, 0, ""},  {102, 2, "300金币", 30, 300, 30, "赠送30金币"},
    {103, 2, "980金币", 98, 980, 120, "赠送120金币"},
};

} // namespace

Seed::Seed(Database& db, FileStore& files, StandInRecording& recording)
    : m_db(db), m_files(files), m_recording(recording)
{
}

QByteArray Seed::picture(int width, int height, const QColor& from, const QColor& to, int motif)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    // unit is a sixth of the shorter side, and motif % 4 + 1 circles are drawn a unit apart; for a
    // 160×160 avatar with motif 5, unit is 26 and two circles sit at x = 54 and x = 80.
    const int unit = qMin(width, height) / 6;
    for (int i = 0; i <= motif % 4; ++i)
        painter.drawEllipse(QPoint(width / 2 + (i - 1) * unit, height / 2), unit, unit);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString Seed::storePicture(int width, int height, int index)
{
    // The end colour is three palette steps after the start, so each index gives a distinct
    // gradient pair, for example index 0 runs from the first colour to the fourth.
    return m_files.storeFile(picture(width, height, paletteColor(index), paletteColor(index + 3), index),
                             QStringLiteral("png"));
}

void Seed::demo()
{
    // Everything is one transaction, so a failure part-way leaves no demo rows behind.
    m_db.transaction([&] {
        const QList<qint64> users = addUsers();
        const QList<qint64> hosts = users.mid(0, kHostCount);
        const QList<qint64> listeners = users.mid(kHostCount);
        addGoods();
        const QList<qint64> rooms = addRooms(hosts, listeners);
        addBanners(hosts, rooms);
        addFollows(hosts, listeners);
        // Fixed codes for demos and tests; every host also holds random ones.
        const qint64 now = nowMs();
        // These fixed codes belong to the first host, inserted before any random codes are
        // granted.
        for (const char* code : {"6666", "8888", "9999"}) {
            m_db.exec("INSERT INTO invite_codes(code, owner_uid, create_ms, update_ms) VALUES(?, ?, ?, ?)",
                      {QString::fromLatin1(code), hosts.first(), now, now});
        }
        for (qint64 host : hosts)
            InviteCodes::grant(m_db, host);
    });
}

QList<qint64> Seed::addUsers()
{
    QList<qint64> ids;
    const qint64 now = nowMs();
    int index = 0;
    // index counts hosts and listeners together, so user n gets phone number kFirstDemoPhone + n
    // and picture index n; with four hosts, the first listener is kFirstDemoPhone + 4.
    auto add = [&](const DemoUser& user, bool host) {
        const QString head = storePicture(160, 160, index);
        ids.append(m_db.exec("INSERT INTO users(cellphone, nickname, head, source, gender, introduction, is_anchor,"
                             " gold, diamond, created_ms) VALUES(?, ?, ?, 0, ?, ?, ?, ?, ?, ?)",
                             {QString::number(kFirstDemoPhone + index), QString::fromUtf8(user.nickname),
                              QString::fromUtf8(user.nickname).isEmpty() ? QString() : head, user.gender,
                              QString::fromUtf8(user.introduction), host ? 1 : 0, host ? 100 : kListenerGold,
                              host ? 1000 : 0, now})
                       .lastInsertId);
        ++index;
    };
    for (const DemoUser& host : kHosts)
        add(host, true);
    for (const DemoUser& listener : kListeners)
        add(listener, false);
    return ids;
}

void Seed::addGoods()
{
    int sort = 0;
    for (const DemoGoods& goods : kGoods) {
        // Only type 1 goods (gifts) get a picture, drawn with the goods id as the palette and
        // motif index; type 2 goods are gold packs with no picture.
        const QString pic = goods.type == 1 ? storePicture(96, 96, int(goods.id)) : QString();
        m_db.exec("INSERT INTO goods(id, type_id, name, price, golds, add_golds, add_golds_desc, pic, sort)"
                  " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {goods.id, goods.type, QString::fromUtf8(goods.name), goods.price, goods.golds, goods.addGolds,
                   QString::fromUtf8(goods.addGoldsDesc), pic, sort++});
    }
}

QList<qint64> Seed::addRooms(const QList<qint64>& hosts, const QList<qint64>& listeners)
{
    const qint64 now = nowMs();
    const QString recording = m_recording.name();
    QList<qint64> ids;
    int index = 0;
    for (const DemoRoom& room : kRooms) {
        // Live and ended rooms get a real start and a planned start 5 minutes earlier; the first
        // room, started 20 minutes ago, is planned 25 minutes ago, and an ended room's end is its
        // start plus lengthMs.
        const bool started = Rooms::isLive(room.state) || Rooms::isEnded(room.state);
        const qint64 actual = started ? now + room.offsetMs : 0;
        const qint64 end = Rooms::isEnded(room.state) ? actual + room.lengthMs : 0;
        const qint64 planned = started ? actual - 5 * kMinute : now + room.offsetMs;
        const qint64 host = hosts.at(room.host);
        const qint64 id = m_db.exec("INSERT INTO rooms(uid, title, introduce, price, live_start_ms, actual_ms, end_ms,"
                                    " back_pic, status, like_count, diamonds, video, created_ms)"
                                    " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                    {host, QString::fromUtf8(room.title), QString::fromUtf8(room.introduce),
                                     room.price, planned, actual, end, storePicture(375, 240, index + 2), room.state,
                                     started ? 12 * (index + 1) : 0, started ? 30 : 0,
                                     Rooms::isEnded(room.state) ? recording : QString(), now - kDay})
                              .lastInsertId;
        ids.append(id);
        // Every listener is recorded as entering each started room one minute after it began.
        if (started) {
            for (qint64 listener : listeners) {
                m_db.exec("INSERT INTO room_watchers(room_id, uid, entered_ms) VALUES(?, ?, ?)",
                          {id, listener, actual + kMinute});
            }
        }
        if (Rooms::isEnded(room.state)) {
            // Pictures the host showed, at moments inside the short recording.
            for (int p = 0; p < 3; ++p) {
                const QString name = storePicture(600, 400, index * 3 + p);
                m_db.exec("INSERT INTO room_pictures(room_id, kind, name, created_ms) VALUES(?, 1, ?, ?)",
                          {id, name, actual});
                m_db.exec("INSERT INTO records(room_id, owner_uid, biz_type, relative_ms, content, created_ms)"
                          " VALUES(?, ?, 1, ?, ?, ?)",
                          {id, host, 1000 * (p + 1),
                           QString::fromUtf8(QJsonDocument(QJsonObject{{"picUrl", name}}).toJson(QJsonDocument::Compact)),
                           actual + 1000 * (p + 1)});
            }
        }
        ++index;
    }
    return ids;
}

void Seed::addBanners(const QList<qint64>& hosts, const QList<qint64>& rooms)
{
    const QByteArray page = QByteArrayLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>欢迎来到语音直播</title></head>"
        "<body><h1>欢迎来到语音直播</h1><p>在这里收听直播、和播主聊天、送出礼物。</p></body></html>");
    const QString pageName = m_files.storeFile(page, QStringLiteral("html"));
    const auto json = [](const QJsonObject& object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    struct Banner {
        int linkType;
        QString link;
        QString params;
    };
    // Banners use link types 1, 2 and 3, with a room and host, a stored HTML page, and the second
    // host; their ids run 1000, 1001, 1002 and they sort in this order.
    const QList<Banner> banners{
        {1, QString(), json({{"roomId", rooms.first()}, {"uid", hosts.first()}})},
        {2, "/files/" + pageName, QString()},
        {3, QString(), json({{"uid", hosts.at(1)}})},
    };
    int index = 0;
    for (const Banner& banner : banners) {
        m_db.exec("INSERT INTO banners(adv_id, pic, link, link_type, params, sort) VALUES(?, ?, ?, ?, ?, ?)",
                  {1000 + index, storePicture(750, 300, 20 + index), banner.link, banner.linkType, banner.params,
                   index});
        ++index;
    }
}

void Seed::addFollows(const QList<qint64>& hosts, const QList<qint64>& listeners)
{
    const qint64 now = nowMs();
    auto follow = [&](qint64 from, qint64 to) {
        m_db.exec("INSERT INTO follows(from_uid, to_uid, created_ms) VALUES(?, ?, ?)", {from, to, now});
    };
    for (int l = 0; l < listeners.size(); ++l) {
        // Listener l follows hosts 0 through l, so the first listener follows one host and the
        // fourth follows all four.
        for (int h = 0; h <= l && h < hosts.size(); ++h)
            follow(listeners.at(l), hosts.at(h));
    }
    // The first two hosts follow each other, which requires at least two hosts.
    follow(hosts.at(0), hosts.at(1));
    follow(hosts.at(1), hosts.at(0));
}

} // namespace devserver
