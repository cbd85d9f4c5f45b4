#pragma once

#include "util/zeilenpuffer.h"

namespace corvane {

// A client's lines: at most 4096 bytes each; empty lines are handed out too,
// the server decides what they mean.
class TLiveZeilen : public TZeilenpuffer {
public:
    static constexpr qsizetype GroessteZeile = 4096;
    TLiveZeilen()
        : TZeilenpuffer(GroessteZeile, true)
    {
    }
};

} // namespace corvane
