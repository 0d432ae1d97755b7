// The web view where the engine's window cannot be taken into ours (on Wayland): the
// engine draws on no screen, sends pictures of what changed, and this widget shows
// them and sends back what the player does over the page.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace vl::qt {

class DrawnPage : public QWidget {
public:
    // `send` takes one line for the engine's process.
    DrawnPage(QWidget* parent, std::function<void(const QString&)> send);

    // A "frame" line's six numbers, and the bytes that came after it.
    void take(const QList<int>& numbers, const QByteArray& bytes);

    // The bytes a "frame" line says will follow it; -1 for a line that is no frame's.
    static qsizetype frameBytes(const QList<int>& numbers);

    // The pointer's shape over the page, as the engine says (a Qt::CursorShape).
    void pointerShape(int shape);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // Tab moves about the page, as it does in an engine's own window.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void mouse(const char* kind, QMouseEvent* e);
    void key(const char* kind, QKeyEvent* e);

    std::function<void(const QString&)> send_;
    QImage shown_;
};

}  // namespace vl::qt
