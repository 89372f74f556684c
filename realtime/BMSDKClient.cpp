/*
 * Keeps one lazily made messaging manager, one audio-room manager and one audio context behind a
 * single mutex, and sequences sign-in and sign-out across them. Sign-in first makes or replaces
 * the context for the user, then logs in to messaging. Only from the messaging completion does it
 * hand the context and messaging manager to the room manager and start the context. Sign-out
 * leaves the room before stopping the context and signing out of messaging. Accessors copy shared
 * pointers out under the lock, so callers use the objects without holding it.
 */
#include "realtime/BMSDKClient.h"

#include "realtime/BMRealtimeCodes.h"

#include <spdlog/spdlog.h>

namespace audio = sdk::audio;

namespace {

// Function-local statics are built on first use, whatever order other static objects start in.
std::mutex& defaultFactoriesMutex()
{
    static std::mutex mutex;
    return mutex;
}

BMSDKFactories& defaultFactories()
{
    static BMSDKFactories factories;
    return factories;
}

} // namespace

// Replaces the stored defaults under the lock; sharedClient() copies them only at its first call,
// so a later call leaves the shared client as it was.
void BMSDKClient::setDefaultFactories(BMSDKFactories factories)
{
    std::lock_guard lock(defaultFactoriesMutex());
    defaultFactories() = std::move(factories);
}

BMSDKClient& BMSDKClient::sharedClient()
{
    // The lambda runs once, while the static is initialised, and copies the defaults under their
    // mutex; the settings come from the constructor's default argument.
    static BMSDKClient client([] {
        std::lock_guard lock(defaultFactoriesMutex());
        return defaultFactories();
    }());
    return client;
}

BMSDKClient::BMSDKClient(BMSDKFactories factories, BMRealtimeSettings settings)
    : m_factories(std::move(factories)), m_settings(std::move(settings))
{
    // Makes both managers at once; imManager() stays null when no messaging factory is set or it
    // answers nullptr, and each later call tries again.
    imManager();
    multiLiveManager();
}

BMSDKClient::~BMSDKClient()
{
    shutdown();
}

void BMSDKClient::shutdown()
{
    // The context holds the audio-room manager's entries as raw room
    // delegates: it is detached and let go before the managers go.
    std::shared_ptr<audio::AVContext> context;
    std::shared_ptr<BMMultiLiveManagerImp> liveManager;
    std::shared_ptr<BMIMManagerImp> manager;
    {
        // The slots are emptied under the lock, but the objects are released outside it, so their
        // destructors never run while m_mutex is held.
        std::lock_guard lock(m_mutex);
        m_isShutDown = true;
        context = std::move(m_avContent);
        liveManager = std::move(m_liveManager);
        manager = std::move(m_imManager);
    }
    if (liveManager) {
        // The room manager drops its own references before the resets below, so it keeps neither
        // the context nor the messaging manager alive past them.
        liveManager->setImManager(nullptr);
        liveManager->setAvContext(nullptr);
    }
    context.reset();
    liveManager.reset();
    manager.reset();
}

std::shared_ptr<BMIMManagerImp> BMSDKClient::imManager()
{
    std::lock_guard lock(m_mutex);
    // A missing factory, a nullptr client or a shut-down client leaves the manager null; while not
    // shut down, each later call retries the factory.
    if (!m_imManager && !m_isShutDown && m_factories.imClient) {
        if (auto client = m_factories.imClient())
            m_imManager = std::make_shared<BMIMManagerImp>(std::move(client));
    }
    return m_imManager;
}

std::shared_ptr<BMMultiLiveManagerImp> BMSDKClient::multiLiveManager()
{
    std::lock_guard lock(m_mutex);
    // Made with no dependencies; a successful sign-in hands it the context and the messaging
    // manager later.
    if (!m_liveManager)
        m_liveManager = std::make_shared<BMMultiLiveManagerImp>();
    return m_liveManager;
}

std::shared_ptr<audio::AVContext> BMSDKClient::avContent() const
{
    std::lock_guard lock(m_mutex);
    return m_avContent;
}

QString BMSDKClient::getLoginUser()
{
    auto manager = imManager();
    if (!manager)
        return QString();
    const QString user = manager->client().getLoginUser();
    // An empty id becomes a null QString, so isNull() tells that nobody is signed in.
    return user.isEmpty() ? QString() : user;
}

