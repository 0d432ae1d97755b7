// Captions on the offscreen platform: the substitute faces placed by the designed
// faces' metrics, one word kept inside its label, a single letter widened only up
// to its neighbour, framed captions clear of their frame.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "qt/fonts.h"
#include "qt/qt_host.h"
#include "qt/screen_window.h"
#include "runtime/desktop.h"

namespace vl {
namespace {

TEST(Placement, SubstitutesStandWhereTheDesignedFacesPutTheirGlyphs) {
    // Baseline and line spacing exactly the design's; capitals as tall within a pixel.
    struct Case {
        Font font;
        double em, ascent, descent, cap;  // the designed face, units of 2048
    };
    const Case cases[] = {
        {{fonts::lucida, 48, 700}, 64, 1616, 432, 1480},
        {{fonts::courier, 20.25, 700}, 27, 1705, 615, 1170},
        {{fonts::verdana, 14.25, 400}, 19, 2059, 430, 1489},
    };
    for (const Case& k : cases) {
        const qt::Placement pl = qt::placementFor(k.font);
        EXPECT_NEAR(pl.baseline, k.em * k.ascent / 2048, 1e-9) << k.font.family;
        EXPECT_NEAR(pl.lineSpacing, k.em * (k.ascent + k.descent) / 2048, 1e-9) << k.font.family;
        EXPECT_NEAR(QFontMetricsF(pl.font).capHeight(), k.em * k.cap / 2048, 1.0) << k.font.family;
    }
    // A face with no published figures keeps its substitute's own.
    const Font tempus{fonts::tempus, 12, 700};
    const qt::Placement own = qt::placementFor(tempus);
    EXPECT_DOUBLE_EQ(own.baseline, QFontMetricsF(qt::fontFor(tempus)).ascent());
    EXPECT_EQ(qt::designMetrics(fonts::tempus), nullptr);
}

// Captions on black: a lane letter, a word longer than its label, a single letter
// wider than its label beside another label, and a framed answer.
class Captions : public Screen {
public:
    explicit Captions(Desktop& d)
        : Screen(d,
                 {{"captions", 1500, 1200, 6000, 3000, kBlack},
                  {
                      label("lane", "Q")
                          .at(150, 150, 735, 855)
                          .face(fonts::lucida, 48)
                          .foreColor(kWhite)
                          .centred()
                          .clear(),
                      label("word", "CLEAR!!")
                          .at(1200, 150, 1500, 600)
                          .face(fonts::westminster, 36, 800)
                          .foreColor(kWhite)
                          .centred()
                          .clear(),
                      label("letter", "W").at(3000, 150, 150, 615).face(fonts::tempus, 27.75).foreColor(kWhite).clear(),
                      label("beside", "").at(3210, 150, 600, 615).backColor(kBlack),
                      label("answer", "OK!")
                          .at(150, 1500, 615, 375)
                          .face(fonts::tempus, 12)
                          .foreColor(kWhite)
                          .framed()
                          .clear(),
                  }}) {}
};

class CaptionTest : public ::testing::Test {
protected:
    CaptionTest() : desk(host, host.now()) {
        host.attach(desk);
        desk.add<Captions>();
        host.dispatch([&] { desk.open("captions"); });
    }
    Screen& screen() { return desk.screen("captions"); }
    QImage shot() { return host.windowOf(screen())->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Bright pixels: white ink on black.
    static bool ink(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) > 96; }
    QRect box(const char* name) { return qt::toPixels(screen()[name].bounds()).toRect(); }

    QtHost host;
    Desktop desk;
};

TEST_F(CaptionTest, TheLaneLetterSitsOnTheDesignedBaselineAndKeepsItsTail) {
    // Lucida Console puts the baseline 50.5 px below the top; the Q's tail ends above the label's last row.
    const QImage img = shot();
    const QRect r = box("lane");
    int lowest = -1, lowestO = -1;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ink(img, x, y)) lowest = y;
    host.dispatch([&] { screen()["lane"].setCaption("O"); });
    const QImage o = shot();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (ink(o, x, y)) lowestO = y;
    EXPECT_NEAR(lowestO - r.top(), 50.5, 1.5);  // the round bottom of O rests on the baseline
    EXPECT_GT(lowest, lowestO + 2);             // Q has a tail below it
    EXPECT_LT(lowest, r.bottom());              // and all of it shows
}

TEST_F(CaptionTest, AWordStaysInItsLabelAndALetterWidensOnlyUpToItsNeighbour) {
    const QImage img = shot();
    const QRect word = box("word"), letter = box("letter"), beside = box("beside");
    int wordInk = 0, letterOutside = 0, onNeighbour = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (!ink(img, x, y)) continue;
            const QPoint p(x, y);
            if (y >= word.top() && y <= word.bottom() && x >= word.left() - 20 && x <= word.right() + 20) {
                EXPECT_TRUE(word.contains(p)) << "word ink at " << x << "," << y;
                ++wordInk;
            }
            if (y >= letter.top() && y <= letter.bottom() && x > letter.right() && x < beside.left()) ++letterOutside;
            if (beside.contains(p)) ++onNeighbour;
        }
    EXPECT_GT(wordInk, 0);
    EXPECT_GT(letterOutside, 0);  // the W is wider than its 10 px label and reaches past it
    EXPECT_EQ(onNeighbour, 0);    // but never onto the label beside it
}

TEST_F(CaptionTest, AFramedCaptionKeepsClearOfItsFrame) {
    const QImage img = shot();
    const QRect r = box("answer");
    int inside = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const bool nearFrame = x <= r.left() + 1 || x >= r.right() - 1 || y <= r.top() + 1 || y >= r.bottom() - 1;
            if (nearFrame) continue;
            inside += ink(img, x, y);
        }
    EXPECT_GT(inside, 0);
    for (int y = r.top() + 1; y < r.bottom(); ++y) EXPECT_FALSE(ink(img, r.left() + 1, y)) << "row " << y;
}

}  // namespace
}  // namespace vl
