// Takes the instance name "QuillstowInstance" in the lock folder of its environment, says on stdout
// whether it got it, and, when it did, holds it until its stdin closes or it is killed.

#include "platform/SingleInstanceLock.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstanceLock guard;
    guard.setInstance(QStringLiteral("QuillstowInstance"));
    guard.loaded();
    std::puts(guard.exists() ? "exists" : "holding");
    std::fflush(stdout);
    if (guard.exists())
        return 3;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