audio::ContextConfig BMSDKClient::contextConfig(const QString& uid) const
{
    audio::ContextConfig config;
    // The same app id fills both id fields; the identifier is what loginWithUid() compares to
    // decide whether the context must be made anew.
    config.sdkAppId = m_settings.appId;
    config.appIdAt3rd = m_settings.appId;
    config.identifier = uid;
    config.accountType = m_settings.accountType;
    return config;
}

void BMSDKClient::releaseAvContext()
{
    std::shared_ptr<audio::AVContext> old;
    {
        std::lock_guard lock(m_mutex);
        // The context is taken out under the lock and stopped outside it, so the lock is not held
        // across the manager and context calls.
        old = std::move(m_avContent);
    }
    if (!old)
        return;
    // The manager lets go of it (and of any room in it) first.
    multiLiveManager()->setAvContext(nullptr);
    // Stopped with no completion; the object goes when its last owner lets go, which may be a
    // login completion still pending.
    old->stop(nullptr);
}

void BMSDKClient::loginWithUid(const QString& uid, const QString& token, std::function<void(int)> result)
{
    const audio::ContextConfig config = contextConfig(uid);
    auto existing = avContent();
    // Example: with a context made for user A, a sign-in as B stops and drops it and builds one
    // with B's config; a sign-in as A again keeps the existing one.
    if (existing && existing->config().identifier != uid) {
        spdlog::info("【登录】the user changed; the audio context is made anew");
        releaseAvContext();
        existing.reset();
    }
    // A nullptr from the factory is still stored, so the login completion later answers
    // kNoAudioContext rather than this call failing.
    if (!existing && m_factories.avContext) {
        auto made = m_factories.avContext(config);
        if (!made)
            spdlog::error("【登录】the audio context could not be made");
        std::lock_guard lock(m_mutex);
        m_avContent = std::move(made);
    }
    realDoIMLogin(uid, token, std::move(result));
}

void BMSDKClient::realDoIMLogin(const QString& uid, const QString& token, std::function<void(int)> result)
{
    auto manager = imManager();
    if (!manager) {
        spdlog::error("【登录】no messaging client is wired in");
        if (result)
            result(bmcode::kNoIMClient);
        return;
    }
    manager->initIm(m_settings.appIdNumber(), m_settings.accountType);
    // This sign-in's context; a later sign-in may replace the client's.
    auto context = avContent();
    // Weak references keep the pending completion from holding the managers alive past shutdown();
    // the context is captured strongly so this sign-in starts the context it set up.
    std::weak_ptr<BMMultiLiveManagerImp> weakLiveManager = multiLiveManager();
    std::weak_ptr<BMIMManagerImp> weakManager = manager;
    manager->login(uid, token, [result, context, weakLiveManager, weakManager](int code) {
        if (code != 0) {
            spdlog::warn("【登录】messaging login failed code={}", code);
            if (result)
                result(code);
            return;
        }
        if (!context) {
            spdlog::error("【登录】messaging login succeeded but there is no audio context");
            if (result)
                result(bmcode::kNoAudioContext);
            return;
        }
        // The room manager gets the context before the start is asked for:
        // the start may answer at once on the audio client's thread, and a
        // caller that enters a room from that answer must find it there.
        if (auto liveManager = weakLiveManager.lock()) {
            liveManager->setAvContext(context);
            // After shutdown() this lock() yields null and the room manager is left without a
            // messaging manager.
            liveManager->setImManager(weakManager.lock());
        }
        // Success is reported only from the start completion, so the result carries the audio
        // start's code.
        context->start([result](int startCode) {
            if (startCode != 0)
                spdlog::warn("【登录】audio context start failed code={}", startCode);
            if (result)
                result(startCode);
        });
    });
}

void BMSDKClient::logout(std::function<void(int)> result)
{
    // The room is left first: the sign-out below forgets the chat group id
    // that a delayed exit would read.
    multiLiveManager()->leaveAtOnce();
    // The context stays owned after stop, to be started again by the next sign-in of the same
    // user.
    if (auto context = avContent())
        context->stop(nullptr);
    auto manager = imManager();
    // Without a manager the caller still gets an answer, kNoIMClient.
    if (!manager) {
        if (result)
            result(bmcode::kNoIMClient);
        return;
    }
    manager->logout(std::move(result));
}
