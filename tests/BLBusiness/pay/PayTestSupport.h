#pragma once
// What the payment tests share: a HUD that only records, a store
// catalogue in a temporary file, and the store's script reset around each
// test.
#include "platform/Hud.h"
#include "platform/PaymentQueue.h"
#include "platform/StoreCatalogue.h"
#include "platform/StoreScript.h"
#include "support/HudRecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace paytest {

// Records toasts and the shared progress indicator; shows nothing.
class RecordingHud final : public bltest::HudRecord {
public:
    QObject* defaultView() override { return &m_view; }
    QObject* show(QObject*, const Options& options, bool) override
    {
        auto* hud = new QObject(&m_view);
        noteShown(hud, options);
        m_last = hud;
        return hud;
    }
    void setLabelText(QObject* hud, const QString& text) override { noteLabel(hud, text); }
    void hide(QObject* hud, bool, std::chrono::milliseconds) override
    {
        noteHidden(hud);
        if (hud == m_last)
            m_last = nullptr;
        delete hud;
    }
    QObject* hudForView(QObject*) override { return progressHud() ? progressHud() : m_last.data(); }

private:
    QObject m_view;
    QPointer<QObject> m_last;
};

// A catalogue file with the given product ids, set as the store's.
class ScopedCatalogue {
public:
    explicit ScopedCatalogue(const QStringList& productIds)
    {
        QJsonArray products;
        for (const QString& id : productIds)
            products.append(QJsonObject{{"productId", id}, {"title", id + "金币"}, {"price", "6"}});
        write(QJsonDocument(QJsonObject{{"products", products}}).toJson());
    }
    explicit ScopedCatalogue(const QByteArray& raw) { write(raw); }
    ~ScopedCatalogue() { platform::StoreCatalogue::setPath(std::nullopt); }

private:
    void write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("catalogue.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        platform::StoreCatalogue::setPath(path);
    }
    QTemporaryDir m_dir;
};

// Finishes whatever an earlier test left in the store.
inline void clearStore()
{
    platform::StoreScript::reset();
    platform::PaymentQueue& queue = platform::PaymentQueue::defaultQueue();
    for (const platform::PaymentTransaction& t : queue.transactions())
        queue.finishTransaction(t);
}

} // namespace paytest
