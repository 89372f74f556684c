// The house rules check on small planted trees: a clean tree that uses
// every allowed form passes, and each planted violation is found, by its
// rule, in its file, on its line (the line marked "// planted"), alone.
#include "tools/houserules/HouseRules.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using houserules::Violation;

namespace {

using Files = std::vector<std::pair<QString, QString>>;

// Every allowed form of the rules, in the folders where each is allowed.
const Files kCleanTree = {
    {"BLUI/Common/BLColors.h", R"(#pragma once
// The palette: the only place for hex colours.
namespace BLColors {
constexpr QColor rgb(unsigned value) { return QColor::fromRgb(value); }
inline const QColor kBrand = rgb(0xFB5D51);
inline const char* kBrandText = "#FB5D51";
}
)"},
    {"BLUI/Common/BLScreenHelper.h", R"(#pragma once
#include "BLUI/Common/BLColors.h"
#include "BLBusiness/API/BLAnswer.h"
#include "realtime/BMSDKClient.h"
#include "BLCore/BLToast.h"
#include "sdk/im/IMClient.h"
#include "platform/Timer.h"
#include <QPointer>
)"},
    {"BLUI/Shell/BLCleanScreen.cpp", R"(#include "BLUI/Shell/BLCleanScreen.h"
#include "BLUI/Common/BLScreenHelper.h"

namespace {
// The look. "#2B2727" in a comment is no colour of the code.
constexpr struct {
    double inset = 22;
    QColor titleColour = BLColors::rgb(0x6F7067);
    const char* title = "#1 of the week";
    const char* date = "20161231";
} kCleanScreenStyle;
} // namespace

BLCleanScreen::BLCleanScreen() : m_service(new BLMeService(this)) {}

void BLCleanScreen::startTimer()
{
    m_timer = platform::Timer::scheduledTimer(1.0, true, [this](platform::Timer&) { step(); });
}

void BLCleanScreen::load()
{
    QPointer<BLCleanScreen> self(this);
    keepAlive(m_service)->followUser(uid, [self](const BLAnswer<>& answer) {
        if (self)
            self->show(answer);
    });
    m_service->fetchUser(uid, [this](const BLAnswer<BLUser>& answer) { show(answer); });
    auto* unowned = new BLMeService;
    unowned->updateUser(user, [self, unowned](const BLAnswer<BLUser>&) {
        unowned->deleteLater();
        if (self)
            self->done();
    });
    BLPayManager::sharedManager().buyGold(id, [page = QPointer(this)](bool) {
        if (page)
            page->done();
    });
    manager->groupOnlineNumber(platform::dispatch::mainGuarded(this, [this](int count) { show(count); }));
    auto later = [self] {
        if (self)
            self->done();
    };
    BLSessionStore::shared().whenReady(std::move(later));
}
)"},
    {"BLMain/main.cpp", R"(#include "BLMain/AppDelegate.h"
#include "BLUI/Shell/BLCleanScreen.h"
#include "platform/Dispatch.h"
int main() { platform::dispatch::mainAfter(std::chrono::milliseconds(10), [] { QCoreApplication::quit(); }); }
)"},
    {"platform/Timer.cpp", R"(#include "platform/Timer.h"
#include <QTimer>
void arm() { QTimer::singleShot(0, [] {}); }
)"},
    {"sdk/net/Link.cpp", R"(#include "sdk/net/Link.h"
#include "hubprotocol/HubProtocol.h"
#include "platform/Dispatch.h"
#include <QTimer>
)"},
    {"realtime/BLRoomFlow.cpp", R"(#include "realtime/BLRoomFlow.h"
#include "BLCore/BLLogUtil.h"
#include "sdk/im/IMClient.h"
)"},
    {"BLBusiness/Services/BLMeService.cpp", R"(#include "BLBusiness/Services/BLMeService.h"
#include "realtime/BMSDKClient.h"
)"},
    {"devserver/Server.cpp", R"(#include "devserver/Server.h"
#include "hubprotocol/HubProtocol.h"
)"},
    {"tools/peer/main.cpp", R"(#include "BLBusiness/Services/BLMeService.h"
#include "tools/peer/Peer.h"
)"},
    {"tests/BLUI/AnyTest.cpp", R"(#include "BLMain/AppDelegate.h"
#include "devserver/Server.h"
#include <QTimer>
const char* kRed = "#FB5D51";
)"},
};

// One planted case: the rule expected to fire, the file's path relative to the tree root, and the
// file's text.
struct Planted {
    const char* rule;
    QString file;
    QString text;
    // These are written before the planted file. The BLPlantedPart+Follow case uses one to put the
    // member's construction in another file of the same class.
    Files companions = {};  // other files the case needs
};

// One planted violation a case, on the line marked "// planted".
const std::vector<Planted> kPlanted = {
    {"palette", "BLUI/Live/BLPlantedHash.cpp", R"(#include "BLUI/Common/BLColors.h"
const QColor red = BLColor::colorWithHexString(QStringLiteral("#FB5D51")); // planted
)"},
    {"palette", "BLUI/Discovery/BLPlantedBare.cpp", R"(QString stateColour()
{
    return QStringLiteral("fb5d51"); // planted
}
)"},
    {"palette", "BLUI/Profile/BLPlantedSheet.cpp", R"(void style(QWidget* w)
{
    w->setStyleSheet("QLabel { color: #fff; }"); // planted
}
)"},
    {"palette", "BLUI/Wallet/BLPlantedNumber.cpp", R"(namespace {
constexpr struct {
    QColor ok = BLColors::rgb(0xFD7759);
} kPlantedNumberStyle;
}
void paint() { label->setColor(BLColors::rgb(0x6F7067)); } // planted
)"},
    {"timer", "BLUI/Live/BLPlantedTimer.cpp", R"(void BLPlantedTimer::start()
{
    QTimer::singleShot(500, this, [this] { step(); }); // planted
}
)"},
    {"timer", "BLCore/BLPlantedAnimation.h", R"(#pragma once
#include <QPropertyAnimation> // planted
)"},
    {"timer", "realtime/BLPlantedStartTimer.cpp", R"(void BLPlantedStartTimer::begin()
{
    m_id = startTimer(20); // planted
}
)"},
    {"timer", "BLMain/plantedMain.cpp", R"(int main()
{
    QTimer::singleShot(options.quitAfterMs, &app, &QCoreApplication::quit); // planted
}
)"},
    {"common-area", "BLUI/Common/BLPlantedTabBar.cpp", R"(#include "BLUI/Common/BLColors.h"
#include "BLUI/Shell/BLTabBarController.h" // planted
)"},
    {"layer", "BLCore/BLPlantedUp.cpp", R"(#include "BLCore/BLToast.h"
#include "BLUI/Common/BLColors.h" // planted
)"},
    {"layer", "platform/PlantedUp.cpp", R"(#include "platform/Hud.h"
#include "BLCore/BLToast.h" // planted
)"},
    {"layer", "sdk/im/PlantedUp.cpp", R"(#include "sdk/im/IMClient.h"
#include "realtime/BMSDKClient.h" // planted
)"},
    {"layer", "BLBusiness/Services/BLPlantedRelative.cpp", R"(#include "BLBusiness/Services/BLMeService.h"
#include "../../BLUI/Common/BLColors.h" // planted
)"},
    {"layer", "devserver/PlantedUp.cpp", R"(#include "devserver/Server.h"
#include "BLBusiness/Services/BLMeService.h" // planted
)"},
    {"guard", "BLUI/Shell/BLPlantedMember.cpp", R"(BLPlantedMember::BLPlantedMember() { m_loginService = new BLLoginService(this); }

void BLPlantedMember::login()
{
    QPointer<BLPlantedMember> self(this);
    m_loginService->loginWithPhone(phone, code, [self](const BLAnswer<BLUser>& answer) { // planted
        if (self)
            self->done(answer);
    });
}
)"},
    {"guard", "BLUI/Live/BLPlantedPart+Follow.cpp", R"(void BLPlantedPart::follow()
{
    QPointer<BLPlantedPart> self(this);
    m_friendService->followUser(uid,
                                [self](const BLAnswer<>& answer) { // planted
                                    if (self)
                                        self->followed(answer);
                                });
}
)",
     {{"BLUI/Live/BLPlantedPart.cpp", "BLPlantedPart::BLPlantedPart() : m_friendService(new BLFriendService(this)) {}\n"}}},
    {"guard", "BLUI/Live/BLPlantedLocal.cpp", R"(void BLPlantedLocal::query()
{
    auto* service = new BLLiveService(this);
    QPointer<BLPlantedLocal> self(this);
    service->queryRoomWithID(id, [self, service](const BLAnswer<BLRoom>& answer) { // planted
        service->deleteLater();
        if (self)
            self->show(answer);
    });
}
)"},
    {"guard", "BLUI/Live/BLPlantedNewChild.cpp", R"(void BLPlantedNewChild::query()
{
    (new BLLiveService(this))->queryRoomWithID(id, [page = QPointer<BLPlantedNewChild>(this)](const BLAnswer<BLRoom>& answer) { // planted
        if (page)
            page->show(answer);
    });
}
)"},
    {"guard", "BLUI/Live/BLPlantedMainGuarded.cpp", R"(void BLPlantedMainGuarded::count()
{
    QPointer<BLPlantedMainGuarded> self(this);
    manager->groupOnlineNumber(platform::dispatch::mainGuarded(this, [self](int count) { // planted
        if (self)
            self->show(count);
    }));
}
)"},
    {"guard", "BLUI/Profile/BLPlantedStored.cpp", R"(BLPlantedStored::BLPlantedStored() : m_meService(new BLMeService(this)) {}

void BLPlantedStored::save()
{
    QPointer<BLPlantedStored> self(this);
    auto answered = [self](const BLAnswer<BLUser>& answer) { // planted
        if (self)
            self->saved(answer);
    };
    m_meService->updateUserInfo(m_user, std::move(answered));
}
)"},
};

