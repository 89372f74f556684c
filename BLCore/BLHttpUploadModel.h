#pragma once
// One file part of a multipart upload: bytes in memory (type 1) or a local
// file (type 2).
#include <QByteArray>
#include <QString>

class BLHttpUploadModel {
public:
    enum Type : int { Data = 1, LocalFile = 2 };

    BLHttpUploadModel() = default;
    // Type 1.
    static BLHttpUploadModel initWithData(const QByteArray& data, const QString& name,
                                          const QString& fileName, const QString& mimeType);
    // Type 2: file name and content type are taken from the path.
    static BLHttpUploadModel initWithLocalPostFile(const QString& localPostFile, const QString& name);

    int type() const { return m_type; }
    const QByteArray& data() const { return m_data; }
    const QString& localPostFile() const { return m_localPostFile; }
    const QString& name() const { return m_name; }
    const QString& fileName() const { return m_fileName; }
    const QString& mimeType() const { return m_mimeType; }

private:
    int m_type = 0;
    QByteArray m_data;
    QString m_localPostFile;
    QString m_name;
    QString m_fileName;
    QString m_mimeType;
};
