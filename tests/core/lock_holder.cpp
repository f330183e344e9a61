// lock_holder <path> shared|exclusive [wait-ms]
// Another process for the lock tests: opens the file (read-write, created
// when missing), takes the lock and prints "locked", "timeout" or "failed";
// then holds the lock until standard input closes or a line "release" comes.

#include "core/file_lock.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4
        || (std::strcmp(argv[2], "shared") != 0 && std::strcmp(argv[2], "exclusive") != 0)) {
        std::fprintf(stderr, "usage: lock_holder <path> shared|exclusive [wait-ms]\n");
        return 2;
    }
    const auto mode = std::strcmp(argv[2], "shared") == 0 ? FileLock::Mode::Shared
                                                          : FileLock::Mode::Exclusive;
    const std::chrono::milliseconds wait(argc == 4 ? std::atol(argv[3]) : 3000);

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadWrite)) {
        std::printf("failed\n");
        std::fflush(stdout);
        return 1;
    }
    FileLock lock = FileLock::acquire(file, mode, wait);
    switch (lock.status()) {
    case FileLock::Status::Locked: std::printf("locked\n"); break;
    case FileLock::Status::TimedOut: std::printf("timeout\n"); break;
    default: std::printf("failed\n"); break;
    }
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release" || line == "release\r")
            break;
    }
    return 0;
}
