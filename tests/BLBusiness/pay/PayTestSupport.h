#pragma once
// What the payment tests share: a HUD that only records, a store
// catalogue in a temporary file, and the store's script reset around each
// test.
#include "platform/Hud.h"
#include "platform/PaymentQueue.h"
#include "platform/StoreCatalogue.h"
#include "platform/StoreScript.h"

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
class RecordingHud final : public platform::Hud {
public:
    RecordingHud() : m_previous(platform::Hud::shared()) { platform::Hud::setShared(this); }
    ~RecordingHud() override { platform::Hud::setShared(m_previous); }

    QStringList toasts;
    QStringList progressTexts;
    bool progressShown = false;

    QObject* defaultView() override { return &m_view; }
    QObject* show(QObject*, const Options& options, bool) override
    {
        auto* hud = new QObject(&m_view);
        if (options.mode == Mode::Text) {
            toasts << options.labelText;
        } else {
            m_progress = hud;
            progressShown = true;
            progressTexts << options.labelText;
        }
        m_last = hud;
        return hud;
    }
    void setLabelText(QObject* hud, const QString& text) override
    {
        if (hud == m_progress && (progressTexts.isEmpty() || progressTexts.last() != text))
            progressTexts << text;
    }
    void hide(QObject* hud, bool, std::chrono::milliseconds) override
    {
        if (hud && hud == m_progress) {
            progressShown = false;
            m_progress = nullptr;
        }
        if (hud == m_last)
            m_last = nullptr;
        delete hud;
    }
    QObject* hudForView(QObject*) override { return m_progress ? m_progress.data() : m_last.data(); }

private:
    platform::Hud* m_previous;
    QObject m_view;
    QPointer<QObject> m_progress;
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
