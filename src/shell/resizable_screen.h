#pragma once
// Base of the working screens. At an entry it applies the window size of
// config.ini once, when WINDOW/size_set reads false, and then stores
// size_set "True" so that it is not applied again.

#include "shell/screen.h"

class ResizableScreen : public Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of screens")

public:
    using Screen::Screen;

    // Throws ConfigError (size_set, width or height not readable) or
    // FileError (config.ini not writable); the window keeps its size then,
    // unless only the write failed.
    void on_enter() override;
};
