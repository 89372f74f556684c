/*
 * Builds upload parts through two factories, each of which fills only the fields of its kind. The
 * remaining fields stay empty, and type() tells which kind a part is.
 */
#include "BLCore/BLHttpUploadModel.h"

BLHttpUploadModel BLHttpUploadModel::initWithData(const QByteArray& data, const QString& name,
                                                  const QString& fileName, const QString& mimeType)
{
    BLHttpUploadModel model;
    model.m_type = Data;
    model.m_data = data;
    model.m_name = name;
    model.m_fileName = fileName;
    model.m_mimeType = mimeType;
    return model;
}

BLHttpUploadModel BLHttpUploadModel::initWithLocalPostFile(const QString& localPostFile, const QString& name)
{
    BLHttpUploadModel model;
    model.m_type = LocalFile;
    model.m_localPostFile = localPostFile;
    model.m_name = name;
    return model;
}
