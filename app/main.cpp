// Entry point of the player (start-up sequence lands with the application shell).
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return 0;
}
