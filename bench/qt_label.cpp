// The yardstick for the screen reader bench: a bare Qt window whose letter to type is a
// plain QLabel given the focus, the way Qt's own widgets get a letter spoken. Each strike
// puts the next letter into the other of two labels and focuses it (a reader speaks a label
// when the focus comes to it, not when the focused one's text changes).
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRandomGenerator>
#include <QWidget>

namespace {

class Bare : public QWidget {
public:
    Bare() : QWidget(nullptr, Qt::FramelessWindowHint) {
        setWindowTitle("VORLANE 2 bare label");
        setFixedSize(220, 271);
        for (QLabel*& l : labels_) {
            l = new QLabel(this);
            l->setGeometry(56, 32, 105, 105);
            l->setAlignment(Qt::AlignCenter);
            l->setFont(QFont("Courier", 72));
            l->setFocusPolicy(Qt::StrongFocus);
            l->hide();
        }
        next();
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_A + letter_) next();
    }

private:
    void next() {
        letter_ = static_cast<int>(QRandomGenerator::global()->bounded(26));
        labels_[current_]->hide();
        current_ = 1 - current_;
        labels_[current_]->setText(QString(QChar('A' + letter_)));
        labels_[current_]->show();
        labels_[current_]->setFocus();
    }

    QLabel* labels_[2] = {};
    int current_ = 0;
    int letter_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Bare w;
    w.move(323, 183);
    w.show();
    return QApplication::exec();
}
