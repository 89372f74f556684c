/*
 * Checks that BLIMManager sends every outgoing text through the IM manager's sendMessage, whatever
 * the second argument, and never as custom data. Incoming messages produce no reply. When the
 * provider returns no IM manager, the send is dropped.
 */
#include "realtime/BLIMManager.h"

#include <gtest/gtest.h>

namespace {

// Fake IM manager that records only what the two send methods are given and ignores every other
// call.
struct BLIMManagerSentTexts : BMIMManager {
    QStringList texts;
    QList<QByteArray> data;
    void sendMessage(const QString& text) override { texts.append(text); }
    void sendCumtomMessage(const QByteArray& bytes) override { data.append(bytes); }
    void groupOnlineNumber(std::function<void(int)>) override {}
    void getGroupMembers(quint64, sdk::im::MemberListSuccess, sdk::im::Failure) override {}
    void addDelegate(const std::shared_ptr<BMIMManagerDelegate>&) override {}
    void removeDelegate(const BMIMManagerDelegate*) override {}
};

} // namespace

TEST(BLIMManagerTest, SendsTheTextWhateverTheContentTypeAndIgnoresWhatArrives)
{
    auto im = std::make_shared<BLIMManagerSentTexts>();
    BLIMManager manager([im] { return im; });
    manager.sendMessage(QStringLiteral("你好"), 200);
    // A JSON-looking text with argument 0 still goes out as plain text.
    manager.sendMessage(QStringLiteral("{\"t\":\"101\"}"), 0);
    EXPECT_EQ(im->texts, (QStringList{QStringLiteral("你好"), QStringLiteral("{\"t\":\"101\"}")}));
    // Neither send, whatever its second argument, went through sendCumtomMessage.
    EXPECT_TRUE(im->data.isEmpty());

    BMIMMessage incoming;
    incoming.type = BMIMMessage::Text;
    incoming.text = QStringLiteral("hi");
    manager.receivedMessage({incoming, incoming});
    EXPECT_EQ(im->texts.size(), 2) << "nothing is sent back";

    // Before the real-time client has an IM manager there is nobody to send to.
    BLIMManager early([] { return std::shared_ptr<BMIMManager>(); });
    early.sendMessage(QStringLiteral("你好"), 200);
    // The count still comes from the first manager's fake: the early manager's send reached no IM
    // manager at all.
    EXPECT_EQ(im->texts.size(), 2);
}