// Returns the 1-based number of the first line that contains the marker, and 0 when none does. For
// a text whose second line holds the marker, split puts that line at index 1, so the function
// returns 2.
int markedLine(const QString& text)
{
    // The text is split on '\n' only. A trailing newline adds an empty last element but does not
    // shift any line number.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // contains is used because the marker follows the code on its line.
        if (lines[i].contains(QLatin1String("// planted")))
            return i + 1;
    }
    return 0;
}

// Writes each path under the root, creating its folders first. QFile's WriteOnly truncates, so
// writing a path that already exists replaces the file.
void writeFiles(const QString& root, const Files& files)
{
    for (const auto& [path, text] : files) {
        const QString full = QDir(root).filePath(path);
        // In a void helper, ASSERT only returns from the helper. The calling test goes on, so a
        // failed write also shows up later as a mismatch.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
}

// Joins the violations' own report lines, so a failing expectation prints what the check found
// rather than just a count. The result is empty when there are no violations.
QString reports(const QList<Violation>& violations)
{
    QStringList lines;
    for (const Violation& violation : violations)
        lines += violation.report();
    return lines.join(u'\n');
}

TEST(HouseRules, ACleanTreeWithEveryAllowedFormPasses)
{
    // QTemporaryDir removes the tree when it goes out of scope.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFiles(root.path(), kCleanTree);
    // The comparison is on one string, so any unexpected violation appears in the failure message
    // with its file and line.
    EXPECT_EQ(reports(houserules::checkTree(root.path())), QString());
}

TEST(HouseRules, EachPlantedViolationIsFoundAloneByItsRuleFileAndLine)
{
    // An ASSERT failure inside this loop ends the whole test, so the cases after a failing one are
    // not checked.
    for (const Planted& planted : kPlanted) {
        // Names the planted file in any failure from this pass.
        SCOPED_TRACE(planted.file.toStdString());
        // Each case gets a fresh tree, so a violation is found alone and no case sees another
        // case's files.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        // The order is clean tree, then companions, then the planted file. The planted text is
        // then the only departure from the allowed forms, and its companions are already in place.
        writeFiles(root.path(), kCleanTree);
        writeFiles(root.path(), planted.companions);
        writeFiles(root.path(), {{planted.file, planted.text}});

        const QList<Violation> found = houserules::checkTree(root.path());
        // Exactly one violation is expected: the marked line must fire, and nothing in the clean
        // tree may be reported along with it.
        ASSERT_EQ(found.size(), 1) << reports(found).toStdString();
        // Paths in violations are relative to the tree root, written the same way as in the table.
        EXPECT_EQ(found[0].file, planted.file);
        EXPECT_EQ(found[0].line, markedLine(planted.text));
        EXPECT_EQ(found[0].rule, QString::fromLatin1(planted.rule));
    }
}

TEST(HouseRules, EveryRuleHasAPlantedViolation)
{
    QSet<QString> rules;
    for (const Planted& planted : kPlanted)
        rules.insert(QString::fromLatin1(planted.rule));
    // The expected set is written out here, so the table must plant at least one case for each of
    // these five names and use no other name.
    EXPECT_EQ(rules, (QSet<QString>{"palette", "timer", "common-area", "layer", "guard"}));
}

// The program the build runs: one line per violation in the shape editors
// jump to, a failing exit status, and a passing one on a clean tree.
TEST(HouseRules, TheProgramPrintsFileLineRuleAndFailsOnAViolation)
{
    // One tree serves both runs: it is checked clean first, then again with two violations added.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFiles(root.path(), kCleanTree);
    // The built checker is found under the build folder, which BL_BINARY_DIR can override.
    const QString program = QDir(bltest::binaryDir()).filePath(QStringLiteral("tools/houserules/check-house-rules"));

    QProcess clean;
    clean.start(program, {root.path()});
    // A time-out or a crash gives nullopt, which is not equal to 0. Standard error is printed to
    // explain the failure.
    ASSERT_EQ(bltest::waitForExitCode(clean, std::chrono::seconds(30)), 0) << clean.readAllStandardError().toStdString();
    // On a clean tree the program prints nothing at all.
    EXPECT_EQ(clean.readAllStandardOutput(), QByteArray());

    writeFiles(root.path(), {{"BLUI/Live/BLPlantedTimer.cpp", "#include <QTimer>\n"},
                             {"BLUI/Common/BLPlantedTabBar.cpp", "\n#include \"BLUI/Shell/BLTabBar.h\"\n"}});
    QProcess planted;
    planted.start(program, {root.path()});
    // Exit status 1 means violations were found.
    ASSERT_EQ(bltest::waitForExitCode(planted, std::chrono::seconds(30)), 1);
    // Empty pieces are skipped, so a trailing newline does not count as a line.
    const QStringList lines = QString::fromUtf8(planted.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'\n').toStdString();
    // The Common file is expected first although it was written second, so lines come in path
    // order, not in the order the files were written. Each line reads file:line: rule: message.
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("BLUI/Common/BLPlantedTabBar.cpp:2: common-area: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("BLUI/Live/BLPlantedTimer.cpp:1: timer: QTimer above platform"))) << lines[1].toStdString();
}

} // namespace
