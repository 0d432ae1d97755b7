// The page drawn for a game that cannot take our window into its own (Wayland lets no
// program put its window into another's): the view lives on no screen at all, and each
// change of what it shows goes to the game as a picture of the part that changed. The
// game sends back the pointer and the keys the player aims at the page. The page's own
// pop-ups (a list's choices, the context menu) are windows on no screen too: they are
// drawn into the picture at their places, and take the input while they are open. The
// pointer's shape over the page goes to the game as a word of its own.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

class Drawn : public QObject {
public:
    // `write` sends bytes to the game as they are.
    Drawn(QWidget& view, std::function<void(const QByteArray&)> write);

    // One line from the game about drawing or input; false when it is about neither.
    bool handle(const QList<QByteArray>& words);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void soon();
    void draw();
    QWidget* target() const;
    QList<QWidget*> popups() const;
    void keepInside(QWidget* popup);
    void pointerShape(int shape);
    bool toPopup(QEvent& e);

    QWidget& view_;
    std::function<void(const QByteArray&)> write_;
    QImage last_;
    QTimer due_;
    bool grabbing_ = false;
    bool waiting_ = false;  // the last picture is not shown yet: the next waits for it
    bool wanted_ = false;   // something changed while it waited
    int shape_ = Qt::ArrowCursor;
};
