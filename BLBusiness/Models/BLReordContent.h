#pragma once
// What a playback record says happened: for now always a picture the host
// showed. The stored form names the picture by its file name only; the
// address is rebuilt from the picture base address of the configuration.
#include <QJsonObject>
#include <QString>

#include <span>

#include "BLBusiness/Models/BLModelMapper.h"

class BLReordContent : public BLModelForms<BLReordContent> {
public:
    // User default holding the picture base address; the application writes
    // it from the configuration answer at every login.
    static constexpr const char* kPicturePathKey = "picturePath";

    // The full address while the live room builds the record, the file name
    // once stored.
    BL_MODEL_PROPERTY(QString, pictureURL, pictureURL, setPictureURL)
    // Never set by this client; left out of the stored form while null.
    BL_MODEL_PROPERTY(QString, question, question, setQuestion)

    // The stored text: compact JSON of the content with the picture reduced
    // to its file name (which also becomes pictureURL).
    QString string();
    // The text after the last "/" of pictureURL; all of it without one.
    QString subStringByImageURL() const;
    // The stored picture base address followed directly by pictureURL;
    // empty while no base address is stored, since a bare file name is no
    // address anyone can load.
    QString absolutePictureURL() const;

    static std::span<const BLModelField<BLReordContent>> keyTable();

private:
    QString m_pictureURL;
    QString m_question;
};
