// Port traffic as short tokens, for comparing what the card saw with a
// sequence written out by hand: "r2" a read of base+2, "w0=254" a write of
// 254 to base+0. The expected side is built from the protocol's own steps
// with a card that answers every handshake on the first status read.
#ifndef VXL_TESTS_CARD_DETECT_TRACE_H
#define VXL_TESTS_CARD_DETECT_TRACE_H

#include <string>
#include <vector>

#include "sim/virtual_card.h"

using Trace = std::vector<std::string>;

inline Trace TraceOf(const sim::VirtualCard& card)
{
    Trace t;
    for (const sim::PortAccess& a : card.Log()) {
        int offset = int(a.port) - int(card.Config().base);
        if (a.dir == sim::Access::In)
            t.push_back("r" + std::to_string(offset));
        else
            t.push_back("w" + std::to_string(offset) + "=" + std::to_string(a.value));
    }
    return t;
}

struct ExpectTrace {
    Trace t;
    ExpectTrace& Read(int offset)
    {
        t.push_back("r" + std::to_string(offset));
        return *this;
    }
    ExpectTrace& Write(int offset, int value)
    {
        t.push_back("w" + std::to_string(offset) + "=" + std::to_string(value));
        return *this;
    }
    // A command or parameter byte and its accept wait.
    ExpectTrace& Command(int byte) { return Write(0, byte).Read(2); }
    ExpectTrace& Commands(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            Command(b);
        return *this;
    }
    // A query answered at once: discarded status read, query, reply wait, reply.
    ExpectTrace& Query(int byte) { return Read(2).Write(0, byte).Read(2).Read(0); }
    // A query never answered: `waits` of 30000 status reads, no data read.
    ExpectTrace& Unanswered(int byte, int waits = 1)
    {
        Read(2).Write(0, byte);
        for (int i = 0; i < waits * 30000; ++i)
            Read(2);
        return *this;
    }
    // The card kind: upper window once, then the main window's status and data.
    ExpectTrace& Kind() { return Read(8).Read(2).Read(0); }
};

#endif
