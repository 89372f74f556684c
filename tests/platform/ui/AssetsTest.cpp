/*
 * Checks how asset names resolve to files in the assets folder and how images are produced from
 * them. A bare name prefers the SVG drawing, and a name with an extension finds that exact file. A
 * name that reaches outside the folder or into a subfolder resolves to nothing. The last test caps
 * the render scale at the offscreen window's pixel ratio of 1.
 */
#include "platform/Assets.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(Assets, NamesFindTheDrawingFirst)
{
    EXPECT_TRUE(platform::Assets::pathForName(QStringLiteral("tb_all_return_n")).endsWith(QStringLiteral("tb_all_return_n.svg")));
    const QImage image = platform::Assets::imageNamed(QStringLiteral("tb_all_return_n"), 2);
    // A 44-point drawing at scale 2 gives 88 by 88 pixels, tagged with ratio 2 so it still lays
    // out at 44 points.
    EXPECT_EQ(image.size(), QSize(88, 88));
    EXPECT_EQ(image.devicePixelRatio(), 2);
    // An unknown name yields a null image at this level.
    EXPECT_TRUE(platform::Assets::imageNamed(QStringLiteral("nothing_by_this_name"), 2).isNull());
}

TEST(Assets, NameNeverLeavesTheAssetsFolder)
{
    EXPECT_TRUE(platform::Assets::pathForFile(QStringLiteral("../CMakeLists.txt")).isEmpty());
    // Even a name under a subfolder is refused; only plain names directly in the folder resolve.
    EXPECT_TRUE(platform::Assets::pathForFile(QStringLiteral("sub/tb_all_return_n.svg")).isEmpty());
    EXPECT_TRUE(platform::Assets::pathForName(QStringLiteral("../README")).isEmpty());
    EXPECT_FALSE(platform::Assets::pathForFile(QStringLiteral("tb_all_return_n.svg")).isEmpty());
}

TEST(Assets, ANameWithItsExtensionIsFoundAsThatFile)
{
    struct Case {
        QString name;
        QString file; // empty: not found
    };
    const QList<Case> cases = {
        {QStringLiteral("IM提示底.png"), QStringLiteral("IM提示底.png")},
        {QStringLiteral("IM提示底"), QStringLiteral("IM提示底.png")},
        {QStringLiteral("tb_all_return_n.svg"), QStringLiteral("tb_all_return_n.svg")},
        {QStringLiteral("tb_all_return_n"), QStringLiteral("tb_all_return_n.svg")},
        {QStringLiteral("nothing_by_this_name.png"), QString()},
        {QStringLiteral("../CMakeLists.png"), QString()},
    };
    for (const Case& c : cases) {
        const QString path = platform::Assets::pathForName(c.name);
        if (c.file.isEmpty())
            EXPECT_TRUE(path.isEmpty()) << c.name.toStdString();
        else
            EXPECT_TRUE(path.endsWith(QLatin1Char('/') + c.file)) << c.name.toStdString() << " -> " << path.toStdString();
    }
    const QImage badge = platform::Assets::imageNamed(QStringLiteral("IM提示底.png"), 2);
    EXPECT_FALSE(badge.isNull());
}

// A drawing is rendered for the window that paints it: a window of pixel
// ratio 1 would only scale a phone's @2 or @3 rendering down again, and
// hold it at four or nine times the pixels it shows.
TEST(Assets, DrawingsAreRenderedAtTheWindowsPixelRatioAtMost)
{
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 1.0) << "the tests paint offscreen at ratio 1";
    // Every scale, 0 included, comes out as 1 because the window's ratio is the cap.
    for (int phoneScale : {0, 1, 2, 3})
        EXPECT_EQ(platform::Assets::renderScale(phoneScale), 1) << phoneScale;
}
