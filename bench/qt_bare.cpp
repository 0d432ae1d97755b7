// The yardstick for the start-up bench: a bare Qt frameless window the size of the logo,
// under the name the probe waits for, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    w.setWindowTitle("VORLANE 2");
    w.setFixedSize(396, 117);
    w.show();
    return QApplication::exec();
}
