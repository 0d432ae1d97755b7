// One control of an open screen. Setters compare before they write, so a
// poll that writes the same value again damages nothing on screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chart.h"
#include "design.h"
#include "types.h"

namespace vl {

class Screen;
class WebView;

class Control {
public:
    Control(Screen& screen, const ControlSpec& row, int id);
    ~Control();
    Control(Control&&) noexcept;
    Control& operator=(Control&&) = delete;
    Control(const Control&) = delete;

    Kind kind() const { return s_.kind; }
    const std::string& name() const { return s_.name; }
    int index() const { return s_.index; }
    int id() const { return id_; }             // row in the design table
    int parentId() const { return parent_; }   // containing picture box, or -1
    Screen& screen() const { return *screen_; }

    const std::string& caption() const { return s_.caption; }
    void setCaption(std::string_view text);
    // A letter to type shown anew counts here, the same letter drawn again after a strike
    // included: a caption that did not change does not tell it.
    std::uint64_t appearances() const { return appearances_; }
    void appeared() { ++appearances_; }

    int left() const { return s_.left; }
    int top() const { return s_.top; }
    int width() const { return s_.width; }
    int height() const { return s_.height; }
    void setLeft(int v);
    void setTop(int v);

    int x1() const { return s_.x1; }
    int y1() const { return s_.y1; }
    int x2() const { return s_.x2; }
    int y2() const { return s_.y2; }
    void setX2(int v);

    Align align() const { return s_.align; }
    bool transparent() const { return s_.transparent; }
    Color backColor() const { return s_.back; }
    Color foreColor() const { return s_.fore; }
    bool border() const { return s_.border; }
    const Font& font() const { return s_.font; }
    const std::string& toolTip() const { return s_.tip; }
    int lineWidth() const { return s_.lineWidth; }
    bool closes() const { return s_.closes; }

    bool visible() const { return s_.visible; }
    void setVisible(bool v);
    // Shown on screen: visible, and its picture box (if any) visible too.
    bool shown() const;

    bool enabled() const { return s_.enabled; }
    // On a timer this starts or stops it; enabling an enabled timer changes nothing.
    void setEnabled(bool v);

    const std::string& picture() const { return s_.picture; }
    void setPicture(std::string_view name);

    // Text box contents.
    const std::string& text() const { return s_.caption; }
    void setText(std::string_view text);

    // Timers.
    int interval() const { return s_.interval; }
    // On an enabled timer this restarts the period with the new length.
    void setInterval(int ms);
    bool ticking() const { return s_.enabled && s_.interval > 0; }
    Millis due() const { return due_; }

    // Chart: what it draws; an empty chart until the screen gives one.
    const ChartData& chart() const;
    void setChart(std::shared_ptr<const ChartData> data);

    // Web browser: the view, created on first use.
    WebView& web();
    WebView* webIfAny() const { return web_.get(); }

    // Area in screen twips that drawing this control touches.
    Rect bounds() const;

private:
    friend class Desktop;
    void damage() const;
    void restartPeriod();

    Screen* screen_;
    ControlSpec s_;
    int id_;
    int parent_ = -1;
    Millis due_ = 0;
    std::uint64_t period_ = 0;  // bumped whenever the running period restarts
    std::uint64_t call_ = 0;    // the desktop's advanceTo call that last ticked it
    std::uint64_t appearances_ = 0;
    std::unique_ptr<WebView> web_;
    std::shared_ptr<const ChartData> chart_;
};

// The number a label shows: its caption read as a decimal number, leading
// blanks skipped, up to the first character that is not a digit; "" reads 0.
std::int64_t labelValue(std::string_view caption);
inline std::int64_t labelValue(const Control& c) { return labelValue(c.caption()); }
// Writes a number into a caption as plain decimal text.
void showNumber(Control& c, std::int64_t n);

}  // namespace vl
