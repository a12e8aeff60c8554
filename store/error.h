// ErrorTriple — the value that carries a failure across component borders: an integer code
// (the error catalogue's key), an integer value (the decoder calls it detail) and a text.
// Code 0 means "no error".
#pragma once

#include <QMetaType>
#include <QString>

struct ErrorTriple {
    int code = 0;
    int value = 0;
    QString text;

    bool isError() const { return code != 0; }
};

Q_DECLARE_METATYPE(ErrorTriple)
