// Statistics screen `stats`, opened from the score screen: each mode's scores over time,
// a keyboard coloured by each letter's speed and accuracy, and the keys most often struck
// for another. It shows the figures of the last read at once and the new ones when the
// host's read of the history answers; the screen never waits for the database.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "history/stats.h"
#include "runtime/desktop.h"
#include "runtime/texts.h"
#include "scores/score_folder.h"
#include "shell/registry.h"

namespace vl {

namespace {

constexpr int kPanelWidth = 4140;
constexpr int kKey = 420;  // a key's pitch on the keyboard picture, twips
constexpr const char* kKeyRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
constexpr int kRowIndent[] = {0, 210, 630};
// The names the menus give the four modes.
constexpr const char* kModeNames[] = {"VRLN'S1 SYSTEM", "ZEVORUVI TYPE", "VOV EVEVEV Lite", "TRAINING"};

Design statsDesign() {
    const Color white = kWhite, black = kBlack;
    auto small = [&](std::string name, std::string text, int l, int t, int w, int h, Color c) {
        return label(std::move(name), std::move(text)).at(l, t, w, h).face(fonts::courier, 9).foreColor(c).clear();
    };
    auto heading = [&](std::string name, std::string text, int l, int t, int w) {
        return label(std::move(name), std::move(text)).at(l, t, w, 255).face(fonts::courier, 12).foreColor(white).clear();
    };
    Design d{{"stats", 1500, 660, 9000, 7680}, {}};
    auto& rows = d.controls;
    // The window is wider than the strip picture: a second one behind ends at the right edge,
    // and the first, cut short, hides its left end, so no bevel shows in the middle.
    rows.push_back(titleStrip("Image1", 9000 - 7905).idx(1));
    rows.push_back(titleStrip("Image1", -120).at(-120, 0, 5000, 300).idx(0));
    rows.push_back(label("Label5", "MODE STATISTICS").at(120, 0, 8505, 255).face(fonts::courier, 12).foreColor(black).clear());
    rows.push_back(closeBox("close", 8745, 120));
    for (int i = 0; i < 4; ++i) {
        const int l = 240 + (i % 2) * (kPanelWidth + 240), t = 420 + (i / 2) * 2460;
        const std::string n = std::to_string(i + 1);
        rows.push_back(heading("head" + n, kModeNames[i], l, t, kPanelWidth));
        rows.push_back(line("Line1").idx(i).from(l, t + 330, l + kPanelWidth, t + 330).color(black));
        rows.push_back(chart("chart" + n).at(l, t + 420, kPanelWidth, 1560).backColor(white).framed());
        rows.push_back(small("sum" + n, "", l, t + 2010, kPanelWidth, 240, white));
    }
    rows.push_back(small("Label6", "点: ゲームごとのスコア  線: 日ごとの最高", 240, 5190, 8520, 240, black));
    rows.push_back(heading("Label7", "キーの速さと正確さ", 240, 5490, kPanelWidth));
    rows.push_back(line("Line2").from(240, 5820, 240 + kPanelWidth, 5820).color(black));
    rows.push_back(chart("keys").at(240, 5910, 4200, 3 * kKey).clear());
    rows.push_back(small("Label8", "色: 速さ (緑 いちばん速い・赤 いちばん遅い)  下の線: 正確さ", 240, 7200, kPanelWidth, 240, black));
    rows.push_back(heading("Label9", "まちがえやすいキー", 4620, 5490, kPanelWidth));
    rows.push_back(line("Line3").from(4620, 5820, 8760, 5820).color(black));
    rows.push_back(label("conf", "").at(4620, 5910, kPanelWidth, 1500).face(fonts::courier, 10).foreColor(white).clear());
    return d;
}

// A text with its %1, %2, ... replaced by the values in order.
std::string fill(std::string s, std::initializer_list<std::string> values) {
    int n = 1;
    for (const std::string& v : values) {
        const std::string mark = "%" + std::to_string(n++);
        if (const auto at = s.find(mark); at != std::string::npos) s.replace(at, mark.size(), v);
    }
    return s;
}

std::string localDate(std::int64_t t) {
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&at, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

// Green through yellow to red as t goes from 0 to 1.
Color ramp(double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto mix = [](Color a, Color b, double f) {
        Color out = 0;
        for (int shift : {16, 8, 0}) {
            const double x = double((a >> shift) & 0xFF) * (1 - f) + double((b >> shift) & 0xFF) * f;
            out |= static_cast<Color>(std::lround(x)) << shift;
        }
        return out;
    };
    constexpr Color green = 0x30B040, yellow = 0xE8D020, red = 0xE03020;
    return t < 0.5 ? mix(green, yellow, t * 2) : mix(yellow, red, t * 2 - 1);
}

constexpr Color kNoFigures = 0xC0C0C0;
constexpr Color kEveryGame = 0x707070;
constexpr Color kDayBest = 0x1040C0;

// Speed against the player's own letters: the fastest green, the slowest red. Accuracy
// against a fixed scale: every letter struck green, four in five or fewer red.
Color speedColor(double meanMs, double fastest, double slowest) {
    if (meanMs < 0) return kNoFigures;
    return ramp(slowest > fastest ? (meanMs - fastest) / (slowest - fastest) : 0);
}

Color accuracyColor(double accuracy) {
    if (accuracy < 0) return kNoFigures;
    return ramp((1 - accuracy) / 0.2);
}

std::shared_ptr<const ChartData> scoreChart(const history::ModeScores& m) {
    auto data = std::make_shared<ChartData>();
    ChartSeries every{kEveryGame, false, {}}, best{kDayBest, true, {}};
    every.points.reserve(m.games.size());
    for (const history::Score& g : m.games) every.points.push_back({double(g.started), double(g.score)});
    for (const history::Score& g : m.dayBest) best.points.push_back({double(g.started), double(g.score)});
    data->series = {std::move(every), std::move(best)};
    return data;
}

std::shared_ptr<const ChartData> keyboard(const history::Stats& s) {
    double fastest = -1, slowest = -1;
    for (const auto& l : s.letters) {
        if (l.meanMs() < 0) continue;
        fastest = fastest < 0 ? l.meanMs() : std::min(fastest, l.meanMs());
        slowest = std::max(slowest, l.meanMs());
    }
    auto data = std::make_shared<ChartData>();
    for (int row = 0; row < 3; ++row) {
        int x = kRowIndent[row];
        for (const char* k = kKeyRows[row]; *k; ++k, x += kKey) {
            history::LetterTotals f;
            for (const auto& l : s.letters)
                if (l.letter == std::string(1, *k)) f = l;
            const int y = row * kKey;
            // The key's face is its speed; the bar under it its accuracy.
            data->cells.push_back({{x, y, kKey - 30, kKey - 135}, speedColor(f.meanMs(), fastest, slowest), kBlack, std::string(1, *k)});
            data->cells.push_back({{x, y + kKey - 105, kKey - 30, 60}, accuracyColor(f.accuracy()), kBlack, ""});
        }
    }
    return data;
}

std::string percent(double accuracy) { return std::to_string(std::lround(accuracy * 100)); }

std::string keysText(const history::Stats& s) {
    std::string list;
    for (const auto& l : s.letters) {
        if (l.shown == 0 && l.timed == 0) continue;
        if (!list.empty()) list += ", ";
        const std::string ms = l.meanMs() < 0 ? "-" : std::to_string(std::lround(l.meanMs()));
        const std::string acc = l.accuracy() < 0 ? "-" : percent(l.accuracy());
        list += fill(text("%1 %2 ミリ秒 %3%"), {l.letter, ms, acc});
    }
    return fill(text("キーの速さと正確さ: %1"), {list.empty() ? text("まだありません") : list});
}

std::string confusionsText(const history::Stats& s) {
    std::string out;
    for (const auto& c : s.confusions) {
        if (!out.empty()) out += "\n";
        out += fill(text("%2 のかわりに %1 (%3 回)"), {c.pressed, c.letter, std::to_string(c.count)});
    }
    return out.empty() ? text("まだありません") : out;
}

class StatsScreen : public Screen {
public:
    explicit StatsScreen(Desktop& d) : Screen(d, statsDesign()) {
        onLoad([this] {
            setPicture(desktop().sharedPicture);
            ++opening_;
            if (known_) show(*known_);
            else showReading();
            Host& host = desktop().host();
            host.readStats(
                [program = host.programDir(), data = host.userDataDir()] {
                    return scores::readPath(program, data, std::string(history::kFileName));
                },
                [this, opening = opening_](std::shared_ptr<const history::Stats> s) {
                    known_ = std::move(s);
                    if (isOpen() && opening == opening_) show(*known_);
                });
        });

        onClick("close", [this] {
            close();
            open("yscore");
        });

        dragWindowBy("Label5");
    }

private:
    void showReading() {
        for (int i = 0; i < 4; ++i) panel("sum", i).setCaption(text("読み込み中…"));
    }

    void show(const history::Stats& s) {
        for (int i = 0; i < 4 && i < int(s.modes.size()); ++i) {
            const history::ModeScores& m = s.modes[std::size_t(i)];
            std::string sum, days;
            if (m.games.empty()) {
                sum = text("まだゲームがありません");
            } else {
                const auto best = std::max_element(m.games.begin(), m.games.end(),
                                                   [](const auto& a, const auto& b) { return a.score < b.score; });
                sum = fill(text("ゲーム数 %1  最高 %2  最後 %3"),
                           {std::to_string(m.games.size()), std::to_string(best->score), std::to_string(m.games.back().score)});
                // The last week of play in words; the chart holds the rest.
                const std::size_t from = m.dayBest.size() > 7 ? m.dayBest.size() - 7 : 0;
                for (std::size_t k = from; k < m.dayBest.size(); ++k)
                    days += (days.empty() ? "" : ", ") + localDate(m.dayBest[k].started) + " " +
                            std::to_string(m.dayBest[k].score);
            }
            panel("sum", i).setCaption(sum);
            Control& c = panel("chart", i);
            c.setChart(scoreChart(m));
            c.setCaption(days.empty() ? fill("%1: %2", {panel("head", i).caption(), sum})
                                      : fill(text("%1: %2。日ごとの最高: %3"), {panel("head", i).caption(), sum, days}));
        }
        (*this)["keys"].setChart(keyboard(s));
        (*this)["keys"].setCaption(keysText(s));
        (*this)["conf"].setCaption(confusionsText(s));
    }

    // The panels' controls are numbered 1 to 4 in menu order.
    Control& panel(std::string_view base, int i) { return (*this)[std::string(base) + std::to_string(i + 1)]; }

    std::shared_ptr<const history::Stats> known_;  // the last answer, shown at once on the next opening
    int opening_ = 0;                              // an answer to an earlier opening only updates what is known
};

}  // namespace

void addStatsScreen(Desktop& desk) { desk.add<StatsScreen>(); }

}  // namespace vl
