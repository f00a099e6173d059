// The network section of vxlrcv6.ini, which the network build of the
// library (a terminal) and the relay read. The card section is not read by
// the network build. UTF-8 here, GBK bytes in the binaries
// (-fexec-charset=GBK), as the card section's names.
#ifndef VXL_RECEIVER_NET_NET_KEYS_H
#define VXL_RECEIVER_NET_NET_KEYS_H

#include <stddef.h>
#include <stdint.h>

#define VXL_SECTION_NETWORK "网络版 NETWORK"
#define VXL_KEY_RELAY "中继地址RELAY"        // terminals: the relay PC's IPv4 address, dotted
#define VXL_KEY_NET_PORT "端口PORT"          // both: UDP port, default 7060
#define VXL_KEY_GROUP "组播地址GROUP"        // both: multicast group; empty: the subnet's broadcast
#define VXL_KEY_BROADCAST "广播地址BROADCAST" // relay: where to send without a group (default 255.255.255.255)
#define VXL_KEY_KEY "密钥KEY"                // both: 32 to 64 hexadecimal digits; empty: no keyed check

constexpr int kNetKeyTextSize = 130; // 64 digits and room to see one more
constexpr int kNetKeyMinBytes = 16;
constexpr int kNetKeyMaxBytes = 32;
constexpr int kNetAddressSize = 16;  // "255.255.255.255" and its zero

// The key's hexadecimal text into bytes: the byte count (16 to 32), 0 for
// an empty text, -1 for anything else (odd length, a character that is
// not a digit, too short, too long).
inline int ParseKeyText(const char* text, uint8_t* bytes)
{
    int digits = 0;
    for (; text[digits] != '\0'; ++digits) {
        const char c = text[digits];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex || digits >= 2 * kNetKeyMaxBytes)
            return -1;
    }
    if (digits == 0)
        return 0;
    if (digits % 2 != 0 || digits < 2 * kNetKeyMinBytes)
        return -1;
    for (int i = 0; i < digits; ++i) {
        const char c = text[i];
        const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        if (i % 2 == 0)
            bytes[i / 2] = uint8_t(v << 4);
        else
            bytes[i / 2] = uint8_t(bytes[i / 2] | v);
    }
    return digits / 2;
}

#endif
