#pragma once
// A photo album of the test's own: a temporary folder that the platform's
// photo library reads while the album exists, filled with pictures of
// given sizes, formats and ages.
//
//     bltest::PhotoAlbum album;
//     album.write("a.jpg", QSize(40, 30), "JPEG", 10);   // 10 s after a fixed moment
//     album.fill(3);                                   // three photos, oldest first
//
// Main thread only; link platform.
#include "platform/PhotoLibrary.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bltest {

class PhotoAlbum {
public:
    PhotoAlbum() { platform::PhotoLibrary::setFolder(dir.path()); }
    ~PhotoAlbum() { platform::PhotoLibrary::setFolder(std::nullopt); }
    PhotoAlbum(const PhotoAlbum&) = delete;
    PhotoAlbum& operator=(const PhotoAlbum&) = delete;

    QString path() const { return dir.path(); }

    // A picture of one colour, written under the name and dated `second`
    // seconds after a fixed moment; its path.
    QString write(const QString& name, const QSize& size, const char* format, int second,
                  const QColor& colour = Qt::red)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString file = dir.filePath(name);
        EXPECT_TRUE(image.save(file, format)) << file.toStdString();
        touch(file, second);
        return file;
    }
    QString writeBytes(const QString& name, const QByteArray& bytes, int second)
    {
        const QString file = dir.filePath(name);
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        touch(file, second);
        return file;
    }
    // `count` JPEG photos "photo-0.jpg"... of distinct colours, oldest first.
    void fill(int count, const QSize& size = QSize(120, 90))
    {
        for (int i = 0; i < count; ++i)
            write(QStringLiteral("photo-%1.jpg").arg(i), size, "JPEG", i, QColor::fromHsv((i * 40) % 360, 200, 200));
    }
    static void touch(const QString& file, int second)
    {
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        handle.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(12, 0)).addSecs(second),
                           QFileDevice::FileModificationTime);
    }
    // The album's file names, in its order.
    QStringList names() const
    {
        QStringList list;
        for (const auto& asset : platform::PhotoLibrary::assets())
            list << QFileInfo(asset.path).fileName();
        return list;
    }

    QTemporaryDir dir;
};

} // namespace bltest
