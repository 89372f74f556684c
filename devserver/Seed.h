#pragma once
// Demo data for a new database: users and hosts with avatars, rooms in every
// state with covers, banners, goods, invite codes, follows, and for ended
// rooms a recording with playback records. Pictures are drawn here.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

namespace devserver {

class Database;
class FileStore;
class StandInRecording;

class Seed {
public:
    // The demo users sign in with these numbers (and the SMS code).
    static constexpr qint64 kFirstDemoPhone = 13800000001;
    static constexpr int kHostCount = 4;
    static constexpr qint64 kListenerGold = 500;

    Seed(Database& db, FileStore& files, StandInRecording& recording);

    void demo();

    // A PNG picture of the given size: a two-colour gradient with a motif.
    static QByteArray picture(int width, int height, const QColor& from, const QColor& to, int motif);

private:
    QList<qint64> addUsers();
    void addGoods();
    QList<qint64> addRooms(const QList<qint64>& hosts, const QList<qint64>& listeners);
    void addBanners(const QList<qint64>& hosts, const QList<qint64>& rooms);
    void addFollows(const QList<qint64>& hosts, const QList<qint64>& listeners);
    QString storePicture(int width, int height, int index);

    Database& m_db;
    FileStore& m_files;
    StandInRecording& m_recording;
};

} // namespace devserver
